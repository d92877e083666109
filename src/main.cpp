// The program entry: the first argument chooses the mode.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolva"));
    QApplication::setOrganizationDomain(QStringLiteral("quorvel.app"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tolva"));
    window.setCentralWidget(new QLabel(QStringLiteral("Tolva"), &window));
    window.resize(900, 600);
    window.show();
    return QApplication::exec();
}
