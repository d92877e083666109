// The main of the application model's tests: as the shared one of the test
// support library (which the linker then leaves out), and it loads the
// English catalogue as the program does, so counted texts read as the user
// sees them ("Restore 1 dotfile", "Restore 3 dotfiles").
#include "app/Translations.h"
#include "system/WorkerThread.h"

#include <QCoreApplication>
#include <QNetworkProxy>

#include <gtest/gtest.h>

#include <chrono>

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    if (!tolva::translations::install()) {
        qCritical("The English catalogue is missing.");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    // A tool a test's model started (a catalogue refresh, a version check)
    // may still be running: its thread ends before the program does.
    if (!tolva::worker::waitForOwnThreads(std::chrono::minutes(2)))
        qWarning("A tool that a test started was still running two minutes after the last test.");
    return result;
}
