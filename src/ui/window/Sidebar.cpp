/*
 * Shows the sidebar's rows from SidebarModel in a tree and keeps the selection in step with the
 * window's destination. setDestination selects through showDestination with m_showing set, so
 * chosen ignores the selection signals this causes. A row the user picks goes through chosen,
 * which emits destinationChanged only when the destination differs. Open setup groups are tracked
 * by id in m_expanded, so that after a model reset restoreAfterReset can reopen them, reselect the
 * destination and restore the scroll value saved just before the reset. Command rows are never
 * selected: clicks and Return, Enter or Space run them through runCommand, and context-menu events
 * on the viewport pop up the row's menu.
 */
#include "ui/window/Sidebar.h"

#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/items/FilePanels.h"
#include "ui/window/KitMenu.h"
#include "ui/window/SidebarDelegate.h"
#include "ui/window/SidebarMenus.h"
#include "ui/window/StatusFooter.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace tolva {
namespace {

// A click on a header, a command or empty space leaves the choice alone.
class SidebarView : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    // Empty space and rows without ItemIsSelectable (headers, commands) get NoUpdate, so a click
    // there keeps the current selection instead of clearing it.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        if (!index.isValid() || !(index.flags() & Qt::ItemIsSelectable))
            return QItemSelectionModel::NoUpdate;
        return QTreeView::selectionCommand(index, event);
    }
};

} // namespace

Sidebar::Sidebar(AppModel& model, FilePanel& panel, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_panel(panel)
    , m_rows(new SidebarModel(model, this))
    , m_view(new SidebarView(this))
    , m_footer(new StatusFooter(model, this))
{
    setObjectName(QStringLiteral("sidebar"));
    m_view->setObjectName(QStringLiteral("sidebarList"));
    m_view->setModel(m_rows);
    m_view->setItemDelegate(new SidebarDelegate(m_view));
    m_view->setHeaderHidden(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setExpandsOnDoubleClick(true);
    m_view->setItemsExpandable(true);
    m_view->setRootIsDecorated(true);
    m_view->setIndentation(tolva::style::points(14));
    m_view->setUniformRowHeights(false);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_view->setMouseTracking(true);
    // The viewport filter catches context-menu events and the view filter catches key presses;
    // eventFilter handles both.
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    // Fires for the user's picks and for showDestination's alike; chosen tells them apart by
    // m_showing.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { chosen(); });
    connect(m_view, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        // Only setup group rows carry a setup destination; programmatic expansion lands here too,
        // which is harmless because the set ignores duplicates.
        if (const std::optional<Destination>& destination = m_rows->rowAt(index).destination) {
            if (const auto* setup = std::get_if<Destination::Setup>(&destination->value))
                m_expanded.insert(setup->id);
        }
    });
    connect(m_view, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (const std::optional<Destination>& destination = m_rows->rowAt(index).destination) {
            if (const auto* setup = std::get_if<Destination::Setup>(&destination->value))
                m_expanded.remove(setup->id);
        }
    });
    connect(m_view, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (const std::optional<SidebarRow::Command> command = m_rows->rowAt(index).command)
            runCommand(*command);
    });
    // The scroll value is read while the old rows still exist and is put back in
    // restoreAfterReset.
    connect(m_rows, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_scrollBeforeReset = m_view->verticalScrollBar()->value(); });
    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] { restoreAfterReset(); });

    // The window starts on Browse until it says otherwise.
    setDestination(Destination::browse());
}

void Sidebar::setDestination(const std::optional<Destination>& destination)
{
    // Stored first, since showDestination selects whatever m_destination holds.
    m_destination = destination;
    // Opened before selecting, so a section row chosen next sits in an expanded group.
    openGroupOf(destination);
    showDestination();
}

void Sidebar::openGroupOf(const std::optional<Destination>& destination)
{
    if (!destination)
        return;
    const auto* setup = std::get_if<Destination::Setup>(&destination->value);
    if (!setup)
        return;
    // Recorded even when no group row exists yet, so restoreAfterReset opens the group once the
    // row appears.
    m_expanded.insert(setup->id);
    // A group row's own destination is its setup's packages section, so that is how the group is
    // found.
    const QModelIndex group = m_rows->indexOf(Destination::setup(setup->id, SetupSection::packages));
    if (group.isValid())
        m_view->expand(group);
}

void Sidebar::showDestination()
{
    // No destination, or one no row carries (such as a deleted setup's), clears the selection.
    const QModelIndex index = m_destination ? m_rows->indexOf(*m_destination) : QModelIndex();
    // While set, chosen ignores the selection signals caused here, so the window's own destination
    // isn't reported back to it.
    m_showing = true;
    if (index.isValid()) {
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_view->scrollTo(index);
    } else {
        m_view->selectionModel()->clearSelection();
    }
    m_showing = false;
}

