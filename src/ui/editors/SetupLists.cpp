/*
 * Builds the editors for a saved setup's lists. ScopePicker is a row of exclusive toggle buttons
 * that reports the chosen id. SetupListModel holds the shown entries and their installed flags,
 * looks up each entry's directory record when a row is first painted, and caches the result.
 * SetupListEditor reloads the stored setup by id whenever the model signals, filters it by kind
 * and search text, keeps the selection as entries across model resets, and sends removals through
 * AppModel::updateSetup. RegistryAddSheet searches a PackageDirectory after a typing pause and
 * adds validated names of one kind to the stored setup.
 */
#include "ui/editors/SetupLists.h"

#include "app/AppModel.h"
#include "model/Error.h"
#include "platform/ContinuousSleep.h"
#include "ui/common/DialogStack.h"
#include "ui/common/EmptyStateView.h"
#include "ui/common/FindSetup.h"
#include "ui/common/Pill.h"
#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/editors/AddRow.h"
#include "ui/editors/DirectoryIcon.h"
#include "ui/editors/ErrorStrip.h"
#include "ui/editors/FilterBar.h"
#include "ui/editors/ListBar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace tolva {

// Combines kind and name, so entries can key the QSets used here, such as the selection and the
// set of lookups in flight.
size_t qHash(const SetupListEntry& entry, size_t seed)
{
    return qHashMulti(seed, entry.kind, entry.name);
}

// Keeps the order of entries(setup) and keeps duplicates; an empty list means the setup has no
// entry of that kind.
QStringList SetupRecords::names(const SavedSetup& setup, int kind) const
{
    QStringList names;
    for (const SetupListEntry& entry : entries(setup)) {
        if (entry.kind == kind)
            names.append(entry.name);
    }
    return names;
}

// ScopePicker

ScopePicker::ScopePicker(const QString& label, const QList<std::pair<int, QString>>& options, int chosen,
                         QWidget* parent)
    : QWidget(parent)
    , m_chosen(chosen)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("scopePicker"));
    setAccessibleName(label);
    // Fixed in both directions, so the picker stays the width of its buttons instead of stretching
    // with the bar around it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    const int inset = style::points(3);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(style::points(2));
    m_group->setExclusive(true);
    // The group only keeps one button checked: its own ids are not ours
    // (it takes -1 as "assign one").
    for (const auto& [id, text] : options) {
        auto* button = new QToolButton(this);
        button->setText(plainText::forMenu(text));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Only the option whose id equals `chosen` starts checked; when no id matches, no button
        // is checked.
        button->setChecked(id == m_chosen);
        m_group->addButton(button);
        m_options.append({id, button});
        layout->addWidget(button);
        // Clicking the option that is already chosen emits nothing, so listeners run only on a
        // real change.
        connect(button, &QAbstractButton::clicked, this, [this, option = id] {
            if (option == m_chosen)
                return;
            m_chosen = option;
            emit chosenChanged(option);
        });
    }
}

// Changes the choice from code. An unknown id or the current id is ignored. Checking the button in
// the exclusive group unchecks the others before chosenChanged goes out.
void ScopePicker::choose(int id)
{
    const auto option = std::find_if(m_options.cbegin(), m_options.cend(),
                                     [id](const std::pair<int, QAbstractButton*>& one) { return one.first == id; });
    if (option == m_options.cend() || id == m_chosen)
        return;
    option->second->setChecked(true);
    m_chosen = id;
    emit chosenChanged(id);
}

QAbstractButton* ScopePicker::button(const QString& text) const
{
    for (const auto& option : m_options) {
        // Buttons show the forMenu form of their text, so the query is converted the same way
        // before comparing; returns null when no option matches.
        if (option.second->text() == plainText::forMenu(text))
            return option.second;
    }
    return nullptr;
}

QStringList ScopePicker::texts() const
{
    QStringList texts;
    for (const auto& option : m_options)
        texts.append(option.second->text());
    return texts;
}

void ScopePicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style::color(style::SystemColor::separator, palette()), 1));
    painter.setBrush(style::fill(4, palette()));
    // Inset by half a pixel so the one-pixel pen falls on pixel centres and the border stays
    // crisp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(frame, style::points(6), style::points(6));
}

