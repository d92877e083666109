/*
 * Builds the item list: a QListView over ItemListModel, with ItemRowDelegate drawing the rows,
 * inside a stacked layout that can swap in a no-results page. Two selections are kept in step. The
 * view's own selection is copied into m_highlighted by highlightFromSelection, and
 * syncSelectionFromHighlight pushes m_highlighted back after model resets and inserts, with
 * m_syncingSelection stopping the loop. Keys, double-clicks and context menus act on every
 * highlighted item when the clicked row is one of them, and all changes go through AppModel. A
 * deferred check calls the caller's reach-end action once for each distinct last row that scrolls
 * into view.
 */
#include "ui/items/ItemList.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/items/ItemListAccessible.h"
#include "ui/items/ItemListModel.h"
#include "ui/items/ItemRowDelegate.h"
#include "ui/items/ListFilter.h"
#include "ui/items/SetupRuleMenu.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>

#include <algorithm>

namespace tolva {

// The list control: hands clicks on a row's controls to the delegate, and
// keys, double-clicks and right-clicks to the list.
class ItemListView : public QListView {
public:
    ItemListView(ItemList& list, QWidget* parent)
        : QListView(parent)
        , m_list(list)
    {
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (sendToDelegate(event))
            return;
        QListView::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (sendToDelegate(event))
            return;
        QListView::mouseReleaseEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (sendToDelegate(event))
            return;
        const QModelIndex index = indexAt(event->position().toPoint());
        if (event->button() != Qt::LeftButton || !index.isValid())
            return;
        // A double-click the delegate did not take runs the primary action, but only for the left
        // button on a row.
        m_list.primaryAction(m_list.clickedItems(index.row()));
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // The event is accepted even over empty space, so it does not reach parent widgets.
        event->accept();
        // Empty space under the rows opens no menu.
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid())
            m_list.showContextMenu(index.row(), event->globalPos());
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Keys that handleKey declines fall back to QListView's own navigation.
        if (m_list.handleKey(event)) {
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }

private:
    // Gives the delegate first look at mouse events over a row. When editorEvent consumes one, the
    // view's own handling, such as changing the selection, is skipped. The option gets the row's
    // visual rect so the delegate's hit tests line up with what it painted.
    bool sendToDelegate(QMouseEvent* event)
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (!index.isValid())
            return false;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        if (!itemDelegateForIndex(index)->editorEvent(event, model(), option, index))
            return false;
        event->accept();
        return true;
    }

    ItemList& m_list;
};

namespace {

// The items, in order, that pass `test`.
template <typename Test>
QList<Item> itemsWhere(const QList<Item>& items, Test test)
{
    QList<Item> result;
    for (const Item& item : items) {
        if (test(item))
            result.append(item);
    }
    return result;
}

// A cask or App Store app that Homebrew or the App Store client lists. A
// formula is never held by the user; Homebrew pins those.
bool isHoldable(const InstalledState& installed, const Item& item)
{
    // App Store apps are looked up by id in masApps and casks by ref text in casks; a formula
    // matches neither branch and gives false.
    if (const Item::Mas* app = item.masApp())
        return installed.masApps.contains(app->id);
    return item.isCask() && installed.casks.contains(item.ref()->text());
}

} // namespace