void Sidebar::chosen()
{
    if (m_showing)
        return;
    // Single selection, so at most one index is selected and the first is the choice.
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    std::optional<Destination> destination;
    if (!selected.isEmpty())
        destination = m_rows->rowAt(selected.first()).destination;
    // Nothing is emitted when the selection lands on the destination already held, as after a
    // reset.
    if (destination == m_destination)
        return;
    m_destination = destination;
    // Choosing a setup's section row also opens that setup's group.
    openGroupOf(destination);
    emit destinationChanged(destination);
}

void Sidebar::restoreAfterReset()
{
    // Only top-level rows are checked, because SidebarModel builds setup groups only at the top
    // level.
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        const QModelIndex index = m_rows->index(row, 0);
        const std::optional<Destination>& destination = m_rows->rowAt(index).destination;
        const auto* setup = destination ? std::get_if<Destination::Setup>(&destination->value) : nullptr;
        if (setup && m_expanded.contains(setup->id))
            m_view->expand(index);
    }
    // Reselects after reopening the groups, so a section row inside a group can be found and
    // selected.
    showDestination();
    // Set last, so the saved scroll value wins over showDestination's scrollTo.
    m_view->verticalScrollBar()->setValue(m_scrollBeforeReset);
}

QMenu* Sidebar::contextMenu(const QModelIndex& index, QWidget* parent)
{
    // m_model is a QPointer and reads null once the model is gone.
    if (!index.isValid() || !m_model)
        return nullptr;
    AppModel& model = *m_model;
    const SidebarRow& row = m_rows->rowAt(index);
    if (!row.destination)
        return nullptr;
    switch (row.kind) {
    case SidebarRow::Kind::setup: {
        // SidebarModel builds setup rows with Setup destinations, so the kind decides which
        // alternative std::get reads.
        const QUuid id = std::get<Destination::Setup>(row.destination->value).id;
        // Looked up by id so the menu acts on the model's current copy; a setup no longer in the
        // model gets no menu.
        for (const SavedSetup& setup : model.setups()) {
            if (setup.id == id)
                return sidebarMenus::setupMenu(model, m_panel, setup, parent);
        }
        return nullptr;
    }
    case SidebarRow::Kind::tap:
        return sidebarMenus::tapMenu(model, std::get<Destination::Tap>(row.destination->value).name, parent);
    case SidebarRow::Kind::customKit:
    case SidebarRow::Kind::builtInKit: {
        const QString& slug = std::get<Destination::Kit>(row.destination->value).slug;
        // Each kind is matched only within its own list, so the same slug in both lists still
        // reaches the right menu.
        const QList<Kit>& kits = row.kind == SidebarRow::Kind::customKit ? model.customKits() : model.kits();
        for (const Kit& kit : kits) {
            if (kit.slug != slug)
                continue;
            // Custom kits get the full kit menu; built-in kits only offer a duplicate.
            return row.kind == SidebarRow::Kind::customKit ? kitMenu::menu(model, kit, parent)
                                                           : sidebarMenus::builtInKitMenu(model, kit, parent);
        }
        return nullptr;
    }
    // These kinds never get a menu.
    case SidebarRow::Kind::place:
    case SidebarRow::Kind::header:
    case SidebarRow::Kind::setupSection:
    case SidebarRow::Kind::command:
        break;
    }
    return nullptr;
}

void Sidebar::runCommand(SidebarRow::Command command)
{
    if (!m_model)
        return;
    AppModel& model = *m_model;
    // Each task holds the model weakly and checks it again when it runs, in case the model has
    // gone by then.
    QPointer<AppModel> target(&model);
    switch (command) {
    case SidebarRow::Command::saveThisMac:
        startTask(model, [target]() -> QCoro::Task<void> {
            if (target)
                co_await target->saveThisMacAsSetup();
        });
        break;
    case SidebarRow::Command::importSetup: {
        FilePanel* panel = &m_panel;
        startTask(model, [target, panel]() -> QCoro::Task<void> {
            if (target)
                co_await filePanels::importSetup(*target, *panel);
        });
        break;
    }
    case SidebarRow::Command::addTap:
        // Adding a tap and making a kit only open a name prompt; the model acts when it is
        // answered.
        model.setNamePrompt(AppModel::NamePrompt::addTap());
        break;
    case SidebarRow::Command::newKit:
        model.setNamePrompt(AppModel::NamePrompt::newKit({}));
        break;
    }
}

bool Sidebar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::ContextMenu) {
        auto* request = static_cast<QContextMenuEvent*>(event);
        const QModelIndex index = m_view->indexAt(request->pos());
        // Parented to the sidebar and deleted when it closes.
        if (QMenu* menu = contextMenu(index, this)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(request->globalPos());
        }
        // Context-menu events on the viewport are consumed even where no menu pops up.
        return true;
    }
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        // Return or Space on a command row runs it, as a button would.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return, keypad Enter and Space all count as a press.
        const bool press = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        const QModelIndex current = m_view->currentIndex();
        if (press && current.isValid()) {
            if (const std::optional<SidebarRow::Command> command = m_rows->rowAt(current).command) {
                runCommand(*command);
                // Consumed only on command rows; other keys and rows go on to the view.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tolva