// SetupListModel

SetupListModel::SetupListModel(Lookups lookups, Contents contents, QObject* parent)
    : QAbstractListModel(parent)
    , m_lookups(std::move(lookups))
    , m_contents(std::move(contents))
    , m_icons(new DirectoryIconLoader(this))
{
    // A finished icon load repaints only the rows whose record points at that icon.
    connect(m_icons, &DirectoryIconLoader::loaded, this, &SetupListModel::iconArrived);
}

// Different entries reset the whole model, which also clears the view's selection. The same
// entries only refresh rows whose flag changed: [true,false] to [true,true] emits dataChanged for
// row 1 alone. value() reads a missing flag as false.
void SetupListModel::setRows(const QList<SetupListEntry>& entries, const QList<bool>& installed)
{
    if (entries != m_entries) {
        beginResetModel();
        m_entries = entries;
        m_installed = installed;
        endResetModel();
        return;
    }
    for (qsizetype row = 0; row < entries.size(); ++row) {
        if (m_installed.value(row) == installed.value(row))
            continue;
        m_installed[row] = installed.value(row);
        emit dataChanged(index(int(row)), index(int(row)));
    }
}

int SetupListModel::rowOf(const SetupListEntry& entry) const
{
    // -1 when the entry is not among the shown rows.
    return int(m_entries.indexOf(entry));
}

// The outer optional is empty while the entry has never been looked up. The inner value is the
// lookup's result, and it is also empty when the lookup found nothing or failed.
std::optional<SetupListModel::Lookup> SetupListModel::record(const SetupListEntry& entry) const
{
    const auto found = m_records.constFind(entry);
    if (found == m_records.cend())
        return std::nullopt;
    return *found;
}

DirectoryRow::Content SetupListModel::content(int row) const
{
    const SetupListEntry& entry = m_entries.at(row);
    const auto found = m_records.constFind(entry);
    // With no cached record, this starts a lookup and draws from the entry alone. Once the lookup
    // lands, repaint() causes a second call that finds the record.
    if (found == m_records.cend()) {
        lookUp(entry);
        return m_contents(entry, std::nullopt);
    }
    return m_contents(entry, *found);
}

// The m_looking set keeps one lookup per entry in flight. The coroutine lambda has no captures, so
// self, lookups and entry are copied into its frame as parameters and stay valid after this
// function returns.
void SetupListModel::lookUp(const SetupListEntry& entry) const
{
    if (m_looking.contains(entry))
        return;
    m_looking.insert(entry);
    QPointer<SetupListModel> self(const_cast<SetupListModel*>(this));
    Lookups lookups = m_lookups;
    auto run = [](QPointer<SetupListModel> self, Lookups lookups, SetupListEntry entry) -> QCoro::Task<void> {
        // Left empty when the lookup throws, so a failure is cached just like a miss and is not
        // retried while the record stays cached.
        Lookup found;
        try {
            found = co_await lookups(entry);
        } catch (...) {
            // Unknown to the registry as far as the row can tell.
        }
        // The QPointer is null here if the model was destroyed while the lookup ran.
        if (!self)
            co_return;
        self->m_looking.remove(entry);
        self->m_records.insert(entry, found);
        self->repaint(entry);
    };
    QCoro::Task<void> task = run(self, std::move(lookups), entry);
    Q_UNUSED(task);
}