ItemList::ItemList(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_rows(new ItemListModel(model, this))
    , m_view(new ItemListView(*this, this))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("itemList"));
    itemListAccessible::install();
    ItemRowDelegate::Actions actions;
    // The delegate's callbacks capture this and check the QPointer model before each use.
    actions.toggle = [this](const CatalogEntry& entry) {
        if (m_model)
            m_model->toggleSelection(entry.item);
    };
    actions.preview = [this](const CatalogEntry& entry) {
        if (m_model)
            m_model->setPreviewEntry(entry);
    };
    actions.openRuleMenu = [this](const CatalogEntry& entry, const QRect& button) { openRuleMenu(entry, button); };
    m_delegate = new ItemRowDelegate(*m_rows, std::move(actions), this);

    m_view->setObjectName(QStringLiteral("itemListView"));
    m_view->setModel(m_rows);
    m_view->setItemDelegate(m_delegate);
    // Several rows can be highlighted at once; clickedItems and the key handling then act on all
    // of them.
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setUniformItemSizes(true); // every row is 52 points
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setMouseTracking(true);
    m_view->setFrameShape(QFrame::NoFrame);

    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_view);

    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { highlightFromSelection(); });
    // A reset replaces the rows, so the view's selection is rebuilt from m_highlighted. Items that
    // are still present stay highlighted across reloads and filter changes.
    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] {
        syncSelectionFromHighlight();
        updateEmptyState();
        scheduleReachEndCheck();
    });
    connect(m_rows, &QAbstractItemModel::rowsInserted, this, [this] {
        syncSelectionFromHighlight();
        scheduleReachEndCheck();
    });
    // A scroll or a change in scroll range can bring the last row into view.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleReachEndCheck(); });
    connect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { scheduleReachEndCheck(); });
    // Watches the viewport for resizes and shows, which also change which rows are visible.
    m_view->viewport()->installEventFilter(this);
}

ItemList::~ItemList() = default;

const QList<CatalogEntry>& ItemList::entries() const
{
    return m_rows->entries();
}

void ItemList::setEntries(QList<CatalogEntry> entries)
{
    m_rows->setEntries(std::move(entries));
    // The new entries may leave zero rows under the current filter, so the no-results page is
    // rechecked.
    updateEmptyState();
}

void ItemList::setShowsUpdateVersions(bool shows)
{
    m_rows->setShowsUpdateVersions(shows);
}

void ItemList::setMarksInstalled(bool marks)
{
    m_rows->setMarksInstalled(marks);
}

void ItemList::setOnReachEnd(std::function<void()> action)
{
    m_onReachEnd = std::move(action);
    scheduleReachEndCheck();
}

void ItemList::setSetup(std::optional<SavedSetup> setup)
{
    m_rows->setSetup(std::move(setup));
}

void ItemList::setKit(std::optional<Kit> kit)
{
    m_kit = std::move(kit);
}

void ItemList::setFilter(const QString& text)
{
    m_rows->setFilter(text);
    updateEmptyState();
}

QList<CatalogEntry> ItemList::filteredEntries() const
{
    return m_rows->filteredEntries();
}

void ItemList::setHighlighted(const QSet<Item>& items)
{
    m_highlighted = items;
    syncSelectionFromHighlight();
}

QList<Item> ItemList::itemsInListOrder(const QSet<Item>& items) const
{
    QList<Item> ordered;
    for (const CatalogEntry& entry : m_rows->entries()) {
        // Walks the unfiltered entries, so hidden items are included, and skips an item already
        // added when two entries share it. For entries A, B, C and items {C, A}, the result is [A,
        // C].
        if (items.contains(entry.item) && !ordered.contains(entry.item))
            ordered.append(entry.item);
    }
    return ordered;
}

bool ItemList::showsNoResults() const
{
    // m_noResults stays null until the first empty search builds it.
    return m_noResults && m_stack->currentWidget() == m_noResults;
}

QListView* ItemList::view() const
{
    return m_view;
}

const CatalogEntry* ItemList::filteredEntry(const Item& item) const
{
    const int row = m_rows->rowOf(item);
    // rowOf gives -1 for an item with no row here. The returned pointer points into the model's
    // data, so it is only good until the rows next change.
    return row >= 0 ? &m_rows->entryAt(row) : nullptr;
}

QList<Item> ItemList::clickedItems(int row) const
{
    // A click on a highlighted row acts on every highlighted item, in list order; a click on any
    // other row acts on that row alone.
    const Item item = m_rows->entryAt(row).item;
    if (m_highlighted.contains(item))
        return itemsInListOrder(m_highlighted);
    return {item};
}

