// The program entry: the first argument chooses the mode, before any Qt
// application object exists.
#include "app/CLI.h"
#include "app/Translations.h"
#include "platform/widgets/SystemAdminLayers.h"
#include "platform/UserAccount.h"
#include "system/AdminApproval.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMetaObject>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tolva"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorvel.app"));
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

QCoro::Task<void> runCommandAndExit(QStringList arguments)
{
    const int status = co_await tolva::CLI::run(std::move(arguments));
    // Watchers and reader threads may still be alive: nothing is torn down.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

// A command from a terminal, perhaps over SSH: no display is needed.
[[noreturn]] void runCommandLineMode(int& argc, char** argv, QStringList arguments)
{
    // A reader that goes away (`| head`) must not end an install halfway;
    // the run finishes and is recorded. Children get the default back.
    std::signal(SIGPIPE, SIG_IGN);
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

int runWindowedApp(int& argc, char** argv)
{
    QApplication app(argc, argv);
    nameApplication();
    tolva::translations::install();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tolva"));
    window.setCentralWidget(new QLabel(QStringLiteral("Tolva"), &window));
    window.resize(900, 600);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));

    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--askpass"))
        return runAskpassMode(argc, argv);
    if (!arguments.isEmpty() && tolva::CLI::verbs().contains(arguments.first()))
        runCommandLineMode(argc, argv, std::move(arguments));
    return runWindowedApp(argc, argv);
}