void SetupListModel::repaint(const SetupListEntry& entry)
{
    // The entry may have been filtered out of the shown rows by now; rowOf gives -1 and nothing
    // repaints.
    const int row = rowOf(entry);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

void SetupListModel::iconArrived(const QUrl& url)
{
    // Checks every row, because several records can share one icon URL.
    for (qsizetype row = 0; row < m_entries.size(); ++row) {
        const auto found = m_records.constFind(m_entries.at(row));
        if (found != m_records.cend() && *found && found->value().iconURL == url)
            emit dataChanged(index(int(row)), index(int(row)));
    }
}

std::optional<QImage> SetupListModel::icon(const DirectoryRow::Content& content) const
{
    // Empty while the image is not available from the loader; the delegate passes that on to
    // DirectoryRow::paint.
    return m_icons->image(DirectoryRow::iconUrl(content));
}

int SetupListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant SetupListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    // Only painting starts a lookup.
    const SetupListEntry& entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // value() yields an empty lookup for entries not yet fetched, so the title and tooltip
        // fall back to the entry alone and no fetch is started.
        return DirectoryRow::title(m_contents(entry, m_records.value(entry)));
    case Qt::ToolTipRole:
        return plainText::forToolTip(m_contents(entry, m_records.value(entry)).detail);
    case installedRole:
        return m_installed.value(index.row());
    default:
        return {};
    }
}

// SetupListDelegate

QSize SetupListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Every row has the same size, as setUniformItemSizes expects: the directory row height plus
    // the 3-point margin paint() leaves above and below.
    return {style::points(300), DirectoryRow::rowHeight() + style::points(6)};
}

void SetupListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    // Text and icon are cleared so the style draws only the hover and selection background;
    // DirectoryRow draws the contents.
    panel.text.clear();
    panel.icon = {};
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, option.widget);

    QPalette palette = option.palette;
    // On selected rows the text colour becomes HighlightedText from the active or inactive group,
    // so it stays readable on the highlight in both window states.
    if (option.state & QStyle::State_Selected) {
        const QPalette::ColorGroup group
            = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        palette.setColor(QPalette::WindowText, option.palette.color(group, QPalette::HighlightedText));
    }
    const auto* rows = qobject_cast<const SetupListModel*>(index.model());
    // Any other model gets the background only.
    if (!rows) {
        painter->restore();
        return;
    }
    const DirectoryRow::Content content = rows->content(index.row());
    const bool installed = rows->isInstalled(index.row());
    const std::optional<QImage> image = rows->icon(content);
    const QRect row = option.rect.adjusted(style::points(inset), style::points(3), -style::points(inset),
                                           -style::points(3));
    const Pill& pill = Pill::installed();
    // Space for the pill is reserved only on installed rows, which leaves the title less room
    // there.
    const int trailing = installed ? pill.sizeHint().width() : 0;
    DirectoryRow::paint(*painter, row, content, trailing, image, palette);
    if (installed) {
        // Uses the same rect, content and trailing width as paint(), so the pill lands in the slot
        // the row left for it, centred vertically.
        const QRect place = DirectoryRow::layout(row, content, trailing).trailing;
        const QSize size = pill.sizeHint();
        pill.paint(*painter, QPoint(place.left(), place.center().y() - size.height() / 2 + 1), option.palette);
    }
    painter->restore();
}

// SetupListEditor

