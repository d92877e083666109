#pragma once

#include "app/AppModel.h"
#include "catalog/CatalogEntry.h"
#include "model/Kit.h"
#include "model/SavedSetup.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QListView;
class QMenu;
class QStackedLayout;

namespace tolva {

class EmptyStateView;
class ItemListModel;
class ItemRowDelegate;

// The one list of catalogue entries that nearly every screen shows. Each
// row's checkbox puts its item in the model's selection (what gets
// installed); the list's own highlight (click, shift-click, control-click)
// is what the keys, the context menu and double-click act on. The two
// never mix. Every action is a call into the application model.
//
// Keys: Space previews the first highlighted row, Return ticks or unticks
// the highlighted items, Control-Backspace (or Delete) asks to uninstall
// those Homebrew or the App Store manage.
class ItemList : public QWidget {
    Q_OBJECT
public:
    explicit ItemList(AppModel& model, QWidget* parent = nullptr);
    ~ItemList() override;

    // --- What the screen gives ---

    // The rows, in display order; the caller sorts them.
    const QList<CatalogEntry>& entries() const;
    void setEntries(QList<CatalogEntry> entries);
    // Pending updates show both versions (the updates screen).
    void setShowsUpdateVersions(bool shows);
    // False: no row is marked installed (the installed screen).
    void setMarksInstalled(bool marks);
    // Called when the last row the filter lets through comes into view,
    // and again each time it comes back into view.
    void setOnReachEnd(std::function<void()> action);
    // Rows carry this setup's rule menu.
    void setSetup(std::optional<SavedSetup> setup);
    // The context menu offers removal from this kit and leaves it out of
    // "Add to Kit".
    void setKit(std::optional<Kit> kit);
    // The main window's search text, as typed.
    void setFilter(const QString& text);

    // --- What it shows ---

    QList<CatalogEntry> filteredEntries() const;
    // The highlighted items, kept while rows are hidden or replaced.
    const QSet<Item>& highlighted() const { return m_highlighted; }
    void setHighlighted(const QSet<Item>& items);
    // The items of `entries` (unfiltered) that are in `items`, in list order.
    QList<Item> itemsInListOrder(const QSet<Item>& items) const;
    // Whether the search found nothing and says so in place of the list.
    bool showsNoResults() const;

    // A new context menu for the items, in list order; the caller owns it.
    QMenu* contextMenu(const QList<Item>& items, QWidget* parent = nullptr);
    // What a double-click on the items does.
    void primaryAction(const QList<Item>& items);

    QListView* view() const;
    ItemListModel* rows() const { return m_rows; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class ItemListView;

    bool handleKey(QKeyEvent* event);
    // The items a click on `row` acts on: the highlight when the row is in
    // it, the row alone otherwise.
    QList<Item> clickedItems(int row) const;
    void showContextMenu(int row, const QPoint& globalPosition);
    void openRuleMenu(const CatalogEntry& entry, const QRect& button);
    void syncSelectionFromHighlight();
    void highlightFromSelection();
    void updateEmptyState();
    void scheduleReachEndCheck();
    void checkReachEnd();
    const CatalogEntry* filteredEntry(const Item& item) const;

    QPointer<AppModel> m_model;
    ItemListModel* m_rows;
    ItemRowDelegate* m_delegate;
    QListView* m_view;
    QStackedLayout* m_stack;
    EmptyStateView* m_noResults = nullptr;
    std::optional<Kit> m_kit;
    std::function<void()> m_onReachEnd;
    QSet<Item> m_highlighted;
    bool m_syncingSelection = false;
    bool m_reachEndCheckPending = false;
    std::optional<Item> m_lastRowInView; // the last row, while it is in view
};

} // namespace tolva
