// A run's Mac-preferences step (a plan, then the apply) over the files of
// one folder, under an address-space limit of `room` bytes beyond what this
// process has mapped once started: a process of its own, so that the limit
// is never the test process's and no memory freed before counts as room.
// Prints "applied" or the step's sentence, and on standard error what was
// mapped and the most that was. The step runs on the main thread, whose heap
// grows a page at a time; a run's own thread would take a heap of 64 MiB at
// once, and once that is full glibc maps a page for each allocation, which
// makes the same refusal take a minute.
//
//   tolva_preferences_host <preferences> <managed> <backups> <room> <domain> <key> [<threads> shared|own]
//
// The key is set to true. Given a number of threads, that many take memory
// before the step, as a run's other threads do, each from a heap of its own
// or, as the program has them under a limit, all from the one heap shared.
#include "engine/MacPreferences.h"
#include "model/Error.h"
#include "platform/AddressSpace.h"
#include "platform/PlistPreferencesStore.h"

#include "ChildProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace tolva;
using tolva::testing::mappedBytes;

namespace {

// VmPeak.
quint64 peakMappedBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmPeak:"))
            return line.mid(7).trimmed().split(' ').first().toULongLong() * 1024;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 7 && arguments.size() != 9)
        return 2;
    const QString preferences = arguments.at(1);
    const QString managed = arguments.at(2);
    const QString backups = arguments.at(3);
    const quint64 room = arguments.at(4).toULongLong();
    const QString domain = arguments.at(5);
    const QString key = arguments.at(6);

    // Beyond the hard limit the room asked for can't be had.
    struct rlimit limit {};
    const quint64 mapped = mappedBytes();
    if (::getrlimit(RLIMIT_AS, &limit) != 0
        || (limit.rlim_max != RLIM_INFINITY && mapped + room > quint64(limit.rlim_max)))
        return 3;
    limit.rlim_cur = rlim_t(mapped + room);
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        return 3;
    std::fprintf(stderr, "mapped %llu bytes, limited to %llu\n", (unsigned long long)mapped,
                 (unsigned long long)limit.rlim_cur);

    if (arguments.size() == 9) {
        if (arguments.at(8) == QLatin1String("shared"))
            platform::AddressSpace::shareHeapsUnderLimit();
        // Started one after another, so that none finds another's heap free.
        const int threads = arguments.at(7).toInt();
        std::vector<std::thread> others;
        std::atomic<int> started = 0;
        std::atomic<bool> done = false;
        for (int i = 0; i < threads; ++i) {
            others.emplace_back([&started, &done] {
                std::free(std::malloc(64));
                ++started;
                while (!done)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            while (started <= i)
                std::this_thread::yield();
        }
        done = true;
        for (std::thread& other : others)
            other.join();
    }

    std::string outcome;
    try {
        platform::PlistPreferencesStore store(preferences, managed, QStringLiteral("tester"));
        const MacPreferences::Plan plan
            = MacPreferences::plan(store, {MacPreference{domain, key, MacPreferenceValue::boolean(true)}});
        MacPreferences::apply(store, plan, backups);
        outcome = "applied";
    } catch (const std::exception& error) {
        outcome = userMessage(error).toStdString();
    }
    std::fprintf(stderr, "at most %llu bytes mapped\n", (unsigned long long)peakMappedBytes());
    std::printf("%s\n", outcome.c_str());
    return 0;
}
