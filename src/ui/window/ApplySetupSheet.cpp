/*
 * Previews, in a window-modal dialog, what applying a saved setup would do. follow() asks the
 * model for a plan, then turns the plan and the setup into titled groups of rows with groups() and
 * into a footer sentence with notes(). Lines flattens the groups into title lines and row lines,
 * and Delegate paints them as rounded cards, loading item icons as rows are drawn. Listed model
 * signals call follow() again; the list resets only when the groups differ. Apply closes the sheet
 * and starts a run for the setup's id; the button is enabled only when the plan has steps and no
 * install is running.
 */
#include "ui/window/ApplySetupSheet.h"

#include "catalog/LocaleFormat.h"
#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/items/ItemIcon.h"
#include "ui/items/ItemRow.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <stop_token>

namespace tolva {
namespace {

using Kind = InstallStep::Action::Kind;

// These kinds carry an item, so callers dereference action.item() only after this check.
bool concernsItem(Kind kind)
{
    return kind == Kind::install || kind == Kind::update || kind == Kind::replace || kind == Kind::remove
        || kind == Kind::hold;
}

bool concernsDeveloperTools(Kind kind)
{
    return kind == Kind::service || kind == Kind::editorExtension || kind == Kind::globalPackage;
}

// An absent list and an empty list both count as none.
template <typename T>
bool hasAny(const std::optional<QList<T>>& list)
{
    return list && !list->isEmpty();
}

QList<Item> installItems(const InstallPlan& plan)
{
    QList<Item> items;
    for (const InstallStep& step : plan.steps) {
        // Install steps carry an item, so this dereference relies on that.
        if (step.action.kind() == Kind::install)
            items.append(*step.action.item());
    }
    return items;
}

ApplySetupSheet::Row note(const QString& text, const QStringList& names = {})
{
    // Builds a note row: no value, no entry and isNote set, so it paints in secondary colour
    // without an icon. The names are kept both as one joined sentence and as a list for the
    // tooltip.
    return ApplySetupSheet::Row{text, {}, std::nullopt, true, LocaleFormat::andList(names), names};
}

} // namespace

QString ApplySetupSheet::badge(const InstallStep::Action& action)
{
    // The text depends only on the action kind and, for an install, on the item kind; groups()
    // relies on this to cache it by that pair. Any other kind gives an empty badge.
    switch (action.kind()) {
    case Kind::install:
        return tr("Install %1").arg(ItemRow::kindLabel(*action.item()).toLower());
    case Kind::update:
    case Kind::replace:
        return tr("Update");
    case Kind::remove:
        return tr("Remove");
    case Kind::hold:
        return tr("Hold at its version");
    default:
        return {};
    }
}

QList<ApplySetupSheet::Group> ApplySetupSheet::groups(const AppModel& model, const SavedSetup& setup,
                                                      const InstallPlan& plan)
{
    // Apps & Tools, Dotfiles and Mac Preferences are always added, with a note when empty;
    // Developer is added only when relevant.
    QList<Group> groups;

    // Apps & Tools: taps first, then every step on an item, then what is
    // skipped.
    Group packages{tr("Apps & Tools"), {}};
    bool hasPackageSteps = false;
    for (const InstallStep& step : plan.steps) {
        // Taps are collected in a first pass so they list ahead of every item step, wherever they
        // sit in the plan.
        if (const auto* tap = std::get_if<InstallStep::Action::Tap>(&step.action.value))
            packages.rows.append(Row{tr("Add tap %1").arg(tap->name), tr("Tap"), std::nullopt, false, {}});
    }
    // A few badges serve thousands of rows: each is made once.
    QHash<std::pair<int, int>, QString> badges;
    packages.rows.reserve(plan.steps.size());
    for (const InstallStep& step : plan.steps) {
        if (!concernsItem(step.action.kind()))
            continue;
        hasPackageSteps = true;
        const Item& item = *step.action.item();
        // The key is (action kind, item kind), matching what badge() reads; update and replace get
        // separate keys but produce the same text.
        const std::pair key(int(step.action.kind()), int(item.kind()));
        auto known = badges.constFind(key);
        if (known == badges.cend())
            known = badges.insert(key, badge(step.action));
        CatalogEntry entry = model.displayEntry(item);
        QString title = entry.title;
        // The title is copied out before the entry is moved into the row.
        packages.rows.append(Row{std::move(title), *known, std::move(entry), false, {}});
    }
    // Example: an empty setup gives "None in this setup"; three items that are all installed give
    // "3 already installed, skipped", with their titles in the tooltip.
    if (!plan.alreadyInstalled.isEmpty() || !hasPackageSteps) {
        const int skipped = int(plan.alreadyInstalled.size());
        const QString text = setup.items.isEmpty() ? tr("None in this setup")
                                                   : tr("%n already installed, skipped", nullptr, skipped);
        QStringList titles;
        titles.reserve(plan.alreadyInstalled.size());
        for (const Item& item : plan.alreadyInstalled)
            titles.append(model.displayEntry(item).title);
        packages.rows.append(note(text, titles));
    }
    groups.append(packages);

    // Developer tools, when the setup has any or the plan touches them.
    Group developer{tr("Developer"), {}};
    for (const InstallStep& step : plan.steps) {
        if (concernsDeveloperTools(step.action.kind()))
            developer.rows.append(Row{model.stepTitle(step.action), {}, std::nullopt, false, {}});
    }
    // Shown when the plan has developer steps or the setup lists any extensions, services or
    // packages; with no steps it shows a single note.
    if (!developer.rows.isEmpty() || hasAny(setup.extensions) || hasAny(setup.services) || hasAny(setup.packages)) {
        if (developer.rows.isEmpty())
            developer.rows.append(note(tr("Everything is already set up")));
        groups.append(developer);
    }

    // The setup's own dotfiles and preferences, whatever their steps say.
    Group dotfiles{tr("Dotfiles"), {}};
    if (setup.dotfiles) {
        for (const Dotfile& file : setup.dotfiles->files) {
            const QString mode = file.mode == Dotfile::Mode::copy ? tr("Copy") : tr("Link");
            dotfiles.rows.append(Row{tr("~/%1").arg(file.destination.value()), mode, std::nullopt, false, {}});
        }
    }
    if (dotfiles.rows.isEmpty())
        dotfiles.rows.append(note(tr("None in this setup")));
    groups.append(dotfiles);

    Group preferences{tr("Mac Preferences"), {}};
    // value_or gives an empty list when there are no preferences, so the loop simply runs zero
    // times.
    for (const MacPreference& preference : setup.macPreferences.value_or(QList<MacPreference>{})) {
        const MacPreference::Preset* preset = MacPreference::Preset::find(preference.domain, preference.key);
        // A known preset shows its title; any other preference falls back to its raw key.
        preferences.rows.append(Row{preset ? preset->title : preference.key,
                                    MacPreference::displayText(preference.value, preference.domain, preference.key),
                                    std::nullopt, false, {}});
    }
    if (preferences.rows.isEmpty())
        preferences.rows.append(note(tr("None in this setup")));
    groups.append(preferences);
    return groups;
}

QString ApplySetupSheet::notes(const AppModel& model, const SavedSetup& setup, const InstallPlan& plan)
{
    const QList<Item> installs = installItems(plan);
    QStringList notes;
    // Without Homebrew, any install returns this one sentence on its own, dropping every other
    // note. With no installs, only the backup note can appear.
    if (!model.homebrew()) {
        if (!installs.isEmpty())
            return tr("Homebrew isn't installed, so apps and tools will be skipped.");
    } else {
        if (std::any_of(installs.cbegin(), installs.cend(), [](const Item& item) { return item.isMas(); }))
            notes.append(tr("App Store apps need you signed in to the App Store."));
        // Only what the loaded catalogue knows to ask for rights counts.
        const Catalog* catalog = model.catalogState().catalog();
        // While no catalogue is loaded, catalog is null and no item counts as asking for rights.
        const auto asksForRights = [catalog](const Item& item) {
            const CatalogEntry* entry = catalog ? catalog->entry(item) : nullptr;
            return entry && entry->needsAdmin;
        };
        if (std::any_of(installs.cbegin(), installs.cend(), asksForRights))
            notes.append(tr("Some installs ask for Touch ID or your password."));
    }
    const bool hasDotfiles = setup.dotfiles && !setup.dotfiles->files.isEmpty();
    if (hasDotfiles || hasAny(setup.macPreferences))
        notes.append(tr("Originals are backed up first."));
    // The sentences are joined with single spaces into one footer line.
    return notes.join(u' ');
}

namespace {

using style::points;

constexpr int sideInset = points(20); // the cards' distance from the list's edges
constexpr int rowInset = points(12);  // the rows' text inside a card
constexpr int rowPadding = points(7);
constexpr int iconSize = 20;
constexpr int iconGap = points(8);
constexpr int titleTop = points(10);
constexpr int titleBottom = points(6);
constexpr int groupGap = points(6);

QFont titleFont()
{
    return style::font(style::TextStyle::headline);
}

int rowHeight()
{
    // The taller of the icon and a body text line, plus rowPadding above and below.
    return std::max(points(iconSize), QFontMetrics(style::font(style::TextStyle::body)).height()) + 2 * rowPadding;
}

int titleHeight()
{
    // The title line's height: its font height plus the gaps above and below.
    return titleTop + QFontMetrics(titleFont()).height() + titleBottom;
}

} // namespace

// The groups flattened into lines: each group's title, then its rows. Icons
// of the rows' entries load when a row is first drawn and arrive as a
// change of the rows that show them.
class ApplySetupSheet::Lines : public QAbstractListModel {
public:
    struct Line {
        int group;
        int row; // -1: the group's title
    };

