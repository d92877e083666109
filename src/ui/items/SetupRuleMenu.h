#pragma once

#include "app/AppModel.h"
#include "model/PackagePolicy.h"
#include "model/SavedSetup.h"

#include <QString>

#include <optional>

class QMenu;
class QWidget;

// The menu in each row of a setup's list: what applying the setup does with
// the item (install, keep updated, hold, remove) and, for a formula with
// versioned siblings, which version the setup holds. The face and the marks
// come from the setup value it is built with; the caller builds it again
// with the setup as the model changed it.
namespace tolva::setupRuleMenu {

// What the menu button shows for a rule.
struct Face {
    QString text;
    std::optional<QString> symbol;
    bool operator==(const Face&) const = default;
};

Face face(std::optional<PackagePolicy::Rule> rule);
// The face for the item's rule in the setup.
Face face(const SavedSetup& setup, const Item& item);

// "What Apply Setup does with " and the item's title.
QString toolTip(const AppModel& model, const Item& item);

// A new menu for the item in the setup; its entries call the model.
QMenu* menu(AppModel& model, const SavedSetup& setup, const Item& item, QWidget* parent = nullptr);

} // namespace tolva::setupRuleMenu
