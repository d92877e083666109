#pragma once

#include "catalog/CatalogEntry.h"
#include "catalog/IconStore.h"
#include "system/AvailableUpdate.h"
#include "ui/common/Pill.h"
#include "ui/items/SetupRuleMenu.h"

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;
class QStyleOptionViewItem;

namespace tolva {

// One row of the item list: the checkbox of the model's selection, the
// icon, the title with its marks over the summary, the status pill, the
// setup's rule menu, the kind and the Quick Look button. The list's
// delegate paints it and asks it where a click or a tooltip landed; rows
// are values, never widgets, so a list of thousands stays light.
struct ItemRow {
    CatalogEntry entry;
    bool isSelected = false;  // in the model's selection: checkbox ticked
    bool isInstalled = false; // shows the installed pill when no update is pending
    std::optional<AvailableUpdate> update;
    bool showsUpdateVersions = false;
    std::optional<setupRuleMenu::Face> accessory; // the setup's rule menu
    bool hasPreview = true;                       // the Quick Look button
    std::optional<IconStore::Icon> icon;          // none draws the placeholder

    // Every row of the list is this high, in points.
    static constexpr int height = 52;
    static constexpr int iconSize = 32;

    // The parts a click or a tooltip can land on.
    enum class Area { none, checkbox, quickLook, accessory, needsAdmin, deprecated };

    // Where each part goes in a row's rectangle.
    struct Geometry {
        QRect checkbox;
        QRect icon;
        QRect text; // the column of title and summary
        QRect title;
        std::optional<QRect> summary;
        QList<std::pair<Area, QRect>> titlePills;
        std::optional<QRect> statusPill;
        std::optional<QRect> accessory;
        QRect kind;
        std::optional<QRect> quickLook;
    };

    // The marks after the title: "Needs admin", then "Deprecated".
    QList<std::pair<Area, Pill>> titlePills() const;
    // Held, versions, update, installed, or none, in that order of choice.
    std::optional<Pill> statusPill() const;
    // "Command-line tool", "App" or "App Store".
    static QString kindLabel(const Item& item);
    static const Pill& deprecatedPill();

    Geometry geometry(const QRect& rect) const;
    Area areaAt(const QRect& rect, const QPoint& point) const;
    // The help text of a part; the accessory's comes from the rule menu.
    std::optional<QString> toolTip(Area area) const;

    // Paints the row; `highlighted` rows draw their text in the highlight's
    // text colour, and `separator` draws the line under the text column.
    void paint(QPainter& painter, const QStyleOptionViewItem& option, bool separator) const;
};

} // namespace tolva