    explicit Lines(QObject* parent)
        : QAbstractListModel(parent)
    {
    }
    // In-flight loadIcon coroutines check this token after their await and return without touching
    // the model.
    ~Lines() override { m_stop.request_stop(); }

    // Line indices change on a reset, so the waiting rows are cleared. Loaded icons and the
    // loading set are kept: a load still running reports to whichever lines ask for that item
    // again.
    void setGroups(const QList<Group>& groups)
    {
        beginResetModel();
        m_groups = groups;
        m_lines.clear();
        m_rowsOfItem.clear();
        qsizetype count = 0;
        for (const Group& group : m_groups)
            count += 1 + group.rows.size();
        m_lines.reserve(count);
        for (int group = 0; group < m_groups.size(); ++group) {
            m_lines.append(Line{group, -1});
            const qsizetype rows = m_groups[group].rows.size();
            for (int row = 0; row < rows; ++row)
                m_lines.append(Line{group, row});
        }
        endResetModel();
    }

    // These accessors do not check bounds, so callers must pass indices that are in range.
    const Line& line(int index) const { return m_lines[index]; }
    const Group& group(int index) const { return m_groups[index]; }
    const Row* rowAt(int index) const
    {
        const Line& line = m_lines[index];
        return line.row < 0 ? nullptr : &m_groups[line.group].rows[line.row];
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat list: valid parents have no children.
        return parent.isValid() ? 0 : int(m_lines.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_lines.size())
            return {};
        const Line& line = m_lines[index.row()];
        const Row* row = rowAt(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return row ? row->label : m_groups[line.group].title;
        case valueRole:
            return row ? row->value : QString();
        case isTitleRole:
            return row == nullptr;
        case Qt::AccessibleTextRole:
            // With a value, screen readers hear "label, value"; title lines and rows without a
            // value use the display text.
            return !row || row->value.isEmpty() ? data(index, Qt::DisplayRole)
                                                : QVariant(row->label + QStringLiteral(", ") + row->value);
        case Qt::ToolTipRole:
            // The names list takes precedence over the help text when both are present.
            if (row && !row->helpNames.isEmpty())
                return plainText::listForToolTip({}, row->helpNames);
            if (row && !row->help.isEmpty())
                return plainText::forToolTip(row->help);
            return {};
        default:
            return {};
        }
    }

