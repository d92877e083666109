/*
 * Builds the menu of actions for a custom kit. Each action captures a QPointer to the model and
 * copies of the kit's data, and calls the model only when triggered. If the model is gone by then,
 * the action does nothing. menu() wraps the same entries in a new menu.
 */
#include "ui/window/KitMenu.h"

#include "ui/common/Style.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

namespace tolva::kitMenu {

void addEntries(QMenu& menu, AppModel& model, const Kit& kit)
{
    QPointer<AppModel> target(&model);

    QAction* rename = menu.addAction(QCoreApplication::translate("KitMenu", "Rename\u2026"));
    rename->setObjectName(QStringLiteral("renameKit"));
    // The whole kit is captured by value, so the rename prompt receives the kit as it was when the
    // menu was built.
    QObject::connect(rename, &QAction::triggered, &menu, [target, kit] {
        if (target)
            target->setNamePrompt(AppModel::NamePrompt::renameKit(kit));
    });

    QAction* changeIcon = menu.addAction(QCoreApplication::translate("KitMenu", "Change Icon\u2026"));
    changeIcon->setObjectName(QStringLiteral("changeKitIcon"));
    // Only the slug is copied for the other two actions, since that is all they pass on.
    const QString slug = kit.slug;
    QObject::connect(changeIcon, &QAction::triggered, &menu, [target, slug] {
        if (target)
            target->setKitIconToChoose(slug);
    });

    menu.addSeparator();

    QAction* remove = menu.addAction(QCoreApplication::translate("KitMenu", "Delete Kit"));
    remove->setObjectName(QStringLiteral("deleteKit"));
    style::makeDestructive(*remove);
    // The kit is deleted straight away when triggered, with no confirmation step.
    QObject::connect(remove, &QAction::triggered, &menu, [target, slug] {
        if (target)
            target->deleteKit(slug);
    });
}

QMenu* menu(AppModel& model, const Kit& kit, QWidget* parent)
{
    auto* result = new QMenu(parent);
    result->setObjectName(QStringLiteral("kitMenu"));
    addEntries(*result, model, kit);
    return result;
}

} // namespace tolva::kitMenu