SetupListEditor::SetupListEditor(AppModel& model, const SavedSetup& setup, PackageDirectory& directory,
                                 const SetupRecords& records, Kinds kinds, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_setup(setup)
    , m_directory(directory)
    , m_records(records)
    , m_kinds(std::move(kinds))
{
    // "All" uses ScopePicker::all; each kind's id is its position in kindNames(), which is also
    // what SetupListEntry::kind is compared with in shownEntries.
    QList<std::pair<int, QString>> options{{ScopePicker::all, tr("All")}};
    const QStringList names = records.kindNames();
    for (qsizetype kind = 0; kind < names.size(); ++kind)
        options.append({int(kind), names.at(kind)});
    m_scopePicker = new ScopePicker(m_kinds.scopeLabel, options, ScopePicker::all);
    m_filterBar = new FilterBar(QStringLiteral("Search"), m_scopePicker, this);
    connect(m_filterBar, &FilterBar::filterChanged, this, &SetupListEditor::refreshList);
    connect(m_scopePicker, &ScopePicker::chosenChanged, this, [this](int id) {
        // "All" becomes no kind at all, which shownEntries treats as matching every kind.
        m_scope = id == ScopePicker::all ? std::nullopt : std::optional(id);
        refreshList();
    });

    m_errorStrip = new ErrorStrip(QString(), this);
    m_errorStrip->hide();

    // The list, with the search's no-results state over it.
    SetupListEditor* self = this;
    // The model asks the editor for lookups and row content through these callbacks; it is
    // parented to the editor.
    m_rows = new SetupListModel(
        [self, target = &directory](SetupListEntry entry) -> QCoro::Task<std::optional<DirectoryEntry>> {
            return self->lookUp(*target, std::move(entry));
        },
        [self](const SetupListEntry& entry, const std::optional<DirectoryEntry>& record) {
            return self->content(entry, record);
        },
        this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("setupList"));
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new SetupListDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click on empty space shows nothing; the menu deletes itself when it closes.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_list->indexAt(at);
        if (!index.isValid())
            return;
        QMenu* menu = contextMenu(menuTargets(index), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    // The selection is kept as entries, not row numbers, so refreshList can restore it after a
    // model reset.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SetupListEditor::rememberSelection);
    // WidgetShortcut: Delete removes the selection only while the list itself has focus.
    auto* remove = new QShortcut(QKeySequence::Delete, m_list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] { removeEntries(selection()); });

    m_listPage = new QWidget;
    // A grid, so the no-results view can later be placed in the same cell and cover the list.
    auto* over = new QGridLayout(m_listPage);
    over->setContentsMargins(0, 0, 0, 0);
    over->addWidget(m_list, 0, 0);

    m_empty = new EmptyStateView(m_kinds.emptyTitle, m_kinds.emptySymbol, m_kinds.emptyDescription);
    m_empty->setObjectName(QStringLiteral("setupListEmpty"));
    m_empty->addAction(m_kinds.addTitle, [this] { openAddSheet(); });

    auto* pages = new QWidget(this);
    m_pages = new QStackedLayout(pages);
    m_pages->addWidget(m_listPage);
    m_pages->addWidget(m_empty);

    m_bar = new ListBar(model, m_kinds.noun, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_filterBar);
    layout->addWidget(m_errorStrip);
    layout->addWidget(pages, 1);
    layout->addWidget(m_bar);

    // Setup changes reload the stored setup; developer-state changes recompute the installed
    // flags.
    connect(&model, &AppModel::setupsChanged, this, &SetupListEditor::follow);
    connect(&model, &AppModel::developerStateChanged, this, &SetupListEditor::follow);
}

SetupListEditor::~SetupListEditor()
{
    // The sheet is the editor's and goes with it, later: this may run while
    // one of its own handlers does.
    if (m_sheet) {
        m_sheet->hide();
        m_sheet->deleteLater();
    }
}

// The constructor fills no rows; they appear after start() or the first model signal.
void SetupListEditor::start()
{
    follow();
}

void SetupListEditor::follow()
{
    // m_model is a QPointer and is null once the AppModel is gone; the rows then stay as they are.
    if (!m_model)
        return;
    // The stored setup, never a copy; a deleted one stays as last seen.
    if (const SavedSetup* stored = findSetup(*m_model, m_setup.id))
        m_setup = *stored;
    refreshList();
}

void SetupListEditor::refreshList()
{
    const QList<SetupListEntry> all = m_records.entries(m_setup);
    const QList<SetupListEntry> shown = shownEntries(all, m_scope, filter());
    QList<bool> installed;
    installed.reserve(shown.size());
    const DeveloperState mac = m_model ? m_model->developerState() : DeveloperState();
    for (const SetupListEntry& entry : shown)
        installed.append(m_records.isInstalled(mac, entry));

    // Copied before setRows, because a reset clears the view's selection and the flag keeps
    // rememberSelection from overwriting m_selection with that empty result.
    const QSet<SetupListEntry> selected = m_selection;
    m_restoringSelection = true;
    // Compared before setRows, because afterwards the two lists always match.
    const bool reset = shown != m_rows->entries();
    m_rows->setRows(shown, installed);
    // Selected entries that are now hidden are dropped: with {a, b} selected and a filter that
    // hides b, only a stays selected and remembered.
    if (reset) {
        QItemSelection restored;
        QSet<SetupListEntry> kept;
        for (qsizetype row = 0; row < shown.size(); ++row) {
            if (!selected.contains(shown.at(row)))
                continue;
            kept.insert(shown.at(row));
            const QModelIndex index = m_rows->index(int(row));
            restored.select(index, index);
        }
        m_list->selectionModel()->select(restored, QItemSelectionModel::ClearAndSelect);
        m_selection = kept;
    }
    m_restoringSelection = false;

    // The empty-state page is shown only when the setup has no entries at all; when the filter
    // hides every entry, the list page stays up with the no-results view over it.
    m_pages->setCurrentWidget(all.isEmpty() ? static_cast<QWidget*>(m_empty) : m_listPage);
    const bool nothingShown = shown.isEmpty() && !all.isEmpty();
    const QString text = filter();
    // The no-results view carries the filter text it was built with, so it is replaced whenever
    // the text changes and removed once something shows again.
    if (m_noResults && (!nothingShown || m_noResults->property("filter").toString() != text)) {
        m_noResults->hide();
        m_noResults->deleteLater();
        m_noResults = nullptr;
    }
    if (nothingShown && !m_noResults) {
        m_noResults = EmptyStateView::search(text, m_listPage);
        m_noResults->setObjectName(QStringLiteral("setupListNoResults"));
        m_noResults->setProperty("filter", text);
        // Cell (0, 0), the list's own cell, so it covers the list.
        static_cast<QGridLayout*>(m_listPage->layout())->addWidget(m_noResults, 0, 0);
        m_noResults->show();
    }
    // The bar counts every entry in the setup, not just those the filter lets through.
    m_bar->setCount(int(all.size()));
}

QList<SetupListEntry> SetupListEditor::shownEntries(const QList<SetupListEntry>& entries, std::optional<int> kind,
                                                    const QString& filter)
{
    QList<SetupListEntry> shown;
    for (const SetupListEntry& entry : entries) {
        if (kind && entry.kind != *kind)
            continue;
        if (!filter.isEmpty() && !entry.name.contains(filter, Qt::CaseInsensitive))
            continue;
        shown.append(entry);
    }
    return shown;
}

void SetupListEditor::setScope(std::optional<int> kind)
{
    // Goes through the picker, whose chosenChanged sets m_scope and refreshes; choosing the
    // current scope does nothing.
    m_scopePicker->choose(kind.value_or(ScopePicker::all));
}

QString SetupListEditor::filter() const
{
    return m_filterBar->filter();
}

void SetupListEditor::setFilter(const QString& text)
{
    m_filterBar->setFilter(text);
}

void SetupListEditor::setError(const std::optional<QString>& error)
{
    // Any value shows the strip, even an empty string; only nullopt hides it.
    m_error = error;
    m_errorStrip->setMessage(error.value_or(QString()));
    m_errorStrip->setVisible(error.has_value());
}

QSet<SetupListEntry> SetupListEditor::selection() const
{
    return m_selection;
}

void SetupListEditor::select(const QSet<SetupListEntry>& entries)
{
    // Entries not shown are skipped. The resulting selectionChanged rewrites m_selection from the
    // view, so it ends up holding only shown entries.
    QItemSelection chosen;
    for (const SetupListEntry& entry : entries) {
        const int row = m_rows->rowOf(entry);
        if (row < 0)
            continue;
        const QModelIndex index = m_rows->index(row);
        chosen.select(index, index);
    }
    m_list->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
}

void SetupListEditor::rememberSelection()
{
    // Ignored while refreshList restores the selection after a reset.
    if (m_restoringSelection)
        return;
    m_selection.clear();
    // Rebuilt from the view's selected rows, mapped back to entries.
    for (const QModelIndex& index : m_list->selectionModel()->selectedIndexes())
        m_selection.insert(m_rows->entries().at(index.row()));
}

void SetupListEditor::removeEntries(const QSet<SetupListEntry>& targets)
{
    if (m_model) {
        m_model->updateSetup(m_setup.id,
                             [this, &targets](SavedSetup& setup) { m_records.remove(setup, targets); });
    }
    // The rows are left to follow(); the selection drops the removed entries right away.
    m_selection.subtract(targets);
    // The stored setup may be gone: the rows stay, the selection shrinks.
    select(m_selection);
}

QSet<SetupListEntry> SetupListEditor::menuTargets(const QModelIndex& row) const
{
    // Invalid or out-of-range rows give an empty set.
    if (!row.isValid() || row.row() >= m_rows->entries().size())
        return {};
    const SetupListEntry clicked = m_rows->entries().at(row.row());
    // A right-click on a selected row acts on the whole selection; on any other row it acts on
    // that row alone and leaves the selection as it is.
    if (m_selection.contains(clicked))
        return m_selection;
    return {clicked};
}

QMenu* SetupListEditor::contextMenu(const QSet<SetupListEntry>& targets, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("setupListMenu"));
    // Plural text with a count when more than one entry is targeted.
    const QString text = targets.size() == 1 ? tr("Remove from Setup") : tr("Remove %n from Setup", nullptr, int(targets.size()));
    QAction* remove = menu->addAction(text);
    remove->setObjectName(QStringLiteral("removeFromSetup"));
    QPointer<SetupListEditor> self(this);
    // The targets are copied into the handler, and the QPointer check keeps it from acting on an
    // editor that is already gone.
    connect(remove, &QAction::triggered, this, [self, targets] {
        if (self)
            self->removeEntries(targets);
    });
    return menu;
}