    // The icon of the entry of the row at `line` as far as it is loaded;
    // asking starts its load, and the row hears when it arrives.
    std::optional<IconStore::Icon> iconFor(int line, const CatalogEntry& entry) const
    {
        // Lookup order is the in-memory result, then the on-disk cache, then "formula, so no
        // icon", and only after that a fresh load.
        const auto known = m_icons.constFind(entry.item);
        if (known != m_icons.cend())
            return *known;
        if (std::optional<IconStore::Icon> cached = IconStore::cachedIcon(entry, ItemIcon::pixelSize(iconSize))) {
            m_icons.insert(entry.item, cached);
            return cached;
        }
        if (entry.item.isFormula()) { // formulae have no icons
            m_icons.insert(entry.item, std::nullopt);
            return std::nullopt;
        }
        // Several lines can show the same item, and each is queued once to hear when its icon
        // arrives.
        QList<int>& waiting = m_rowsOfItem[entry.item];
        if (!waiting.contains(line))
            waiting.append(line);
        // Only one load runs per item, however many lines ask for it.
        if (!m_loading.contains(entry.item)) {
            m_loading.insert(entry.item);
            // iconFor is const because the delegate calls it while painting, which is why the memo
            // fields are mutable and this cast is needed. The task is not kept; the coroutine's
            // own checks on self and stop decide whether its result is used.
            QCoro::Task<void> load = loadIcon(QPointer<Lines>(const_cast<Lines*>(this)), entry, m_stop.get_token());
            Q_UNUSED(load);
        }
        return std::nullopt;
    }

private:
    static QCoro::Task<void> loadIcon(QPointer<Lines> self, CatalogEntry entry, std::stop_token stop)
    {
        const std::optional<IconStore::Icon> icon = co_await ItemIcon::load(entry, iconSize);
        // self is null once the model is destroyed, and stop is requested from the destructor.
        if (!self || stop.stop_requested())
            co_return;
        self->m_loading.remove(entry.item);
        // A failed load stores nullopt too, so that item is not loaded again.
        self->m_icons.insert(entry.item, icon);
        // take() empties the waiting list, and each waiting line gets one DecorationRole change so
        // the view repaints it.
        for (const int line : self->m_rowsOfItem.take(entry.item))
            emit self->dataChanged(self->index(line), self->index(line), {Qt::DecorationRole});
    }

