#pragma once

#include "model/Kit.h"
#include "ui/items/FilePanel.h"
#include "ui/window/Screen.h"

#include <optional>

namespace tolva {

class CatalogGate;
class CollectionView;
class EmptyStateView;
class MenuButton;

// The screen of a kit, once the catalogue is loaded: its entries as a
// collection. The user's own kit lists every item, has the "Kit" menu, an
// icon that can be changed and an empty state; a built-in kit lists what
// the catalogue knows, under its summary.
class KitView : public Screen {
    Q_OBJECT
public:
    // The arguments' place is the kit's.
    KitView(AppModel& model, const ListFilterText& listFilter, FilePanel& panel, ScreenArguments arguments,
            QWidget* parent = nullptr);

    // The kit as the model has it now; none once it is gone.
    const std::optional<Kit>& kit() const { return m_kit; }
    // "No items yet", "1 item", "12 items".
    static QString countText(qsizetype count);

    CatalogGate* gate() const { return m_gate; }
    CollectionView* collection() const { return m_collection; }
    // The "Kit" menu of the user's own kit; null for a built-in one.
    MenuButton* menuButton() const { return m_menuButton; }
    // The state of the user's own kit without items; null for a built-in one.
    EmptyStateView* emptyState() const { return m_emptyState; }

private:
    void follow();

    std::optional<Kit> m_kit;
    MenuButton* m_menuButton = nullptr;
    EmptyStateView* m_emptyState = nullptr;
    CollectionView* m_collection;
    CatalogGate* m_gate;
};

} // namespace tolva