bool ItemList::handleKey(QKeyEvent* event)
{
    if (!m_model)
        return false;
    // The keypad flag is removed so keypad keys compare the same as the main keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Space:
        // Only among the rows shown.
        for (const CatalogEntry& entry : m_rows->filteredEntries()) {
            if (m_highlighted.contains(entry.item)) {
                m_model->setPreviewEntry(entry);
                return true;
            }
        }
        return false;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        // Control is the Mac's Command; Shift or others make another command.
        if (modifiers != Qt::ControlModifier)
            return false;
        const AppModel& model = *m_model;
        // Only items the model has installed, compared by canonicalItem, are offered for removal.
        // If there are none, or a run is going, the key falls through to the view.
        const QList<Item> managed = itemsWhere(itemsInListOrder(m_highlighted),
                                               [&model](const Item& item) { return model.installed().contains(model.canonicalItem(item)); });
        if (managed.isEmpty() || m_model->isInstalling())
            return false;
        m_model->setItemsToRemove(managed);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_highlighted.isEmpty())
            return false;
        // Return and Enter toggle the selection of all highlighted items, in list order.
        m_model->toggleAll(itemsInListOrder(m_highlighted));
        return true;
    default:
        return false;
    }
}

QMenu* ItemList::contextMenu(const QList<Item>& items, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("itemListMenu"));
    // Without a model, an empty menu is still returned, so callers can always pop it up and later
    // delete it.
    if (!m_model)
        return menu;
    AppModel& model = *m_model;
    // The actions keep a QPointer to the model because the menu outlives this call.
    QPointer<AppModel> target(&model);
    const bool busy = model.isInstalling();
    const bool hasHomebrew = model.homebrew().has_value();

    // 1. Quick Look
    if (items.size() == 1) {
        // Quick Look appears only for a single item that has a row under the current filter. The
        // entry is copied because the pointer is not good after the rows change.
        if (const CatalogEntry* entry = filteredEntry(items.first())) {
            const CatalogEntry shown = *entry;
            QAction* action = menu->addAction(tr("Quick Look"));
            action->setObjectName(QStringLiteral("quickLook"));
            connect(action, &QAction::triggered, this, [target, shown] {
                if (target)
                    target->setPreviewEntry(shown);
            });
        }
    }

    // 2. Install what is missing
    const QList<Item> missing = itemsWhere(items, [&model](const Item& item) { return !model.isInstalled(item); });
    if (!missing.isEmpty()) {
        const int count = static_cast<int>(missing.size());
        QAction* action = menu->addAction(count == 1 ? tr("Install Now") : tr("Install %n Now", nullptr, count));
        action->setObjectName(QStringLiteral("install"));
        // Install is shown but disabled while a run is going or without model.homebrew(); Update
        // needs only that no run is going.
        action->setEnabled(!busy && hasHomebrew);
        connect(action, &QAction::triggered, this, [target, missing] {
            if (target)
                startRun(*target, AppModel::RunKind::install(missing));
        });
    }

    // 3. Update what has a pending update, held ones too
    const QList<Item> updatable
        = itemsWhere(items, [&model](const Item& item) { return model.updates().contains(model.canonicalItem(item)); });
    if (!updatable.isEmpty()) {
        const int count = static_cast<int>(updatable.size());
        QAction* action = menu->addAction(count == 1 ? tr("Update Now") : tr("Update %n Now", nullptr, count));
        action->setObjectName(QStringLiteral("update"));
        action->setEnabled(!busy);
        connect(action, &QAction::triggered, this, [target, updatable] {
            if (target)
                startRun(*target, AppModel::RunKind::update(updatable));
        });
    }

    // 4. The model's selection
    const bool anyUnselected = std::any_of(items.cbegin(), items.cend(),
                                           [&model](const Item& item) { return !model.selectedSet().contains(item); });
    QAction* selection = menu->addAction(anyUnselected ? tr("Add to Selection") : tr("Remove from Selection"));
    selection->setObjectName(QStringLiteral("selection"));
    connect(selection, &QAction::triggered, this, [target, items] {
        if (target)
            target->toggleAll(items);
    });

    // 5. Uninstall what Homebrew or the App Store client manages
    const QList<Item> managed
        = itemsWhere(items, [&model](const Item& item) { return model.installed().contains(model.canonicalItem(item)); });
    if (!managed.isEmpty()) {
        const int count = static_cast<int>(managed.size());
        QAction* action = menu->addAction(count == 1 ? tr("Uninstall\u2026") : tr("Uninstall %n\u2026", nullptr, count));
        action->setObjectName(QStringLiteral("uninstall"));
        action->setEnabled(!busy && hasHomebrew);
        // Shown as the key's reminder; the list's own key handling acts.
        action->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Backspace));
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, [target, managed] {
            if (target)
                target->setItemsToRemove(managed);
        });
    }

    // 6. Add to Kit
    QMenu* kits = menu->addMenu(tr("Add to Kit"));
    kits->setObjectName(QStringLiteral("addToKit"));
    for (const Kit& kit : model.customKits()) {
        // The kit this list shows is left out of its own Add to Kit submenu.
        if (m_kit && kit.slug == m_kit->slug)
            continue;
        QAction* action = kits->addAction(plainText::forMenu(kit.title));
        const QString slug = kit.slug;
        connect(action, &QAction::triggered, this, [target, slug, items] {
            if (target)
                target->addToKit(slug, items);
        });
    }
    // The separator is added only when kits are listed above New Kit.
    if (!model.customKits().isEmpty())
        kits->addSeparator();
    QAction* newKit = kits->addAction(tr("New Kit\u2026"));
    newKit->setObjectName(QStringLiteral("newKit"));
    connect(newKit, &QAction::triggered, this, [target, items] {
        if (target)
            target->setNamePrompt(AppModel::NamePrompt::newKit(items));
    });

    // 7. Remove from this kit
    if (m_kit) {
        // Remove from Kit appears only when the list is showing a kit, and it acts on all the
        // clicked items.
        const int count = static_cast<int>(items.size());
        QAction* action
            = menu->addAction(count == 1 ? tr("Remove from Kit") : tr("Remove %n from Kit", nullptr, count));
        action->setObjectName(QStringLiteral("removeFromKit"));
        style::makeDestructive(*action);
        const QString slug = m_kit->slug;
        connect(action, &QAction::triggered, this, [target, slug, items] {
            if (target)
                target->removeFromKit(slug, items);
        });
    }

    // 8. Hold installed casks and App Store apps
    const QList<Item> holdable
        = itemsWhere(items, [&model](const Item& item) { return isHoldable(model.installed(), item); });
    if (!holdable.isEmpty()) {
        // If any holdable item is not held, the action holds them all; otherwise it releases them
        // all. With two holdable items and one already held, "Hold at This Version" sets both to
        // held.
        const bool hold = std::any_of(holdable.cbegin(), holdable.cend(),
                                      [&model](const Item& item) { return !model.heldItems().contains(item); });
        QAction* action = menu->addAction(hold ? tr("Hold at This Version") : tr("Allow Updates"));
        action->setObjectName(QStringLiteral("hold"));
        connect(action, &QAction::triggered, this, [target, holdable, hold] {
            for (const Item& item : holdable) {
                if (target)
                    target->setHeld(item, hold);
            }
        });
    }
    return menu;
}