bool SetupListEditor::showsEmptyState() const
{
    return m_pages->currentWidget() == m_empty;
}

void SetupListEditor::openAddSheet()
{
    // Only one add sheet at a time; a second request brings the open one to the front.
    if (m_sheet) {
        m_sheet->raise();
        return;
    }
    // Over the window (or the dialog open on it), not the editor.
    AddSheet* sheet = makeAddSheet(dialogStack::sheetParent(this));
    m_sheet = sheet;
    // The sheet deletes itself once it finishes, whichever way it closes.
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->open();
}

void SetupListEditor::showEvent(QShowEvent* event)
{
    // Spontaneous shows come from the window system; only shows made by the app start a refresh.
    QWidget::showEvent(event);
    // This Mac's tools may have changed while the editor was away.
    if (!event->spontaneous() && m_model)
        startDeveloperStateRefresh(*m_model);
}

// RegistryAddSheet

namespace {

// Unlike the editor's picker, this one has no "All" option and starts on kind 0, so the sheet
// always adds to one kind.
ScopePicker* kindPicker(const QString& label, const QStringList& names)
{
    QList<std::pair<int, QString>> options;
    for (qsizetype kind = 0; kind < names.size(); ++kind)
        options.append({int(kind), names.at(kind)});
    return new ScopePicker(label, options, 0);
}

} // namespace

