// The main of the window tests: widgets need a QApplication, so this main
// stands in for the shared one of the test support library (which the
// linker then leaves out). It loads the English catalogue as the program
// does, and uses one widget style so that grabs look alike everywhere.
#include "app/Translations.h"
#include "system/WorkerThread.h"

#include <QApplication>
#include <QNetworkProxy>
#include <QSettings>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs this too, outside ctest's environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Qt's own settings (a file dialog's state) fix their folder the first
    // time they are used, which would be inside the first test's home: they
    // get one of their own beside the program, removed when it ends.
    QTemporaryDir qtSettings(QCoreApplication::applicationDirPath() + QStringLiteral("/qt-settings-XXXXXX"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtSettings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qtSettings.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, qtSettings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, qtSettings.path());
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