void ItemList::primaryAction(const QList<Item>& items)
{
    if (!m_model)
        return;
    const AppModel& model = *m_model;
    const QList<Item> missing = itemsWhere(items, [&model](const Item& item) { return !model.isInstalled(item); });
    // Missing items are installed only when the model has a homebrew value, and nothing happens
    // while a run is going. Without homebrew the call falls through to preview. Preview takes the
    // first clicked item in shown order, and none shown clears it.
    if (!missing.isEmpty() && m_model->homebrew()) {
        if (!m_model->isInstalling())
            startRun(*m_model, AppModel::RunKind::install(missing));
        return;
    }
    const QSet<Item> clicked(items.cbegin(), items.cend());
    for (const CatalogEntry& entry : m_rows->filteredEntries()) {
        if (clicked.contains(entry.item)) {
            m_model->setPreviewEntry(entry);
            return;
        }
    }
    m_model->setPreviewEntry(std::nullopt);
}

void ItemList::showContextMenu(int row, const QPoint& globalPosition)
{
    QMenu* menu = contextMenu(clickedItems(row), this);
    // WA_DeleteOnClose frees the menu once it closes, since popup returns at once and nothing else
    // holds the menu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

void ItemList::openRuleMenu(const CatalogEntry& entry, const QRect& button)
{
    // The rule menu exists only while the list has a setup.
    if (!m_model || !m_rows->setup())
        return;
    QMenu* menu = setupRuleMenu::menu(*m_model, *m_rows->setup(), entry.item, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The button rect is in viewport coordinates, so it is mapped from the viewport to place the
    // menu below its bottom-left corner.
    menu->popup(m_view->viewport()->mapToGlobal(button.bottomLeft()));
}

void ItemList::highlightFromSelection()
{
    // Skipped while syncSelectionFromHighlight is selecting, so that programmatic change does not
    // overwrite m_highlighted.
    if (m_syncingSelection)
        return;
    // The control's selection is the highlight; rows the filter hides drop
    // out once the user picks rows again.
    QSet<Item> items;
    for (const QModelIndex& index : m_view->selectionModel()->selectedIndexes())
        items.insert(m_rows->entryAt(index.row()).item);
    m_highlighted = items;
}

void ItemList::syncSelectionFromHighlight()
{
    // The flag is raised around select because ClearAndSelect emits selectionChanged.
    m_syncingSelection = true;
    QItemSelection selection;
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        if (m_highlighted.contains(m_rows->entryAt(row).item))
            selection.select(m_rows->index(row), m_rows->index(row));
    }
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_syncingSelection = false;
}

void ItemList::updateEmptyState()
{
    const QString needle = listFilter::prepared(m_rows->filter());
    // The no-results page shows only for zero rows under a search that prepared leaves non-empty;
    // an empty list with no search keeps the view.
    const bool noResults = m_rows->rowCount() == 0 && !needle.isEmpty();
    if (!noResults) {
        m_stack->setCurrentWidget(m_view);
        return;
    }
    // The page is rebuilt on each empty search so it shows the current text. The old one goes
    // through deleteLater because this may run during one of its own events.
    if (m_noResults) {
        m_stack->removeWidget(m_noResults);
        m_noResults->deleteLater();
    }
    // Named as typed, spaces and all.
    m_noResults = EmptyStateView::search(m_rows->filter(), this);
    m_noResults->setObjectName(QStringLiteral("itemListNoResults"));
    m_stack->addWidget(m_noResults);
    m_stack->setCurrentWidget(m_noResults);
}

bool ItemList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        scheduleReachEndCheck();
    return QWidget::eventFilter(watched, event);
}

void ItemList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scheduleReachEndCheck();
}

void ItemList::scheduleReachEndCheck()
{
    // Several triggers in one event-loop turn collapse into a single check.
    if (m_reachEndCheckPending)
        return;
    m_reachEndCheckPending = true;
    // After the view has laid the rows out.
    QTimer::singleShot(0, this, [this] { checkReachEnd(); });
}

void ItemList::checkReachEnd()
{
    m_reachEndCheckPending = false;
    const int count = m_rows->rowCount();
    // With no rows or a hidden view, the remembered last row is forgotten, so the end reached
    // again later fires again.
    if (count == 0 || !m_view->isVisible()) {
        m_lastRowInView.reset();
        return;
    }
    const QRect last = m_view->visualRect(m_rows->index(count - 1));
    if (!last.isValid() || !last.intersects(m_view->viewport()->rect())) {
        m_lastRowInView.reset();
        return;
    }
    const Item item = m_rows->entryAt(count - 1).item;
    // The same last item still in view does not call twice. Once new rows arrive, the last item
    // changes and the action fires again when it comes into view.
    if (m_lastRowInView == item)
        return;
    m_lastRowInView = item;
    if (m_onReachEnd)
        m_onReachEnd();
}

} // namespace tolva
