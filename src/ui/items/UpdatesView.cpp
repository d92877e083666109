/*
 * Shows the model's pending updates as a sorted list under a header with clean-up, check,
 * update-selected and update-all buttons. follow rebuilds everything from the model, both at
 * construction and on each connected model signal. It sorts one display entry per update key,
 * refreshes button states and counts, and picks one of four pages in a stacked layout. Buttons
 * only hand work to the model through startRun, startTask or setIsCleaningUp, behind a QPointer.
 * An update error shows as a strip above the list when entries exist, and as a full page
 * otherwise.
 */
#include "ui/items/UpdatesView.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/PlainText.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/ScreenHeader.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/items/ItemList.h"
#include "ui/items/TitleOrder.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tolva {

UpdatesView::UpdatesView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_header(new ScreenHeader(QStringLiteral("arrow.down.circle"), tr("Updates"), this))
    , m_cleanUp(m_header->addButton(tr("Clean Up\u2026")))
    , m_checkAgain(m_header->addButton(tr("Check Again")))
    , m_updateSelected(m_header->addButton(QString()))
    , m_updateAll(m_header->addButton(tr("Update All"), true))
    , m_content(new QStackedLayout)
    , m_listPage(new QWidget(this))
    , m_errorStrip(new QWidget(m_listPage))
    , m_errorStripText(plainText::label(QString(), m_errorStrip))
    , m_list(new ItemList(model, m_listPage))
    , m_progress(new ProgressIndicator(tr("Checking for updates\u2026"), ProgressIndicator::Size::regular, this))
    , m_error(new EmptyStateView(tr("Couldn't check for updates"), QStringLiteral("exclamationmark.triangle"),
                                 QString(), this))
    , m_upToDate(new EmptyStateView(tr("Everything is up to date"), QStringLiteral("checkmark.circle"),
                                    std::nullopt, this))
{
    setObjectName(QStringLiteral("updatesView"));
    setWindowTitle(tr("Updates"));

    m_cleanUp->setObjectName(QStringLiteral("cleanUp"));
    m_cleanUp->setToolTip(tr("Remove old versions, cached downloads and unneeded dependencies"));
    connect(m_cleanUp, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->setIsCleaningUp(true);
    });
    m_checkAgain->setObjectName(QStringLiteral("checkAgain"));
    connect(m_checkAgain, &QPushButton::clicked, this, &UpdatesView::checkForUpdates);
    m_updateSelected->setObjectName(QStringLiteral("updateSelected"));
    connect(m_updateSelected, &QPushButton::clicked, this, [this] {
        if (m_model)
            startRun(*m_model, AppModel::RunKind::update(selectedHere()));
    });
    m_updateAll->setObjectName(QStringLiteral("updateAll"));
    connect(m_updateAll, &QPushButton::clicked, this, [this] {
        if (m_model)
            startRun(*m_model, AppModel::RunKind::update(toUpdate()));
    });

    // The list page: an error strip over the list when a later check failed.
    m_errorStrip->setObjectName(QStringLiteral("updatesErrorStrip"));
    m_errorStripText->setObjectName(QStringLiteral("updatesErrorStripText"));
    m_errorStripText->setWordWrap(true);
    m_errorStripText->setFont(style::font(style::TextStyle::callout));
    style::setTextColor(*m_errorStripText, style::SystemColor::secondary);
    auto* stripSymbol = new QLabel(m_errorStrip);
    // The symbol matches one text line's height, and AlignTop below keeps it beside the first line
    // when the text wraps.
    const int symbolSize = QFontMetrics(m_errorStripText->font()).height();
    stripSymbol->setPixmap(symbols::pixmap(QStringLiteral("exclamationmark.triangle"), symbolSize,
                                           style::color(style::SystemColor::secondary, palette()),
                                           devicePixelRatioF()));
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(style::points(16), style::points(8), style::points(16), style::points(8));
    strip->setSpacing(style::points(6));
    strip->addWidget(stripSymbol, 0, Qt::AlignTop);
    strip->addWidget(m_errorStripText, 1);
    auto* stripStack = new QVBoxLayout(m_errorStrip);
    stripStack->setContentsMargins(0, 0, 0, 0);
    stripStack->setSpacing(0);
    stripStack->addLayout(strip);
    stripStack->addWidget(style::divider(m_errorStrip));
    auto* listPage = new QVBoxLayout(m_listPage);
    listPage->setContentsMargins(0, 0, 0, 0);
    listPage->setSpacing(0);
    listPage->addWidget(m_errorStrip);
    listPage->addWidget(m_list, 1);
    m_list->setShowsUpdateVersions(true);
    m_list->setMarksInstalled(true);

    m_progress->setObjectName(QStringLiteral("updatesProgress"));
    m_error->setObjectName(QStringLiteral("updatesError"));
    m_error->addAction(tr("Try Again"), [this] { checkForUpdates(); });
    m_upToDate->setObjectName(QStringLiteral("upToDate"));

    // content() maps the current widget back to an enum value by identity, so the pages' order
    // here doesn't affect it.
    m_content->addWidget(m_listPage);
    m_content->addWidget(m_progress);
    m_content->addWidget(m_error);
    m_content->addWidget(m_upToDate);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addLayout(m_content, 1);

    // Each listed signal changes something follow reads, and all of them run the same full
    // rebuild.
    for (const auto signal : {&AppModel::updatesChanged, &AppModel::isCheckingUpdatesChanged,
                              &AppModel::updatesErrorChanged, &AppModel::selectedSetChanged,
                              &AppModel::isInstallingChanged, &AppModel::homebrewChanged,
                              &AppModel::catalogStateChanged, &AppModel::appStoreEntriesChanged,
                              &AppModel::tapsChanged}) {
        connect(&model, signal, this, &UpdatesView::follow);
    }
    // Sets the initial state before any signal arrives.
    follow();
}

