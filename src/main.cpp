// The program entry: the first argument chooses the mode.
#include "app/Translations.h"
#include "platform/widgets/SystemAdminLayers.h"
#include "platform/UserAccount.h"
#include "system/AdminApproval.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstring>

namespace {

// Answers one password request of `sudo -A` and exits.
int runAskpassMode()
{
    tolva::platform::SystemAdminLayers layers;
    const tolva::AdminApproval approval(layers.secrets, layers.owner, layers.loginCheck, *layers.dialog,
                                        tolva::platform::UserAccount::loginName());
    return approval.runAskpass();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolva"));
    QApplication::setOrganizationDomain(QStringLiteral("quorvel.app"));
    tolva::translations::install();

    if (argc > 1 && std::strcmp(argv[1], "--askpass") == 0)
        return runAskpassMode();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tolva"));
    window.setCentralWidget(new QLabel(QStringLiteral("Tolva"), &window));
    window.resize(900, 600);
    window.show();
    return QApplication::exec();
}
