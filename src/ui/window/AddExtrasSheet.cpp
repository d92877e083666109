/*
 * Runs a window-modal dialog of checkable rows, one for each extra item, backed by a set of chosen
 * items. m_chosen is the single source of truth: follow() copies it into the checkboxes, the
 * toggle button's text and the Add button, with the list's signals blocked. A user's click goes
 * through itemChanged to setChosen, which calls follow() again. On the first show every item is
 * chosen and icons load asynchronously, replacing the placeholders row by row. Add appends the
 * chosen items to the setup through the model and saves.
 */
#include "ui/window/AddExtrasSheet.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/items/ItemIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolva {
namespace {

// The item's icon, or its kind's placeholder, as a list row shows it.
QIcon rowIcon(const Item& item, const std::optional<IconStore::Icon>& icon, const QPalette& palette, qreal ratio)
{
    const int size = AddExtrasSheet::iconSize;
    // The pixmap is sized in device pixels and tagged with the ratio, so at ratio 2 it holds 40×40
    // pixels but lays out as 20×20.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A transparent fill keeps any area the icon does not cover see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    ItemIcon::paint(painter, QRect(0, 0, size, size), item, icon, palette);
    // Painting is finished before the pixmap is handed to QIcon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

AddExtrasSheet::AddExtrasSheet(AppModel& model, SavedSetup setup, QList<Item> extras, QWidget* parent)
    : QDialog(parent)
    , m_model(&model)
    , m_setup(std::move(setup))
    , m_extras(std::move(extras))
    , m_add(new QPushButton(this))
    , m_list(new QListWidget(this))
    , m_selectToggle(new QPushButton(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("addExtrasSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    setWindowTitle(tr("Add to %1").arg(plainText::withoutControls(m_setup.name)));

    // The header
    QLabel* heading = plainText::label(tr("Add to %1").arg(plainText::forLine(m_setup.name)), this);
    heading->setObjectName(QStringLiteral("addExtrasTitle"));
    heading->setFont(style::font(style::TextStyle::title2, QFont::Bold));
    heading->setWordWrap(true);
    QLabel* subtitle = plainText::label(tr("Installed on this Mac but not in this setup."), this);
    subtitle->setObjectName(QStringLiteral("addExtrasSubtitle"));
    style::setTextColor(*subtitle, style::SystemColor::secondary);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(style::points(24), style::points(24), style::points(24), style::points(12));
    header->setSpacing(style::points(4));
    header->addWidget(heading);
    header->addWidget(subtitle);

    // One switch per item, in the order given
    m_list->setObjectName(QStringLiteral("addExtrasList"));
    m_list->setIconSize(QSize(iconSize, iconSize));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    // Row i of the list stands for m_extras[i]; itemChanged, follow and loadIcons all rely on that
    // index match. Each row starts with its kind's placeholder icon.
    for (const Item& item : std::as_const(m_extras)) {
        const CatalogEntry entry = model.displayEntry(item);
        auto* row = new QListWidgetItem(rowIcon(item, std::nullopt, palette(), devicePixelRatioF()),
                                        entry.title, m_list);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The real state comes from follow(); showEvent then switches every row on.
        row->setCheckState(Qt::Unchecked);
        row->setSizeHint(QSize(0, style::points(32)));
    }
    // Maps the clicked row back to its item by index; rows outside m_extras are ignored.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* row) {
        const int index = m_list->row(row);
        if (index >= 0 && index < m_extras.size())
            setChosen(m_extras.at(index), row->checkState() == Qt::Checked);
    });

    // The footer
    m_selectToggle->setObjectName(QStringLiteral("addExtrasSelectAll"));
    m_selectToggle->setAutoDefault(false);
    connect(m_selectToggle, &QPushButton::clicked, this, &AddExtrasSheet::toggleAllChosen);
    m_cancel->setObjectName(QStringLiteral("addExtrasCancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_add->setObjectName(QStringLiteral("addExtrasAdd"));
    m_add->setDefault(true);
    style::makeProminent(*m_add);
    connect(m_add, &QPushButton::clicked, this, &AddExtrasSheet::add);
    auto* footer = new QHBoxLayout;
    const int inset = style::points(24);
    footer->setContentsMargins(inset, inset, inset, inset);
    footer->setSpacing(style::points(12));
    footer->addWidget(m_selectToggle);
    footer->addStretch(1);
    footer->addWidget(m_cancel);
    footer->addWidget(m_add);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    auto* listRow = new QHBoxLayout;
    listRow->setContentsMargins(style::points(16), 0, style::points(16), 0);
    listRow->addWidget(m_list);
    layout->addLayout(listRow, 1);
    layout->addLayout(footer);
    follow();
}

QList<Item> AddExtrasSheet::chosen() const
{
    QList<Item> items;
    // Walking m_extras keeps their order and skips repeats: extras [a, b, a] with both chosen give
    // [a, b].
    for (const Item& item : m_extras) {
        if (m_chosen.contains(item) && !items.contains(item))
            items.append(item);
    }
    return items;
}

void AddExtrasSheet::setChosen(const Item& item, bool chosen)
{
    // A change that leaves the set as it was returns early, so follow() does not run again.
    const bool changed = chosen ? !m_chosen.contains(item) : m_chosen.contains(item);
    if (!changed)
        return;
    if (chosen)
        m_chosen.insert(item);
    else
        m_chosen.remove(item);
    follow();
}

void AddExtrasSheet::toggleAllChosen()
{
    // Compares against the distinct extras because m_chosen is a set: extras [a, b, a] count as 2,
    // so choosing a and b means all are chosen.
    if (m_chosen.size() == QSet<Item>(m_extras.cbegin(), m_extras.cend()).size())
        m_chosen.clear();
    else
        m_chosen = QSet<Item>(m_extras.cbegin(), m_extras.cend());
    follow();
}

void AddExtrasSheet::add()
{
    // The button is disabled at zero, but add() is public, so this guard is repeated here.
    if (!m_model || m_chosen.isEmpty())
        return;
    const QList<Item> items = chosen();
    // editSetup reports whether a setup with this id was found; the setups are saved only then,
    // but the sheet closes either way.
    const bool found = m_model->editSetup(m_setup.id, [&items](SavedSetup& setup) { setup.items.append(items); });
    if (found)
        m_model->saveSetups();
    accept();
}

void AddExtrasSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show resets the choice to all items and loads icons, so showing the sheet
    // again keeps the user's switches.
    if (m_appeared)
        return;
    m_appeared = true;
    // Every row starts switched on.
    m_chosen = QSet<Item>(m_extras.cbegin(), m_extras.cend());
    follow();
    loadIcons();
}

void AddExtrasSheet::follow()
{
    const qsizetype all = QSet<Item>(m_extras.cbegin(), m_extras.cend()).size();
    const int count = int(m_chosen.size());
    m_selectToggle->setText(count == all ? tr("Deselect All") : tr("Select All"));
    // "%n" picks the plural form, for example "Add 1 Item" or "Add 3 Items".
    m_add->setText(tr("Add %n Item", nullptr, count));
    m_add->setEnabled(count > 0);
    // Without the blocker, each setCheckState would emit itemChanged and call back into setChosen.
    const QSignalBlocker quiet(m_list);
    // Bounded by both counts, so a list and extras of different lengths cannot index out of range.
    for (int row = 0; row < m_list->count() && row < m_extras.size(); ++row)
        m_list->item(row)->setCheckState(m_chosen.contains(m_extras.at(row)) ? Qt::Checked : Qt::Unchecked);
}

void AddExtrasSheet::loadIcons()
{
    if (!m_model)
        return;
    // The entries are copied into the coroutine, which reads them by row and never reads m_extras
    // after an await.
    QList<CatalogEntry> entries;
    for (const Item& item : std::as_const(m_extras))
        entries.append(m_model->displayEntry(item));
    QPointer<AddExtrasSheet> self(this);
    m_icons.start(QStringLiteral("icons"), [self, entries](ViewTask::Run run) -> QCoro::Task<void> {
        for (qsizetype row = 0; row < entries.size(); ++row) {
            const CatalogEntry& entry = entries.at(row);
            const std::optional<IconStore::Icon> icon = co_await ItemIcon::load(entry, iconSize);
            // After each await the load stops if the run is no longer live or the sheet is gone.
            if (!run.live() || !self)
                co_return;
            // A missing icon leaves the placeholder in place.
            if (icon && row < self->m_list->count())
                self->m_list->item(int(row))->setIcon(
                    rowIcon(entry.item, icon, self->palette(), self->devicePixelRatioF()));
        }
    });
}

} // namespace tolva
