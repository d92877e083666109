/*
 * Shows the model's run history as a scrolling list of collapsible run rows, with an error or
 * empty page in its place when there is nothing to list. follow runs at construction and on every
 * history or load-error signal: it picks the page of the stacked layout and rebuilds the rows only
 * when the history differs from the copy in m_shown, reopening rows whose run id was open before.
 * Each RunRow has a header with a disclosure button, the date and a summary, and creates its step
 * rows the first time it is expanded. runSummary, summaryHelp and runDate are static formatters
 * used by the header.
 */
#include "ui/items/HistoryView.h"

#include "catalog/LocaleFormat.h"
#include "ui/common/EmptyStateView.h"
#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/items/HistoryStepRow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolva {
namespace {

constexpr int rowInset = style::points(12);

} // namespace

HistoryView::RunRow::RunRow(RunRecord record, QWidget* parent)
    : QWidget(parent)
    , m_record(std::move(record))
    , m_disclosure(new QToolButton(this))
    , m_date(plainText::label(runDate(m_record), this))
    , m_summary(plainText::label(runSummary(m_record), this))
    , m_steps(new QWidget(this))
    , m_header(new QWidget(this))
{
    setObjectName(QStringLiteral("historyRun"));
    m_disclosure->setObjectName(QStringLiteral("historyRunDisclosure"));
    m_disclosure->setAutoRaise(true);
    m_disclosure->setIconSize(QSize(style::points(12), style::points(12)));
    // The disclosure button carries the date as its name, so a screen reader says which run it
    // opens.
    m_disclosure->setAccessibleName(m_date->text());
    connect(m_disclosure, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });

    m_date->setObjectName(QStringLiteral("historyRunDate"));
    m_date->setFont(style::font(style::TextStyle::body, QFont::Medium));
    m_summary->setObjectName(QStringLiteral("historyRunSummary"));
    const bool failed = m_record.failedCount() > 0;
    // The summary turns red when any step of the run failed.
    style::setTextColor(*m_summary, failed ? style::SystemColor::red : style::SystemColor::secondary);
    // The tooltip stays empty when no already-installed names were recorded.
    m_summary->setToolTip(summaryHelp(m_record));

    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(rowInset, style::points(6), rowInset, style::points(6));
    header->setSpacing(style::points(6));
    header->addWidget(m_disclosure, 0, Qt::AlignVCenter);
    header->addWidget(m_date, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_summary, 0, Qt::AlignVCenter);

    auto* steps = new QVBoxLayout(m_steps);
    // Under the date, past the disclosure triangle.
    steps->setContentsMargins(rowInset + style::points(28), 0, rowInset, style::points(8));
    steps->setSpacing(style::points(8));
    m_steps->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_steps);
    // Sets the first icon and accessible description; the step rows stay unbuilt until the first
    // expand.
    setExpanded(false);
}

void HistoryView::RunRow::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_disclosure->setAccessibleDescription(expanded ? HistoryView::tr("Expanded") : HistoryView::tr("Collapsed"));
    m_disclosure->setIcon(symbols::pixmap(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                          style::points(12), style::color(style::SystemColor::secondary, palette()),
                                          devicePixelRatioF()));
    // Step rows are built once, on the first expand; later toggles only show or hide them. A run
    // without steps finds the layout empty each time and adds nothing.
    if (expanded && m_steps->layout()->count() == 0) {
        for (const RunRecord::Step& step : m_record.steps)
            m_steps->layout()->addWidget(new HistoryStepRow(step, m_steps));
    }
    m_steps->setVisible(expanded);
}

QList<HistoryStepRow*> HistoryView::RunRow::stepRows() const
{
    // The step rows of this run only, and an empty list while it has never been expanded.
    return m_steps->findChildren<HistoryStepRow*>(QString(), Qt::FindDirectChildrenOnly);
}