void UpdatesView::setFilter(const QString& text)
{
    m_list->setFilter(text);
}

QList<Item> UpdatesView::selectedHere() const
{
    // Over every entry, also those the filter hides.
    return m_model ? m_list->itemsInListOrder(m_model->selectedSet()) : QList<Item>{};
}

// An item counts unless the model has an update for it marked held; a key no longer in updates()
// still counts.
QList<Item> UpdatesView::toUpdate() const
{
    QList<Item> items;
    if (!m_model)
        return items;
    for (const CatalogEntry& entry : m_entries) {
        const auto update = m_model->updates().constFind(entry.item);
        if (update == m_model->updates().cend() || !update->isHeld)
            items.append(entry.item);
    }
    return items;
}

UpdatesView::Content UpdatesView::content() const
{
    // Any widget other than the first three, including none, reports upToDate.
    QWidget* shown = m_content->currentWidget();
    if (shown == m_listPage)
        return Content::list;
    if (shown == m_progress)
        return Content::progress;
    return shown == m_error ? Content::error : Content::upToDate;
}

bool UpdatesView::showsErrorStrip() const
{
    // isHidden reflects the strip's own setVisible, independent of whether the page around it is
    // showing.
    return content() == Content::list && !m_errorStrip->isHidden();
}

// Example: not checking with count 3 gives "3 apps and tools have newer versions."
QString UpdatesView::subtitle(bool checking, qsizetype count)
{
    if (checking)
        return tr("Checking\u2026");
    if (count == 0)
        return tr("Apps and tools on this Mac are current.");
    if (count == 1)
        return tr("1 app or tool has a newer version.");
    return tr("%1 apps and tools have newer versions.").arg(QString::number(count));
}

void UpdatesView::checkForUpdates()
{
    if (!m_model)
        return;
    QPointer<AppModel> target = m_model;
    // The task holds only a QPointer, so the check runs on after the view is gone and does nothing
    // if the model is.
    startTask(*m_model, [target]() -> QCoro::Task<void> {
        if (target)
            co_await target->checkForUpdates();
    });
}

void UpdatesView::follow()
{
    if (!m_model)
        return;
    const AppModel& model = *m_model;
    QList<CatalogEntry> entries;
    // Builds one display entry per key of updates(), in hash order; the sort below fixes the
    // order.
    for (auto it = model.updates().cbegin(); it != model.updates().cend(); ++it)
        entries.append(model.displayEntry(it.key()));
    // m_entries is what toUpdate walks and what the list shows, so both share the title order.
    m_entries = titleOrder::sorted(std::move(entries));
    m_list->setEntries(m_entries);
    m_header->setSubtitle(subtitle(model.isCheckingUpdates(), m_entries.size()));

    m_cleanUp->setEnabled(model.homebrew().has_value());
    m_checkAgain->setEnabled(!model.isCheckingUpdates());
    // Counted over all listed items, including those hidden by the filter.
    const qsizetype selected = selectedHere().size();
    m_updateSelected->setVisible(selected > 0);
    // %n picks the plural form from the count.
    m_updateSelected->setText(tr("Update %n Selected", nullptr, int(selected)));
    m_updateSelected->setEnabled(!model.isInstalling());
    const qsizetype updatable = toUpdate().size();
    m_updateAll->setEnabled(updatable > 0 && !model.isInstalling());
    // Example: 5 entries with 2 held give updatable 3, and the tooltip reads "Leaves the 2 on hold
    // alone".
    const qsizetype held = m_entries.size() - updatable;
    m_updateAll->setToolTip(held > 0 ? plainText::forToolTip(tr("Leaves the %n on hold alone", nullptr, int(held)))
                                     : QString());

    // The list wins over the other pages, so a recheck with earlier results keeps the list and
    // reports failure in the strip.
    if (!m_entries.isEmpty()) {
        m_errorStrip->setVisible(model.updatesError().has_value());
        m_errorStripText->setText(plainText::forLines(model.updatesError().value_or(QString())));
        m_content->setCurrentWidget(m_listPage);
    } else if (model.isCheckingUpdates()) {
        m_content->setCurrentWidget(m_progress);
    } else if (model.updatesError()) {
        m_error->setDescription(plainText::forLines(*model.updatesError()));
        m_content->setCurrentWidget(m_error);
    } else {
        m_content->setCurrentWidget(m_upToDate);
    }
}

} // namespace tolva