RegistryAddSheet::RegistryAddSheet(AppModel& model, const QUuid& setupId, PackageDirectory& directory,
                                   const SetupRecords& records, const QString& title, const QString& scopeLabel,
                                   QWidget* parent)
    : AddSheet(title, QString(), kindPicker(scopeLabel, records.kindNames()), parent)
    , m_model(&model)
    , m_setupId(setupId)
    , m_directory(directory)
    , m_records(records)
{
    // Takes scope() to be the ScopePicker built by kindPicker for the base class.
    m_picker = static_cast<ScopePicker*>(scope());
    // A new kind changes the prompt, re-flags the rows already added for that kind, and searches
    // again.
    connect(m_picker, &ScopePicker::chosenChanged, this, [this](int kind) {
        m_kind = kind;
        searchField()->setPlaceholderText(prompt(kind));
        markAdded();
        searchAgain();
    });
    // Rows are rebuilt at once for the new text, while the directory search waits for the pause.
    connect(this, &AddSheet::queryChanged, this, [this] {
        rebuildRows();
        searchAgain();
    });
    // Rows keep their added marks in step with the stored setup.
    connect(&model, &AppModel::setupsChanged, this, &RegistryAddSheet::markAdded);
}

void RegistryAddSheet::start()
{
    searchField()->setPlaceholderText(prompt(m_kind));
    searchAgain();
}

void RegistryAddSheet::setKind(int kind)
{
    m_picker->choose(kind);
}