void HistoryView::RunRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A click anywhere on the label row opens or closes it.
    if (event->button() == Qt::LeftButton && m_header->geometry().contains(event->position().toPoint())) {
        setExpanded(!m_expanded);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

HistoryView::HistoryView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_content(new QStackedLayout(this))
    , m_error(new EmptyStateView(tr("Couldn't read the install history"), QStringLiteral("exclamationmark.triangle"),
                                 QString(), this))
    , m_empty(new EmptyStateView(tr("No installs yet"), QStringLiteral("clock.arrow.circlepath"),
                                 tr("Each time Tolva installs something, it's listed here."), this))
    , m_scroll(new QScrollArea(this))
    , m_rows(nullptr)
{
    setObjectName(QStringLiteral("historyView"));
    setWindowTitle(tr("History"));
    m_error->setObjectName(QStringLiteral("historyError"));
    m_empty->setObjectName(QStringLiteral("historyEmpty"));

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("historyList"));
    // A list's white ground; as the window role, so that texts keep theirs.
    QPalette ground = list->palette();
    ground.setColor(QPalette::Window, ground.color(QPalette::Base));
    list->setPalette(ground);
    list->setAutoFillBackground(true);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, style::points(6), 0, style::points(6));
    m_rows->setSpacing(0);
    // The stretch stays the last item; follow deletes everything before it and inserts new rows
    // ahead of it.
    m_rows->addStretch(1);
    m_scroll->setObjectName(QStringLiteral("historyScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(list);

    m_content->addWidget(m_error);
    m_content->addWidget(m_scroll);
    // Page order is error, list, empty; content() compares widgets, not indexes.
    m_content->addWidget(m_empty);

    connect(&model, &AppModel::historyChanged, this, &HistoryView::follow);
    connect(&model, &AppModel::historyLoadErrorChanged, this, &HistoryView::follow);
    follow();
}

HistoryView::Content HistoryView::content() const
{
    QWidget* shown = m_content->currentWidget();
    if (shown == m_error)
        return Content::error;
    return shown == m_scroll ? Content::list : Content::empty;
}

QList<HistoryView::RunRow*> HistoryView::runRows() const
{
    QList<RunRow*> rows;
    for (int i = 0; i < m_rows->count(); ++i) {
        // dynamic_cast skips dividers and the stretch, whose widget is null.
        if (auto* row = dynamic_cast<RunRow*>(m_rows->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

// Counts appear in the table's order and zero counts are left out. For example, 2 installed, 1
// failed and 3 already there give "2 installed, 1 failed, 3 already there". With no changes and no
// failures but 4 already there, the result is "Nothing changed, 4 already there".
QString HistoryView::runSummary(const RunRecord& record)
{
    using Verb = RunRecord::Step::Verb;
    // Plain words, not looked up: the history reads the same in every language.
    static const std::pair<Verb, const char*> table[] = {
        {Verb::installed, "installed"},
        {Verb::updated, "updated"},
        {Verb::uninstalled, "uninstalled"},
        {Verb::done, "done"},
    };
    QStringList parts;
    for (const auto& [verb, word] : table) {
        if (const qsizetype n = record.count(verb); n > 0)
            parts.append(QString::number(n) + u' ' + QLatin1String(word));
    }
    const qsizetype failed = record.failedCount();
    if (parts.isEmpty() && failed == 0)
        parts.append(QStringLiteral("Nothing changed"));
    if (failed > 0)
        parts.append(QString::number(failed) + QStringLiteral(" failed"));
    if (record.alreadyInstalled > 0)
        parts.append(QString::number(record.alreadyInstalled) + QStringLiteral(" already there"));
    return parts.join(QStringLiteral(", "));
}

QString HistoryView::summaryHelp(const RunRecord& record)
{
    if (!record.alreadyInstalledNames || record.alreadyInstalledNames->isEmpty())
        return {};
    return plainText::listForToolTip(tr("Already there: "), *record.alreadyInstalledNames);
}

QString HistoryView::runDate(const RunRecord& record)
{
    // The stored date is converted to local time before formatting.
    return LocaleFormat::abbreviatedDateTime(record.date.toDateTime().toLocalTime());
}

void HistoryView::follow()
{
    if (!m_model)
        return;
    const QList<RunRecord>& history = m_model->history();
    // The error page appears only when there is no history to show; a load error alongside some
    // history still shows the list.
    if (history.isEmpty() && m_model->historyLoadError()) {
        m_error->setDescription(plainText::forLines(*m_model->historyLoadError()));
        m_content->setCurrentWidget(m_error);
    } else if (!history.isEmpty()) {
        m_content->setCurrentWidget(m_scroll);
    } else {
        m_content->setCurrentWidget(m_empty);
    }
    // The page is chosen before this check, so a change of the load error alone switches pages
    // without rebuilding the rows.
    if (history == m_shown)
        return;
    m_shown = history;

    // Rebuilt whole; the rows that were open open again.
    QSet<QUuid> open;
    // Open run ids are collected before the rows are deleted; this is how expanded runs survive a
    // rebuild.
    for (RunRow* row : runRows()) {
        if (row->isExpanded())
            open.insert(row->record().id);
    }
    // Removes every item except the final stretch: rows, dividers and their layout items.
    while (m_rows->count() > 1) {
        QLayoutItem* item = m_rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    QWidget* list = m_scroll->widget();
    int position = 0;
    for (const RunRecord& record : history) {
        // Dividers go only between runs, so three runs give row, divider, row, divider, row and
        // then the stretch.
        if (position > 0)
            m_rows->insertWidget(position++, style::divider(list));
        auto* row = new RunRow(record, list);
        // Expanding a reopened row builds its step rows at once.
        if (open.contains(record.id))
            row->setExpanded(true);
        m_rows->insertWidget(position++, row);
    }
}

} // namespace tolva