    QList<Group> m_groups;
    QList<Line> m_lines;
    mutable QHash<Item, QList<int>> m_rowsOfItem; // rows waiting for an icon
    mutable QHash<Item, std::optional<IconStore::Icon>> m_icons;
    mutable QSet<Item> m_loading;
    std::stop_source m_stop;
};

// Paints a group's title over its card, and each row as its slice of the
// card: the icon, the label and the value at the trailing edge, with a
// divider between rows.
class ApplySetupSheet::Delegate : public QStyledItemDelegate {
public:
    Delegate(const Lines& lines, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_lines(lines)
        , m_rowHeight(rowHeight())
        , m_titleHeight(titleHeight())
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Lines::Line& line = m_lines.line(index.row());
        // A group with 3 rows gives heights of titleHeight, rowHeight, rowHeight, and rowHeight +
        // groupGap.
        int height = line.row < 0 ? m_titleHeight : m_rowHeight;
        // Space under the last row of a group.
        if (line.row >= 0 && line.row == m_lines.group(line.group).rows.size() - 1)
            height += groupGap;
        // The width is at least 1 so the hint is never empty before the view has a width.
        return {std::max(1, option.rect.width()), height};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Lines::Line& line = m_lines.line(index.row());
        const QPalette& palette = option.palette;
        painter->save();
        const QRect rect = option.rect;
        if (line.row < 0) {
            painter->setFont(titleFont());
            painter->setPen(style::color(style::SystemColor::secondary, palette));
            const QRect text(rect.left() + sideInset + points(4), rect.top() + titleTop,
                             rect.width() - 2 * sideInset - points(4), rect.height() - titleTop - titleBottom);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              painter->fontMetrics().elidedText(m_lines.group(line.group).title, Qt::ElideRight,
                                                                text.width()));
            painter->restore();
            return;
        }