QString RegistryAddSheet::searchKey() const
{
    // The kind's stored value and the query joined by '|', which identifies the search passed to
    // m_search.restart; value() gives an empty string for an unknown kind.
    return m_records.storedValues().value(m_kind) + u'|' + query();
}

QSet<QString> RegistryAddSheet::addedNames() const
{
    // Empty when the model or the stored setup is gone, so no row is marked as added.
    if (!m_model)
        return {};
    const SavedSetup* stored = findSetup(*m_model, m_setupId);
    if (!stored)
        return {};
    const QStringList list = m_records.names(*stored, m_kind);
    return QSet<QString>(list.cbegin(), list.cend());
}

void RegistryAddSheet::add(const QString& name)
{
    // Names that do not validate for the current kind are dropped without a message, as they are
    // when the model is gone.
    const std::optional<SetupListEntry> added = m_records.validated(m_kind, name);
    if (!added || !m_model)
        return;
    m_model->updateSetup(m_setupId, [this, &added](SavedSetup& setup) { m_records.add(setup, *added); });
}

AddRow* RegistryAddSheet::row(const QString& id) const
{
    // Linear search by entry id; null when no row has it.
    for (AddRow* row : m_addRows) {
        if (row->entry().id == id)
            return row;
    }
    return nullptr;
}

void RegistryAddSheet::searchAgain()
{
    QPointer<RegistryAddSheet> self(this);
    PackageDirectory* directory = &m_directory;
    // Text and kind are copied now, so the run searches what was asked even if the sheet changes
    // during the pause.
    const QString text = query();
    const int kind = m_kind;
    ViewTask::Work work = [self, directory, text, kind](ViewTask::Run run) -> QCoro::Task<void> {
        // Typing on within the pause replaces this run before it asks.
        co_await platform::continuousSleep(std::chrono::milliseconds(300), run.token());
        if (!self || !run.live())
            co_return;
        // The spinner comes on only after the pause has passed without a newer run.
        self->setSearching(true);
        std::optional<QList<DirectoryEntry>> found;
        std::exception_ptr failure;
        try {
            found = co_await self->search(*directory, text, kind);
        } catch (...) {
            failure = std::current_exception();
        }
        // A newer search owns the sheet's state now, its spinner included.
        if (!self || !run.live())
            co_return;
        // A failed search keeps the previous results and rows and shows the error instead.
        if (found) {
            self->m_results = std::move(*found);
            self->setError(std::nullopt);
            self->rebuildRows();
        } else {
            self->setError(userMessage(failure));
        }
        self->setSearching(false);
    };
    m_search.restart(searchKey(), std::move(work));
}

void RegistryAddSheet::rebuildRows()
{
    // The typed entry comes first unless the results already hold its id, then the results in
    // their order; each row is marked by whether the current kind already has that id.
    const QSet<QString> added = addedNames();
    QList<DirectoryEntry> entries;
    if (const std::optional<DirectoryEntry> typed = typedEntry()) {
        const bool listed = std::any_of(m_results.cbegin(), m_results.cend(),
                                        [&typed](const DirectoryEntry& entry) { return entry.id == typed->id; });
        if (!listed)
            entries.append(*typed);
    }
    entries.append(m_results);

    QList<AddRow*> rows;
    QList<QWidget*> widgets;
    for (const DirectoryEntry& entry : std::as_const(entries)) {
        auto* row = new AddRow(entry, symbol(), added.contains(entry.id));
        const QString id = entry.id;
        QPointer<RegistryAddSheet> self(this);
        // The id is copied per row, and the QPointer check keeps a late click from reaching a
        // destroyed sheet.
        connect(row, &AddRow::addRequested, this, [self, id] {
            if (self)
                self->add(id);
        });
        rows.append(row);
        widgets.append(row);
    }
    m_addRows = rows;
    setRows(widgets);
}

void RegistryAddSheet::markAdded()
{
    // Updates the existing rows' marks in place, without rebuilding them.
    const QSet<QString> added = addedNames();
    for (AddRow* row : std::as_const(m_addRows))
        row->setAdded(added.contains(row->entry().id));
}

} // namespace tolva
