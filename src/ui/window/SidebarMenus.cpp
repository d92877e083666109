/*
 * Builds the context menus of the sidebar's setup, tap and built-in kit rows. Each menu and entry
 * gets a fixed object name and a label translated in the Sidebar context. Every action captures
 * the model through a QPointer and the row's values by copy, and does nothing if the model is
 * gone. Exports and refreshing a tap run as coroutine tasks through startTask and check the model
 * again when they run. Connections use the menu as context, so they end with the menu.
 */
#include "ui/window/SidebarMenus.h"

#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/items/FilePanels.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

namespace tolva::sidebarMenus {
namespace {

QString translate(const char* text)
{
    // Labels are looked up in the "Sidebar" translation context.
    return QCoreApplication::translate("Sidebar", text);
}

QAction* addEntry(QMenu& menu, const char* text, const char* name)
{
    QAction* action = menu.addAction(translate(text));
    // Object names come from fixed Latin-1 identifiers and are not translated, unlike the labels.
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QMenu* newMenu(QWidget* parent, const char* name)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

} // namespace

QMenu* setupMenu(AppModel& model, FilePanel& panel, const SavedSetup& setup, QWidget* parent)
{
    QMenu* menu = newMenu(parent, "setupMenu");
    QPointer<AppModel> target(&model);
    FilePanel* files = &panel;

    // The setup is captured by value, so the entries act on the setup as it was when the menu
    // opened.
    QObject::connect(addEntry(*menu, "Rename\u2026", "renameSetup"), &QAction::triggered, menu, [target, setup] {
        if (target)
            target->setNamePrompt(AppModel::NamePrompt::rename(setup));
    });
    QObject::connect(addEntry(*menu, "Export Setup\u2026", "exportSetup"), &QAction::triggered, menu,
                     [target, files, setup] {
                         if (target)
                             startTask(*target, [target, files, setup]() -> QCoro::Task<void> {
                                 if (target)
                                     co_await filePanels::exportSetup(*target, *files, setup);
                             });
                     });
    QObject::connect(addEntry(*menu, "Export Brewfile\u2026", "exportBrewfile"), &QAction::triggered, menu,
                     [target, files, items = setup.items] {
                         if (target)
                             startTask(*target, [target, files, items]() -> QCoro::Task<void> {
                                 if (target)
                                     co_await filePanels::exportBrewfile(*target, *files, items);
                             });
                     });
    menu->addSeparator();
    const QUuid id = setup.id;
    QAction* remove = addEntry(*menu, "Delete Setup", "deleteSetup");
    // Deletion follows the click directly; no confirmation is asked here.
    style::makeDestructive(*remove);
    QObject::connect(remove, &QAction::triggered, menu, [target, id] {
        if (target)
            target->deleteSetup(id);
    });
    return menu;
}

QMenu* tapMenu(AppModel& model, const QString& tapName, QWidget* parent)
{
    QMenu* menu = newMenu(parent, "tapMenu");
    QPointer<AppModel> target(&model);
    // Refreshing runs addTap again with the tap's existing name.
    QObject::connect(addEntry(*menu, "Refresh", "refreshTap"), &QAction::triggered, menu, [target, tapName] {
        if (target)
            startTask(*target, [target, tapName]() -> QCoro::Task<void> {
                if (target)
                    co_await target->addTap(tapName);
            });
    });
    menu->addSeparator();
    QAction* remove = addEntry(*menu, "Remove Tap", "removeTap");
    style::makeDestructive(*remove);
    QObject::connect(remove, &QAction::triggered, menu, [target, tapName] {
        if (target)
            target->removeTap(tapName);
    });
    return menu;
}

QMenu* builtInKitMenu(AppModel& model, const Kit& kit, QWidget* parent)
{
    QMenu* menu = newMenu(parent, "builtInKitMenu");
    QPointer<AppModel> target(&model);
    // The kit is copied into the action, so later changes to the list don't affect what is
    // duplicated.
    QObject::connect(addEntry(*menu, "Duplicate as My Kit", "duplicateKit"), &QAction::triggered, menu,
                     [target, kit] {
                         if (target)
                             target->duplicateKit(kit);
                     });
    return menu;
}

} // namespace tolva::sidebarMenus