        // This row's slice of the group's rounded card.
        const Group& group = m_lines.group(line.group);
        const int rows = int(group.rows.size());
        // The slice is exactly rowHeight tall, leaving the groupGap below a group's last row
        // unpainted.
        const QRect slice(rect.left() + sideInset, rect.top(), rect.width() - 2 * sideInset, m_rowHeight);
        // The whole group's card, placed relative to this row: row 2 of 3 puts its top 2 ×
        // rowHeight above the slice, and the clip below draws only its bottom third, with the
        // rounded corners. The 0.5 offsets and the −1 sizes put the 1-pixel outline on pixel
        // centres.
        const QRectF card(slice.left() + 0.5, slice.top() - line.row * m_rowHeight + 0.5, slice.width() - 1,
                          rows * m_rowHeight - 1);
        QPainterPath shape;
        shape.addRoundedRect(card, points(8), points(8));
        painter->setClipRect(slice);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(shape, style::fill(4, palette));
        painter->setPen(QPen(style::color(style::SystemColor::separator, palette), 1));
        painter->drawPath(shape);
        painter->setRenderHint(QPainter::Antialiasing, false);
        // Each row after the first draws a divider on its top edge, inset from both sides of the
        // card.
        if (line.row > 0) {
            painter->fillRect(QRect(slice.left() + rowInset, slice.top(), slice.width() - 2 * rowInset, 1),
                              style::color(style::SystemColor::separator, palette));
        }

        const Row& row = group.rows[line.row];
        int left = slice.left() + rowInset;
        int right = slice.right() + 1 - rowInset;
        // Only rows with a catalogue entry, the item steps, get an icon; the label shifts right
        // past it.
        if (row.entry) {
            const QRect square(left, slice.top() + (m_rowHeight - points(iconSize)) / 2, points(iconSize),
                               points(iconSize));
            ItemIcon::paint(*painter, square, row.entry->item, m_lines.iconFor(index.row(), *row.entry), palette);
            left = square.right() + 1 + iconGap;
        }
        painter->setFont(style::font(style::TextStyle::body));
        const QFontMetrics metrics = painter->fontMetrics();
        if (!row.value.isEmpty()) {
            const QString value = plainText::forLine(row.value);
            // The value takes at most half of the remaining width, and the +1 keeps text that just
            // fits from being elided. Example: with 300 available and a 200-wide value, it gets
            // 150 and is elided.
            const int width = std::min(metrics.horizontalAdvance(value) + 1, (right - left) / 2);
            painter->setPen(style::color(style::SystemColor::secondary, palette));
            const QRect valueRect(right - width, slice.top(), width, m_rowHeight);
            painter->drawText(valueRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                              metrics.elidedText(value, Qt::ElideRight, width));
            // The label ends iconGap before the value.
            right = valueRect.left() - iconGap;
        }
        painter->setPen(style::color(row.isNote ? style::SystemColor::secondary : style::SystemColor::primary,
                                     palette));
        // The clamp stops a very narrow row from giving the label a negative width.
        const QRect label(left, slice.top(), std::max(0, right - left), m_rowHeight);
        painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(plainText::forLine(row.label), Qt::ElideRight, label.width()));
        painter->restore();
    }

private:
    // The delegate holds the lines by reference and does not own them.
    const Lines& m_lines;
    // Both heights are measured once, when the delegate is built.
    int m_rowHeight;
    int m_titleHeight;
};

