#include "ui/run/MenuBarView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>

namespace tolva {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("tolva::MenuBarView", text);
}

} // namespace

QMenu* makeMenuBarView(AppModel& model, std::function<void()> openMainWindow, QWidget* parent)
{
    Q_UNUSED(model);
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menuBarView"));
    QObject::connect(menu->addAction(tr("Open Tolva")), &QAction::triggered, menu,
                     [open = std::move(openMainWindow)] { open(); });
    menu->addSeparator();
    QObject::connect(menu->addAction(tr("Quit Tolva")), &QAction::triggered, menu,
                     [] { QApplication::quit(); });
    return menu;
}

} // namespace tolva
