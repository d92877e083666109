/*
 * Builds the installed-items screen: a header with an uninstall button above a stacked layout that
 * holds the item list, an error page, a missing-tool page and a progress indicator. follow() runs
 * once at construction and again on each of eight model signals. Each time it rebuilds the
 * title-sorted entries from the model's installed items, refreshes the header count and the
 * uninstall button, and picks the page the stack shows. setFilter only passes the search text to
 * the list and recounts the subtitle. Uninstall and Try Again act through the model, which is held
 * in a QPointer and checked before each use.
 */
#include "ui/items/InstalledView.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/PlainText.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/ScreenHeader.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/items/ItemList.h"
#include "ui/items/ListFilter.h"
#include "ui/items/TitleOrder.h"

#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tolva {

// m_uninstall is built from m_header->addButton in the initializer list; this works because
// m_header is declared, and so initialized, before m_uninstall.
InstalledView::InstalledView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_header(new ScreenHeader(QStringLiteral("internaldrive"), tr("Installed"), this))
    , m_uninstall(m_header->addButton(QString()))
    , m_content(new QStackedLayout)
    , m_list(new ItemList(model, this))
    , m_error(new EmptyStateView(tr("Couldn't check what's installed"), QStringLiteral("exclamationmark.triangle"),
                                 QString(), this))
    , m_missingHomebrew(new EmptyStateView(tr("Homebrew isn't installed"), QStringLiteral("shippingbox"),
                                           tr("Tolva lists what Homebrew and the App Store installed."), this))
    , m_progress(new ProgressIndicator(tr("Checking what's installed\u2026"), ProgressIndicator::Size::regular, this))
{
    setObjectName(QStringLiteral("installedView"));
    setWindowTitle(tr("Installed"));
    m_uninstall->setObjectName(QStringLiteral("uninstallSelected"));
    style::makeDestructive(*m_uninstall);
    // A click hands the model the current selection, hidden rows included, as the items to remove;
    // the QPointer is checked because the model may be gone by then.
    connect(m_uninstall, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->setItemsToRemove(selectedHere());
    });

    m_list->setShowsUpdateVersions(false);
    m_list->setMarksInstalled(false); // every row is installed
    m_error->setObjectName(QStringLiteral("installedError"));
    m_error->addAction(tr("Try Again"), [this] {
        if (!m_model)
            return;
        // The coroutine may resume after this view is destroyed, so it captures its own QPointer
        // copy instead of this and reaches the model only if it still exists.
        QPointer<AppModel> target = m_model;
        startTask(*m_model, [target]() -> QCoro::Task<void> {
            if (target)
                co_await target->refreshInstalled();
        });
    });
    m_missingHomebrew->setObjectName(QStringLiteral("installedMissingHomebrew"));
    m_progress->setObjectName(QStringLiteral("installedProgress"));

    // content() compares the current widget, not its index, so the order pages are added here does
    // not affect what it reports.
    m_content->addWidget(m_list);
    m_content->addWidget(m_error);
    m_content->addWidget(m_missingHomebrew);
    m_content->addWidget(m_progress);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addLayout(m_content, 1);

    // Each of these signals can change something follow() reads: the entries, the selection count,
    // the button's enabled state or the page to show.
    for (const auto signal : {&AppModel::installedChanged, &AppModel::installedErrorChanged,
                              &AppModel::homebrewChanged, &AppModel::selectedSetChanged,
                              &AppModel::isInstallingChanged, &AppModel::catalogStateChanged,
                              &AppModel::appStoreEntriesChanged, &AppModel::tapsChanged}) {
        connect(&model, signal, this, &InstalledView::follow);
    }
    // Fills the screen now, before any signal has fired.
    follow();
}

void InstalledView::setFilter(const QString& text)
{
    // The same text returns early, so the list is not refiltered and the subtitle is not rebuilt.
    if (text == m_filter)
        return;
    m_filter = text;
    m_list->setFilter(text);
    m_header->setSubtitle(filterSummary(m_entries, m_filter));
}

QList<Item> InstalledView::selectedHere() const
{
    // Over every entry, also those the filter hides.
    return m_model ? m_list->itemsInListOrder(m_model->selectedSet()) : QList<Item>{};
}

InstalledView::Content InstalledView::content() const
{
    QWidget* shown = m_content->currentWidget();
    if (shown == m_list)
        return Content::list;
    if (shown == m_error)
        return Content::error;
    // Anything other than the list, error or missing-tool page is reported as progress.
    return shown == m_missingHomebrew ? Content::missingHomebrew : Content::progress;
}

QString InstalledView::filterSummary(const QList<CatalogEntry>& entries, const QString& filter)
{
    const QString total = QString::number(entries.size());
    // A filter that listFilter::prepared reduces to empty counts as no search. For example, 12
    // entries and no search give the total-only sentence, while a search matching 3 of them gives
    // "3 of 12 apps and tools match."
    if (listFilter::prepared(filter).isEmpty()) {
        if (entries.size() == 1)
            return tr("1 app or tool from Homebrew and the App Store.");
        return tr("%1 apps and tools from Homebrew and the App Store.").arg(total);
    }
    const QString matching = QString::number(listFilter::count(entries, filter));
    return tr("%1 of %2 apps and tools match.").arg(matching, total);
}

void InstalledView::follow()
{
    if (!m_model)
        return;
    const AppModel& model = *m_model;
    QList<CatalogEntry> entries;
    for (const Item& item : model.installed().items())
        entries.append(model.displayEntry(item));
    // Entries are sorted before the list receives them, so both the list rows and selectedHere
    // follow title order.
    m_entries = titleOrder::sorted(std::move(entries));
    m_list->setEntries(m_entries);
    m_header->setSubtitle(filterSummary(m_entries, m_filter));

    // Only selected items that have a row in this list are counted. With 3 items selected in the
    // model and 2 of them installed, the button reads "Uninstall 2 Selected…".
    const qsizetype selected = selectedHere().size();
    m_uninstall->setVisible(selected > 0);
    m_uninstall->setText(tr("Uninstall %n Selected\u2026", nullptr, int(selected)));
    // The button stays visible but disabled while a run is going or while model.homebrew() has no
    // value.
    m_uninstall->setEnabled(!model.isInstalling() && model.homebrew().has_value());

    // Any entry shows the list even when an error is also set; otherwise the error comes first,
    // then the missing tool, and an empty list with neither is taken to still be loading.
    if (!m_entries.isEmpty()) {
        m_content->setCurrentWidget(m_list);
    } else if (model.installedError()) {
        m_error->setDescription(plainText::forLines(*model.installedError()));
        m_content->setCurrentWidget(m_error);
    } else if (!model.homebrew()) {
        m_content->setCurrentWidget(m_missingHomebrew);
    } else {
        m_content->setCurrentWidget(m_progress);
    }
}

} // namespace tolva
