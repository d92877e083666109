/*
 * Checks how the computer's name is found: the pretty host name parsed out of machine-info text,
 * then a layer that reads such a file and falls back to a host-name function, then to no name. The
 * first test runs a table of texts through the static parser. The second writes files into a
 * temporary folder and builds one layer per row, with a lambda that returns that row's host name.
 */
#include "platform/ComputerName.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva::platform;

namespace {

TEST(ComputerName, ReadsThePrettyHostNameOfMachineInfo)
{
    // Each row pairs a label, printed by SCOPED_TRACE when a check fails, with raw machine-info
    // bytes and the expected name. A nullopt means no usable name, as for a commented-out, blank
    // or merely similar key.
    const struct {
        const char* row;
        QByteArray machineInfo;
        std::optional<QString> name;
    } rows[] = {
        {"double quotes", "PRETTY_HOSTNAME=\"Ada's MacBook\"\n", QStringLiteral("Ada's MacBook")},
        {"single quotes", "PRETTY_HOSTNAME='Studio \"B\"'\n", QStringLiteral("Studio \"B\"")},
        {"unquoted with an escaped space", "PRETTY_HOSTNAME=Studio\\ B", QStringLiteral("Studio B")},
        {"escapes in double quotes", "PRETTY_HOSTNAME=\"Say \\\"hi\\\"\"", QStringLiteral("Say \"hi\"")},
        {"among other keys and comments",
         "# set by hostnamectl\nICON_NAME=computer-laptop\n  PRETTY_HOSTNAME = \"Work Laptop\"  \nCHASSIS=laptop\n",
         QStringLiteral("Work Laptop")},
        {"UTF-8", "PRETTY_HOSTNAME=\"Zo\xc3\xabs Mac\"", QString::fromUtf8("Zo\xc3\xabs Mac")},
        {"the last one wins", "PRETTY_HOSTNAME=First\nPRETTY_HOSTNAME=Second\n", QStringLiteral("Second")},
        {"a commented-out name", "#PRETTY_HOSTNAME=Old\n", std::nullopt},
        {"a blank name", "PRETTY_HOSTNAME=\"  \"\n", std::nullopt},
        {"a similar key", "PRETTY_HOSTNAME_OLD=Old\nXPRETTY_HOSTNAME=Other\n", std::nullopt},
        {"an empty file", "", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        // Shell-style quoting is undone: double or single quotes, and backslash escapes both
        // outside and inside double quotes. Spaces around the key and the value are dropped, so '
        // PRETTY_HOSTNAME = "Work Laptop"  ' gives Work Laptop.
        EXPECT_EQ(MachineInfoComputerName::prettyHostName(row.machineInfo), row.name);
    }
}

TEST(ComputerName, FallsBackToTheHostNameThenToNone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString withName = folder.filePath(QStringLiteral("machine-info"));
    const QString blank = folder.filePath(QStringLiteral("blank"));
    const QString missing = folder.filePath(QStringLiteral("missing"));
    // Only two of the three paths get a file; 'missing' is never written, so the layer finds no
    // file there. The blank file holds an empty value, which counts as no pretty name.
    for (const auto& [file, contents] : {std::pair{withName, QByteArray("PRETTY_HOSTNAME=\"Ada's Mac\"\n")},
                                         std::pair{blank, QByteArray("PRETTY_HOSTNAME=\n")}}) {
        // Each QFile closes when its loop pass ends, so the bytes are on disk before any layer
        // reads them.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }

    const struct {
        const char* row;
        QString file;
        QString hostName;
        std::optional<QString> name;
    } rows[] = {
        {"the pretty name first", withName, QStringLiteral("ada-mac"), QStringLiteral("Ada's Mac")},
        {"a blank pretty name", blank, QStringLiteral("ada-mac"), QStringLiteral("ada-mac")},
        {"no machine-info file", missing, QStringLiteral("ada-mac"), QStringLiteral("ada-mac")},
        {"no host name either", missing, QString(), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        // The host-name function captures its own copy of the row's name.
        const QString hostName = row.hostName;
        // If the function gives an empty host name and there is no file, name() returns nullopt
        // rather than an empty string.
        const MachineInfoComputerName layer(row.file, [hostName] { return hostName; });
        EXPECT_EQ(layer.name(), row.name);
    }
}

} // namespace
