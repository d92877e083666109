#include "engine/MacPreferences.h"

#include "platform/PlistPreferencesStore.h"

#include "DockPlist.h"
#include "Libplist.h"
#include "MacPreferencesTestSupport.h"
#include "TestHome.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <string>

using namespace tolva;
using namespace tolva::testing;

namespace {

constexpr quint64 mib = quint64(1) << 20;

// The Dock of 21,200 apps in the XML form, as plistutil writes it: 29.5 MB,
// a tree of 1.08 million nodes and some 120 MB once libplist reads it.
const QByteArray& xmlDock()
{
    static const QByteArray document = libplist::xmlOf(libplist::parsed(dockPlist(21'200)).get());
    return document;
}

// The threads that take memory before the step, as a run's others do: none,
// or that many, each from a heap of its own or all from the one heap the
// program shares under a limit.
struct OtherThreads {
    int count = 0;
    bool shareHeaps = false;
};

// What the step said in tolva_preferences_host, run with `room` bytes of
// address space beyond what it has mapped once started; or how it ended.
std::string stepUnderLimit(const TestHome& home, quint64 room, OtherThreads others = {})
{
    QStringList arguments{home.path(QStringLiteral("Library/Preferences")), home.path(QStringLiteral("Managed")),
                          home.path(QStringLiteral("backups")), QString::number(room),
                          QStringLiteral("com.apple.dock"), QStringLiteral("autohide")};
    if (others.count > 0)
        arguments << QString::number(others.count)
                  << (others.shareHeaps ? QStringLiteral("shared") : QStringLiteral("own"));
    QProcess host;
    host.start(QStringLiteral(TOLVA_PREFERENCES_HOST), arguments);
    if (!host.waitForFinished(240'000))
        return "still running";
    const std::string said = host.readAllStandardOutput().trimmed().toStdString();
    const std::string mapped = host.readAllStandardError().simplified().toStdString();
    if (host.exitStatus() == QProcess::CrashExit)
        return "ended on signal " + std::to_string(host.exitCode()) + " (" + mapped + ")";
    if (host.exitCode() != 0)
        return "exit status " + std::to_string(host.exitCode()) + " (" + mapped + ")";
    return said;
}

} // namespace

// The step as the program takes it, in a process of its own whose address
// space leaves `room` beyond what it has mapped: with room for the file's
// bytes but not for its tree, the step fails as memory that ran out (where
// libplist, whose allocations go unchecked, stopped the program with
// SIGSEGV), writes no backup and leaves the file as it was; with room, the
// value is written.
TEST(MacPreferencesUnderAnAddressSpaceLimit, AFileWhoseTreeWontFitFailsAsMemoryThatRanOutAndStaysAsItWas)
{
    const QByteArray& document = xmlDock();
    ASSERT_GT(document.size(), 29'000'000);
    const struct {
        const char* what;
        quint64 room;
        std::string outcome;
        OtherThreads others;
    } rows[] = {
        {"96 MiB left", 96 * mib, "There isn’t enough memory to finish this."},
        {"1 GiB left", 1024 * mib, "applied"},
        // glibc gives each thread a heap of its own, 64 MiB of address space,
        // up to eight heaps for each processor the process may use: with
        // eight processors, sixteen threads with heaps of their own leave the
        // step too little of 640 MiB. Sharing the one heap, as the program
        // has them do under a limit, they leave it room.
        {"640 MiB left, sixteen threads sharing the one heap", 640 * mib, "applied", {16, true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestHome home;
        const QString file = home.writeFile(QStringLiteral("Library/Preferences/com.apple.dock.plist"), document);

        EXPECT_EQ(stepUnderLimit(home, row.room, row.others), row.outcome);

        const QStringList backups = backupFiles(home.path(QStringLiteral("backups")));
        if (row.outcome == "applied") {
            platform::PlistPreferencesStore reader(home.path(QStringLiteral("Library/Preferences")),
                                                   home.path(QStringLiteral("Managed")), QStringLiteral("tester"));
            EXPECT_EQ(MacPreferences::read(reader, QStringLiteral("com.apple.dock"), QStringLiteral("autohide")),
                      Value::boolean(true));
            EXPECT_EQ(backups.size(), 1);
        } else {
            EXPECT_TRUE(readFile(file) == document);
            EXPECT_EQ(backups, QStringList());
        }
    }
}
