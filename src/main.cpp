// The program entry: the first argument chooses the mode, before any Qt
// application object exists.
#include "app/CLI.h"
#include "app/Translations.h"
#include "platform/widgets/SystemAdminLayers.h"
#include "platform/AddressSpace.h"
#include "platform/UserAccount.h"
#include "system/AdminApproval.h"
#include "system/ToolRunner.h"
#include "ui/app/TolvaApp.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QList>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Called once the application object exists, which sets the C library's
// locale from the environment.
void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tolva"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorvel.app"));
    // Numbers in files are written with a point whatever the user's locale:
    // libplist reads the reals of a property list with atof.
    std::setlocale(LC_NUMERIC, "C");
}

// Answers one password request of `sudo -A`; its dialog needs the Widgets
// application.
int runAskpassMode(int& argc, char** argv)
{
    QApplication app(argc, argv);
    nameApplication();
    tolva::translations::install();
    tolva::platform::SystemAdminLayers layers;
    const tolva::AdminApproval approval(layers.secrets, layers.owner, layers.loginCheck, *layers.dialog,
                                        tolva::platform::UserAccount::loginName());
    return approval.runAskpass();
}

QCoro::Task<void> runCommandAndExit(QList<QByteArray> arguments)
{
    const int status = co_await tolva::CLI::run(std::move(arguments));
    // Watchers and reader threads may still be alive: nothing is torn down.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

// A command from a terminal, perhaps over SSH: no display is needed.
[[noreturn]] void runCommandLineMode(int& argc, char** argv, QList<QByteArray> arguments)
{
    // A reader that goes away (`| head`) must not end an install halfway;
    // the run finishes and is recorded. Children get the default back.
    std::signal(SIGPIPE, SIG_IGN);
    tolva::ToolRunner::forwardTerminalSignals();
    QCoreApplication app(argc, argv);
    nameApplication();
    tolva::translations::install();
    auto start = [arguments = std::move(arguments)]() mutable {
        QCoro::Task<void> running = runCommandAndExit(std::move(arguments));
        Q_UNUSED(running); // runs to its end on its own
    };
    QMetaObject::invokeMethod(&app, std::move(start), Qt::QueuedConnection);
    QCoreApplication::exec();
    ::_exit(0); // not reached: the command ends the process
}

[[noreturn]] void runWindowedApp(int& argc, char** argv)
{
    QApplication app(argc, argv);
    nameApplication();
    QCoreApplication::setApplicationVersion(tolva::TolvaApp::appVersion());
    tolva::translations::install();

    tolva::TolvaApp tolva;
    tolva.launch();
    const int status = QApplication::exec();
    // A run's readers and the model's tasks may still be going: nothing is
    // torn down. Settings are written as they change.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

} // namespace

int main(int argc, char* argv[])
{
    tolva::platform::AddressSpace::shareHeapsUnderLimit();

    // The bytes as given: a path need not be valid text.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));

    const QString first = arguments.isEmpty() ? QString() : QFile::decodeName(arguments.first());
    if (first == QLatin1String("--askpass"))
        return runAskpassMode(argc, argv);
    if (!arguments.isEmpty() && tolva::CLI::verbs().contains(first))
        runCommandLineMode(argc, argv, std::move(arguments));
    runWindowedApp(argc, argv);
}