ApplySetupSheet::ApplySetupSheet(AppModel& model, SavedSetup setup, QWidget* parent)
    : QDialog(parent)
    , m_model(&model)
    , m_setup(std::move(setup))
    , m_title(plainText::label(QString(), this))
    , m_lines(new Lines(this))
    , m_list(new QListView(this))
    , m_notes(plainText::label(QString(), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_apply(new QPushButton(tr("Apply Setup"), this))
{
    setObjectName(QStringLiteral("applySetupSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);

    // The header
    m_title->setObjectName(QStringLiteral("applySetupTitle"));
    m_title->setFont(style::font(style::TextStyle::title2, QFont::Bold));
    m_title->setWordWrap(true);
    QLabel* subtitle = plainText::label(
        tr("Runs top to bottom. You can stop after any step and retry what didn't finish."), this);
    subtitle->setObjectName(QStringLiteral("applySetupSubtitle"));
    subtitle->setWordWrap(true);
    style::setTextColor(*subtitle, style::SystemColor::secondary);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(style::points(24), style::points(24), style::points(24), 0);
    header->setSpacing(style::points(4));
    header->addWidget(m_title);
    header->addWidget(subtitle);

    // The grouped form: one list, painted.
    m_list->setObjectName(QStringLiteral("applySetupList"));
    m_list->setModel(m_lines);
    m_list->setItemDelegate(new Delegate(*m_lines, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lays out a few hundred lines at a time, so a long plan shows at once.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(200);
    // Both backgrounds stay unfilled, so the dialog shows behind the cards.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);

    // The footer
    m_notes->setObjectName(QStringLiteral("applySetupNotes"));
    m_notes->setFont(style::font(style::TextStyle::callout));
    m_notes->setWordWrap(true);
    style::setTextColor(*m_notes, style::SystemColor::secondary);
    m_cancel->setObjectName(QStringLiteral("applySetupCancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_apply->setObjectName(QStringLiteral("applySetupApply"));
    m_apply->setDefault(true);
    style::makeProminent(*m_apply);
    connect(m_apply, &QPushButton::clicked, this, &ApplySetupSheet::apply);
    auto* footer = new QHBoxLayout;
    const int inset = style::points(20);
    footer->setContentsMargins(inset, inset, inset, inset);
    footer->setSpacing(style::points(12));
    footer->addWidget(m_notes, 1);
    footer->addWidget(m_cancel, 0, Qt::AlignVCenter);
    footer->addWidget(m_apply, 0, Qt::AlignVCenter);
    style::makeLarge(*m_cancel);
    style::makeLarge(*m_apply);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addSpacing(style::points(8));
    layout->addWidget(m_list, 1);
    layout->addLayout(footer);

    // What the plan reads; a change plans again. The developer tools of
    // this Mac count only for a setup that lists some. A run starting or
    // ending changes only whether "Apply Setup" can be pressed.
    for (const auto changed :
         {&AppModel::installedChanged, &AppModel::updatesChanged, &AppModel::heldItemsChanged,
          &AppModel::catalogStateChanged, &AppModel::homebrewChanged, &AppModel::appStoreEntriesChanged,
          &AppModel::tapsChanged}) {
        // Each of these signals makes the sheet plan again and refresh its lines and notes.
        connect(&model, changed, this, &ApplySetupSheet::follow);
    }
    connect(&model, &AppModel::developerStateChanged, this, [this] {
        // Changes in developer state matter only when the setup lists any developer tools.
        if (m_setup.extensions || m_setup.services || m_setup.packages)
            follow();
    });
    // Only the Apply button's enabled state depends on whether an install is running.
    connect(&model, &AppModel::isInstallingChanged, this, &ApplySetupSheet::followInstalling);
    follow();
}

void ApplySetupSheet::setSetup(SavedSetup setup)
{
    // An equal setup skips the replan.
    if (setup == m_setup)
        return;
    m_setup = std::move(setup);
    follow();
}

void ApplySetupSheet::apply()
{
    // The enabled check makes a direct call do nothing while there are no steps or an install is
    // running.
    if (!m_model || !m_apply->isEnabled())
        return;
    // The model and the id are taken before accept(), so the call after it does not read the
    // sheet's members.
    AppModel& model = *m_model;
    const QUuid id = m_setup.id;
    accept();
    // The run plans again for itself, once it has read this Mac afresh.
    startRun(model, AppModel::RunKind::setup(id));
}

void ApplySetupSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QPointer<AppModel> model = m_model;
    // Every show refreshes this Mac's developer state; the resulting signal replans through the
    // filtered connection.
    m_developerState.start(QStringLiteral("developer state"), [model](ViewTask::Run) -> QCoro::Task<void> {
        if (model)
            co_await model->refreshDeveloperState();
    });
}

void ApplySetupSheet::follow()
{
    if (!m_model)
        return;
    const AppModel& model = *m_model;
    m_title->setText(tr("Apply %1?").arg(plainText::forLine(m_setup.name)));
    setWindowTitle(tr("Apply %1?").arg(plainText::withoutControls(m_setup.name)));
    m_plan = model.planForSetup(m_setup);
    QList<Group> shown = groups(model, m_setup, m_plan);
    // The lines reset on the first fill or when the groups differ; an unrelated signal that yields
    // the same groups leaves the list as it is.
    if (m_lines->rowCount() == 0 || shown != m_groups) {
        m_groups = std::move(shown);
        m_lines->setGroups(m_groups);
    }
    m_notes->setText(notes(model, m_setup, m_plan));
    followInstalling();
}

void ApplySetupSheet::followInstalling()
{
    // Enabled only while the model exists, the plan has at least one step, and no install is
    // running.
    m_apply->setEnabled(m_model && !m_plan.steps.isEmpty() && !m_model->isInstalling());
}

} // namespace tolva
