/*
 * Builds the per-item menu that sets what applying a setup does, plus the text and symbol its
 * button shows. face maps an optional rule to a Face, with no rule meaning a plain install. menu
 * reads the current rule and the catalogue's versions once, at build time. Its actions then call
 * the model with the setup's id rather than editing the setup value, so the menu's check marks
 * never update by themselves.
 */
#include "ui/items/SetupRuleMenu.h"

#include "ui/common/PlainText.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

namespace tolva::setupRuleMenu {
namespace {

// The menu's texts, in the translation context of its name.
struct Texts {
    // Gives Texts a static tr whose translation context is SetupRuleMenu.
    Q_DECLARE_TR_FUNCTIONS(SetupRuleMenu)
};

} // namespace

Face face(std::optional<PackagePolicy::Rule> rule)
{
    if (!rule)
        return {Texts::tr("Install"), std::nullopt};
    switch (*rule) {
    case PackagePolicy::Rule::keepUpdated:
        return {Texts::tr("Keep Updated"), QStringLiteral("arrow.triangle.2.circlepath")};
    case PackagePolicy::Rule::hold:
        return {Texts::tr("Hold Updates"), QStringLiteral("pause.fill")};
    case PackagePolicy::Rule::remove:
        return {Texts::tr("Remove"), QStringLiteral("trash")};
    }
    // Reached only for a value outside the listed enumerators; it falls back to the Install face.
    return {Texts::tr("Install"), std::nullopt};
}

Face face(const SavedSetup& setup, const Item& item)
{
    return face(setup.rule(item));
}

QString toolTip(const AppModel& model, const Item& item)
{
    return Texts::tr("What Apply Setup does with %1").arg(model.displayEntry(item).title);
}

QMenu* menu(AppModel& model, const SavedSetup& setup, const Item& item, QWidget* parent)
{
    auto* result = new QMenu(parent);
    result->setObjectName(QStringLiteral("setupRuleMenu"));
    // A QPointer, so an action triggered after the model is gone does nothing.
    QPointer<AppModel> target(&model);
    // The id is captured by value rather than the setup reference, since the setup value may be
    // replaced before an action fires.
    const QUuid setupId = setup.id;
    const std::optional<PackagePolicy::Rule> current = setup.rule(item);

    result->addSection(Texts::tr("When Applying This Setup"));
    auto* rules = new QActionGroup(result);
    rules->setExclusive(true);
    // The reference captures are used only while building; each connected lambda copies what it
    // needs.
    const auto addRule = [&](const QString& text, std::optional<PackagePolicy::Rule> rule) {
        QAction* action = result->addAction(text);
        action->setCheckable(true);
        // The optionals are compared as a whole, so Install is checked when the setup has no rule
        // for the item.
        action->setChecked(rule == current);
        rules->addAction(action);
        // Using the menu as context ends the connection when the menu is destroyed.
        QObject::connect(action, &QAction::triggered, result, [target, rule, item, setupId] {
            if (target)
                target->setRule(rule, item, setupId);
        });
    };
    addRule(Texts::tr("Install"), std::nullopt);
    addRule(Texts::tr("Install and Keep Updated"), PackagePolicy::Rule::keepUpdated);
    addRule(Texts::tr("Install and Hold Updates"), PackagePolicy::Rule::hold);
    result->addSeparator();
    addRule(Texts::tr("Remove from This Mac"), PackagePolicy::Rule::remove);

    const Catalog* catalog = model.catalogState().catalog();
    // Without a catalogue the list is empty and no Version submenu is added.
    const QList<Item> versions = catalog ? catalog->versions(item) : QList<Item>();
    if (!versions.isEmpty()) {
        QMenu* versionMenu = result->addMenu(Texts::tr("Version"));
        versionMenu->setObjectName(QStringLiteral("setupRuleVersionMenu"));
        auto* choices = new QActionGroup(versionMenu);
        choices->setExclusive(true);
        for (const Item& version : versions) {
            QAction* action = versionMenu->addAction(plainText::forMenu(version.displayToken()));
            action->setCheckable(true);
            action->setChecked(version == item);
            // Versions already in the setup are disabled so a replacement can't add a duplicate;
            // the item's own version stays enabled.
            action->setEnabled(version == item || !setup.items.contains(version));
            choices->addAction(action);
            QObject::connect(action, &QAction::triggered, result, [target, item, version, setupId] {
                if (target)
                    target->replaceItem(item, version, setupId);
            });
        }
    }
    return result;
}

} // namespace tolva::setupRuleMenu
