/*
 * Builds and maintains the run sheet: a headline and progress bar, a connection banner, a run
 * note, a scrolling list of step rows with a note of skipped items, and four buttons. Every model
 * signal the constructor connects goes to scheduleRefresh, which throttles them into refresh.
 * refresh reads the model's current run and sets the labels, bar, banner, note and buttons from
 * it, and rebuilds the rows only when the plan's steps differ from m_rowSteps. Making rows,
 * showing states on them and deleting an old plan's rows are each spread over single-shot
 * zero-delay timers, so no one turn of the event loop does all the work. The static helpers work
 * from a model and a run alone.
 */
#include "ui/run/RunView.h"

#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/common/Symbols.h"
#include "ui/run/LimitedLinesLabel.h"
#include "ui/run/StepRow.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tolva {
namespace {

// With no last run this returns nullopt, so every comparison with a kind made by the callers is
// false and their fallback text applies.
std::optional<AppModel::RunKind::Kind> lastKind(const AppModel& model)
{
    if (!model.lastRun())
        return std::nullopt;
    return model.lastRun()->kind();
}

// A symbol and a text side by side, in the callout font.
QWidget* symbolLine(QLabel*& icon, QLabel*& text, QWidget* parent)
{
    // The icon and text labels come back through the reference parameters so that the caller can
    // update them later.
    auto* line = new QWidget(parent);
    icon = new QLabel(line);
    icon->setFixedSize(style::points(16), style::points(16));
    icon->setAlignment(Qt::AlignCenter);
    text = plainText::label(QString(), line);
    text->setWordWrap(true);
    text->setFont(style::font(style::TextStyle::callout));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style::points(6));
    // Top alignment keeps the icon level with the first line when the text wraps. The text's
    // stretch of 1 gives it the rest of the width.
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return line;
}

void setSymbol(QLabel& icon, const QString& symbol, style::SystemColor color)
{
    // The pixmap is drawn at the label's device pixel ratio, with the colour resolved against the
    // label's palette.
    icon.setPixmap(symbols::pixmap(symbol, style::points(14), style::color(color, icon.palette()),
                                   icon.devicePixelRatioF()));
}

// A button's title cut to `width`, cut before its ampersands are doubled
// so that no lone one is left.
QString buttonTitle(const QString& title, const QFontMetrics& metrics, int width)
{
    return plainText::forMenu(metrics.elidedText(plainText::withoutControls(title), Qt::ElideRight, width));
}

// The widest "Stop After …" gets: the rest of the button row keeps its room
// whatever the running step's name.
constexpr int widestStopAfter = style::points(280);

} // namespace

// m_skipped is made without a parent here and is parented to the rows widget in the body.
RunView::RunView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_headline(plainText::label(QString(), this))
    , m_progressTitle(plainText::label(QString(), this))
    , m_progress(new QProgressBar(this))
    , m_list(new QScrollArea(this))
    , m_skipped(new LimitedLinesLabel(2))
    , m_stopNow(new QPushButton(tr("Stop Now"), this))
    , m_stopAfter(new QPushButton(this))
    , m_retry(new QPushButton(tr("Retry Unfinished"), this))
    , m_done(new QPushButton(tr("Done"), this))
    , m_refreshTimer(new QTimer(this))
    , m_rowTimer(new QTimer(this))
    , m_stateTimer(new QTimer(this))
    , m_retireTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("runView"));
    m_headline->setObjectName(QStringLiteral("runHeadline"));
    m_headline->setFont(style::font(style::TextStyle::title2, QFont::Bold));
    m_headline->setWordWrap(true);
    m_progressTitle->setObjectName(QStringLiteral("runProgressTitle"));
    m_progress->setObjectName(QStringLiteral("runProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(style::points(8));

    m_banner = symbolLine(m_bannerIcon, m_bannerText, this);
    m_banner->setObjectName(QStringLiteral("runBanner"));
    m_note = symbolLine(m_noteIcon, m_noteText, this);
    m_note->setObjectName(QStringLiteral("runNote"));
    // The note's icon and colour never change, so they are set once here. The banner's icon is set
    // in refresh, because each banner carries its own.
    setSymbol(*m_noteIcon, QStringLiteral("info.circle"), style::SystemColor::secondary);
    style::setTextColor(*m_noteText, style::SystemColor::secondary);

    // The steps, over the sheet's own background.
    auto* rows = new QWidget();
    rows->setObjectName(QStringLiteral("runSteps"));
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, style::points(12), 0);
    m_rowsLayout->setSpacing(style::points(8));
    // Rows that arrive grow the list at once, rather than squeezing the rows
    // above them until the scroll area catches up.
    m_rowsLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_skipped->setObjectName(QStringLiteral("runSkipped"));
    m_skipped->setParent(rows);
    style::setTextColor(*m_skipped, style::SystemColor::secondary);
    m_rowsLayout->addWidget(m_skipped);
    m_rowsLayout->addStretch(1);
    m_list->setObjectName(QStringLiteral("runStepList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setWidget(rows);
    m_list->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);

    m_stopNow->setObjectName(QStringLiteral("runStopNow"));
    style::makeDestructive(*m_stopNow);
    m_stopAfter->setObjectName(QStringLiteral("runStopAfter"));
    m_retry->setObjectName(QStringLiteral("runRetry"));
    m_done->setObjectName(QStringLiteral("runDone"));
    // Return presses Done, and only Done; it becomes the sheet's default
    // once the view is in the sheet.
    for (QPushButton* button : {m_stopNow, m_stopAfter, m_retry}) {
        button->setAutoDefault(false);
        style::makeLarge(*button);
    }
    style::makeLarge(*m_done);
    // The retry button's plain palette is saved before any prominent styling, so that refresh can
    // put it back.
    m_plainRetry = m_retry->palette();
    connect(m_stopNow, &QPushButton::clicked, this, &RunView::stopNow);
    connect(m_stopAfter, &QPushButton::clicked, this, &RunView::stopAfterCurrent);
    connect(m_retry, &QPushButton::clicked, this, &RunView::retryUnfinished);
    connect(m_done, &QPushButton::clicked, this, &RunView::dismissRun);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_stopNow);
    buttons->addWidget(m_stopAfter);
    buttons->addWidget(m_retry);
    buttons->addWidget(m_done);

    auto* header = new QVBoxLayout();
    header->setSpacing(style::points(8));
    header->addWidget(m_headline);
    header->addWidget(m_progressTitle);
    header->addWidget(m_progress);

    auto* layout = new QVBoxLayout(this);
    const int margin = style::points(24);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(style::points(16));
    layout->addLayout(header);
    layout->addWidget(m_banner);
    layout->addWidget(m_note);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    setFixedSize(style::points(680), style::points(560));

    // The delay is not fixed here: scheduleRefresh computes it each time it starts the timer.
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, &RunView::refresh);
    m_rowTimer->setSingleShot(true);
    connect(m_rowTimer, &QTimer::timeout, this, [this] {
        // Another plan waits for its redraw, which makes its own rows.
        if (m_model && m_model->run() && m_model->run()->plan.steps == m_rowSteps)
            makeRows();
    });
    m_stateTimer->setSingleShot(true);
    connect(m_stateTimer, &QTimer::timeout, this, &RunView::showNextStates);
    m_retireTimer->setSingleShot(true);
    connect(m_retireTimer, &QTimer::timeout, this, &RunView::deleteRetiredRows);
    // Each of these signals only schedules a redraw; none of them updates a widget directly.
    for (const auto changed :
         {&AppModel::runChanged, &AppModel::isInstallingChanged, &AppModel::isPreparingChanged,
          &AppModel::downloadingCountChanged, &AppModel::connectionChanged, &AppModel::lostConnectionDuringRunChanged,
          &AppModel::runNoteChanged, &AppModel::lastRunChanged, &AppModel::isRunningInstallerChanged,
          &AppModel::stepOutputChanged, &AppModel::stepStartedChanged})
        connect(&model, changed, this, &RunView::scheduleRefresh);
    // The first redraw runs at once instead of through the timer, so the sheet shows the run from
    // the start. It also starts m_lastRefresh.
    refresh();
}

// While installing, a stop request wins over the run's kind. After that, a non-empty plan reports
// a stop or its failure count; an empty plan falls back to a "nothing to do" text for its kind.
QString RunView::headline(const AppModel& model, const RunState& run)
{
    // Plain texts, shown as they are.
    const auto last = lastKind(model);
    if (model.isInstalling()) {
        if (run.stopRequested)
            return QStringLiteral("Stopping after this item\u2026");
        if (last == AppModel::RunKind::Kind::update)
            return QStringLiteral("Updating\u2026");
        if (last == AppModel::RunKind::Kind::setup)
            return QStringLiteral("Applying Setup\u2026");
        if (last == AppModel::RunKind::Kind::remove)
            return QStringLiteral("Uninstalling\u2026");
        return QStringLiteral("Installing\u2026");
    }
    if (!run.plan.steps.isEmpty()) {
        if (run.stopRequested)
            return QStringLiteral("Stopped");
        const qsizetype failures = run.failures();
        if (failures == 0)
            return QStringLiteral("All done");
        // Example: 1 failure gives "Finished with 1 problem"; 3 failures give "Finished with 3
        // problems".
        return QStringLiteral("Finished with %1 %2")
            .arg(QString::number(failures), failures == 1 ? QStringLiteral("problem") : QStringLiteral("problems"));
    }
    if (last == AppModel::RunKind::Kind::update)
        return QStringLiteral("Everything is up to date");
    if (last == AppModel::RunKind::Kind::setup)
        return QStringLiteral("Nothing to apply");
    if (last == AppModel::RunKind::Kind::remove)
        return QStringLiteral("Nothing to uninstall");
    return QStringLiteral("Everything is already installed");
}

QString RunView::stepName(const AppModel& model, const InstallStep::Action& action)
{
    // A step with an item is named by the model's display title for that item; any other step by
    // the action's own name.
    if (const Item* item = action.item())
        return model.displayEntry(*item).title;
    return action.name();
}

QString RunView::stopAfterTitle(const AppModel& model, const RunState& run)
{
    // No running step gives the generic title, one names that step, and two or more give "Stop
    // After These".
    if (run.running.isEmpty())
        return tr("Stop After This Item");
    if (run.running.size() == 1)
        return tr("Stop After %1").arg(stepName(model, run.running.first().action));
    return tr("Stop After These");
}

RunView::Progress RunView::progress(const AppModel& model, const RunState& run)
{
    // Preparing takes precedence over downloading, and downloading over installing. Example: 3
    // downloads give an indeterminate bar titled "Downloading 3 apps and tools at once…".
    if (model.isPreparing())
        return {Progress::Kind::indeterminate, tr("Updating Homebrew's package list\u2026")};
    if (model.downloadingCount() >= 1)
        return {Progress::Kind::indeterminate,
                tr("Downloading %1 apps and tools at once\u2026").arg(model.downloadingCount())};
    if (model.isInstalling())
        return {Progress::Kind::determinate, QString(), int(run.outcomes.size()), int(run.plan.steps.size())};
    // The default Progress has kind none, which hides the bar.
    return {};
}

QString RunView::progressValue(int done, int total)
{
    return tr("%1 of %2 done").arg(done).arg(total);
}

std::optional<RunView::Banner> RunView::banner(const AppModel& model, const RunState& run)
{
    // Being offline during an install gives the orange warning. After the run, a lost connection
    // with failures gives orange if still offline and green once back. Every other case gives no
    // banner.
    const bool offline = model.connection() == AppModel::Connection::offline;
    if (offline && model.isInstalling())
        return Banner{QStringLiteral("wifi.slash"), style::SystemColor::orange,
                      tr("The connection dropped. Downloads fail until it's back; Retry Unfinished picks up "
                         "whatever didn't finish.")};
    if (model.lostConnectionDuringRun() && !model.isInstalling() && run.failures() > 0) {
        if (offline)
            return Banner{QStringLiteral("wifi.slash"), style::SystemColor::orange,
                          tr("The connection dropped during this run. Retry once you're back online.")};
        return Banner{QStringLiteral("wifi"), style::SystemColor::green,
                      tr("You're back online. Retry Unfinished to finish what the dropped connection stopped.")};
    }
    return std::nullopt;
}

// A pending timer already covers this change.
void RunView::scheduleRefresh()
{
    if (m_refreshTimer->isActive())
        return;
    // The first change shows on the next turn; a burst after it waits out
    // the rest of the interval.
    const qint64 since = m_lastRefresh.isValid() ? m_lastRefresh.elapsed() : refreshInterval;
    // Example: a redraw 30 ms ago gives a 70 ms delay. With no earlier redraw, since equals
    // refreshInterval, so the delay is 0. A redraw 150 ms ago gives -50, which std::max clamps to
    // 0.
    m_refreshTimer->start(int(std::max<qint64>(0, refreshInterval - since)));
}

void RunView::refresh()
{
    // Stopping the timer lets a direct call cancel a pending redraw. Restarting m_lastRefresh
    // makes scheduleRefresh measure from this redraw.
    m_refreshTimer->stop();
    m_lastRefresh.start();
    // With no run, every widget keeps what it showed last.
    if (!m_model || !m_model->run())
        return;
    const AppModel& model = *m_model;
    const RunState& run = *model.run();
    const bool installing = model.isInstalling();

    m_headline->setText(headline(model, run));

    const Progress shown = progress(model, run);
    // The title shows only over an indeterminate bar; a determinate bar gives its count in the
    // accessible description instead.
    m_progressTitle->setVisible(shown.kind == Progress::Kind::indeterminate);
    m_progress->setVisible(shown.kind != Progress::Kind::none);
    if (shown.kind == Progress::Kind::indeterminate) {
        m_progressTitle->setText(shown.title);
        // A range of 0 to 0 makes QProgressBar show a busy indicator rather than a fill.
        m_progress->setRange(0, 0);
        m_progress->setAccessibleName(shown.title);
        m_progress->setAccessibleDescription(QString());
    } else if (shown.kind == Progress::Kind::determinate) {
        // The max keeps the range non-empty. With total 0, a 0-to-0 range would turn the bar into
        // a busy indicator; 0 to 1 shows it empty.
        m_progress->setRange(0, std::max(shown.total, 1));
        m_progress->setValue(shown.done);
        m_progress->setAccessibleName(tr("Install progress"));
        m_progress->setAccessibleDescription(progressValue(shown.done, shown.total));
    }

    const std::optional<Banner> note = banner(model, run);
    m_banner->setVisible(note.has_value());
    if (note) {
        setSymbol(*m_bannerIcon, note->symbol, note->color);
        m_bannerText->setText(note->text);
        style::setTextColor(*m_bannerText, note->color);
    }
    m_note->setVisible(model.runNote().has_value());
    // The text is set even while the note is hidden; it is empty when there is no run note.
    m_noteText->setText(plainText::forLines(model.runNote().value_or(QString())));

    // The rows: made again only for another plan.
    if (run.plan.steps != m_rowSteps)
        rebuildRows(run.plan.steps);
    // This follows any rebuild, so the rows of a fresh first slice that are in view get their
    // states in this redraw.
    showStates();
    const QList<Item>& skipped = run.plan.alreadyInstalled;
    m_skipped->setVisible(!skipped.isEmpty());
    if (!skipped.isEmpty()) {
        QStringList titles;
        titles.reserve(skipped.size());
        for (const Item& item : skipped)
            titles.append(model.displayEntry(item).title);
        m_skipped->setList(tr("Already installed, skipped: "), titles);
        m_skipped->setToolTip(plainText::listForToolTip({}, titles));
    }

    // The buttons: the stop buttons while it runs, the others once it ended.
    const bool stopped = run.stopRequested;
    const bool installer = model.isRunningInstaller();
    m_stopNow->setVisible(installing);
    m_stopAfter->setVisible(installing);
    // Stop Now needs at least one running step, and it is disabled while preparing or while the
    // installer runs.
    m_stopNow->setEnabled(!model.isPreparing() && !run.running.isEmpty() && !installer);
    m_stopNow->setToolTip(
        installer ? tr("macOS's installer is running with admin rights and can't be stopped partway. Stop After waits "
                       "for it.")
                  : tr("End this install right away and skip the rest"));
    m_stopAfter->setText(buttonTitle(stopAfterTitle(model, run), m_stopAfter->fontMetrics(), widestStopAfter));
    // Once a stop has been requested, Stop After cannot be pressed again.
    m_stopAfter->setEnabled(!stopped && !model.isPreparing());

    const bool setupRun = lastKind(model) == AppModel::RunKind::Kind::setup;
    const bool offline = model.connection() == AppModel::Connection::offline;
    // Retry shows only after the run has ended, and only with failures or after a stop. Offline it
    // is disabled, except for setup runs.
    m_retry->setVisible(!installing && (run.failures() > 0 || stopped));
    m_retry->setEnabled(!offline || setupRun);
    const bool prominent = model.lostConnectionDuringRun() && !offline;
    // The wanted state is compared with the button's "prominent" property, which the else branch
    // clears by hand, so the button is restyled only when its state changes.
    if (prominent != m_retry->property("prominent").toBool()) {
        if (prominent) {
            style::makeProminent(*m_retry);
        } else {
            m_retry->setPalette(m_plainRetry);
            m_retry->setProperty("prominent", false);
        }
    }
    m_done->setVisible(!installing);
    m_done->setEnabled(!installing);
}

bool RunView::event(QEvent* event)
{
    // A dialog records its default button only when the button is set as
    // default inside it; without that record no default is left once focus
    // has passed through another button.
    if (event->type() == QEvent::ParentChange && qobject_cast<QDialog*>(window())) {
        // Clearing the flag first means the next call sets it anew, whatever the button held
        // before.
        m_done->setDefault(false);
        m_done->setDefault(true);
    }
    return QWidget::event(event);
}

void RunView::rebuildRows(const QList<InstallStep>& steps)
{
    // The timer is stopped so that no further slice of the old plan is made after the switch.
    m_rowTimer->stop();
    // Deleting thousands of rows takes longer than a turn may: they leave
    // the list now and are deleted on later turns.
    for (QWidget* block : std::as_const(m_rowBlocks)) {
        m_rowsLayout->removeWidget(block);
        block->hide();
        // The hidden blocks wait in m_retired as QPointers until deleteRetiredRows deletes them.
        m_retired.append(block);
    }
    if (!m_retired.isEmpty())
        m_retireTimer->start(0);
    m_rowBlocks.clear();
    m_rows.clear();
    // Resetting to 0 marks that no row of the new plan shows the run yet.
    m_nextState = 0;
    m_rowSteps = steps;
    // The first slice comes with this redraw, which sets its rows' states.
    makeRows();
}

void RunView::makeRows()
{
    if (!m_model || madeAllRows())
        return;
    auto* block = new QWidget(m_list->widget());
    block->setObjectName(QStringLiteral("runStepBlock"));
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    // Rows inside a block are spaced like the blocks themselves, so the gap between rows looks the
    // same across block boundaries.
    blockLayout->setSpacing(m_rowsLayout->spacing());
    const qsizetype first = m_rows.size();
    // The first slice holds firstRows rows and each later slice rowsPerSlice, capped at the plan's
    // size. Example: 45 steps make blocks ending at rows 20, 30, 40 and 45.
    const qsizetype end = std::min<qsizetype>(m_rowSteps.size(), first + (first == 0 ? firstRows : rowsPerSlice));
    while (m_rows.size() < end) {
        auto* row = new StepRow(*m_model, m_rowSteps[m_rows.size()], block);
        blockLayout->addWidget(row);
        m_rows.append(row);
    }
    // The index equals the number of blocks so far, so each block goes after the earlier ones and
    // before the skipped note and the stretch.
    m_rowsLayout->insertWidget(int(m_rowBlocks.size()), block);
    m_rowBlocks.append(block);
    // A later slice shows its rows as the run is now.
    if (first > 0 && m_model->run()) {
        const RunState& run = *m_model->run();
        for (qsizetype index = first; index < m_rows.size(); ++index)
            showState(*m_rows[index], run);
        // If the background pass has already reached this slice, it skips the rows just shown.
        // Example: m_nextState 20 with a slice of rows 20 to 30 becomes 30.
        if (m_nextState >= first)
            m_nextState = m_rows.size();
    }
    if (!madeAllRows())
        m_rowTimer->start(0);
}

void RunView::showState(StepRow& row, const RunState& run) const
{
    const InstallStep& step = row.step();
    // The row gets the step's outcome, its log, and whether it is among the running steps.
    row.setState(run.outcome(step.action), run.logs.value(step.action), run.running.contains(step));
}

void RunView::showStates()
{
    m_stateTimer->stop();
    // The background pass starts again from row 0, even though the rows in view are about to be
    // updated.
    m_nextState = 0;
    if (!m_model || !m_model->run())
        return;
    const RunState& run = *m_model->run();
    const auto [first, end] = rowsInView();
    for (qsizetype index = first; index < end; ++index)
        showState(*m_rows[index], run);
    // The first batch of the background pass runs in this same call.
    showNextStates();
}

void RunView::showNextStates()
{
    if (!m_model || !m_model->run())
        return;
    const RunState& run = *m_model->run();
    // A row already showing the run costs next to nothing; one that changes
    // costs a new layout of itself.
    QElapsedTimer spent;
    spent.start();
    const qsizetype least = m_nextState + fewestPerTurn;
    // Each turn shows the state on at least fewestPerTurn (40) rows, then on more while less than
    // turnMilliseconds (20 ms) has passed. Example: 200 slow rows take 40 rows now and the rest on
    // later turns.
    while (m_nextState < m_rows.size() && (m_nextState < least || spent.elapsed() < turnMilliseconds))
        showState(*m_rows[m_nextState++], run);
    if (m_nextState < m_rows.size())
        m_stateTimer->start(0);
}

std::pair<qsizetype, qsizetype> RunView::rowsInView() const
{
    // The blocks stand one below the other in plan order, the first holding
    // firstRows rows and each other rowsPerSlice.
    const int top = -m_list->widget()->y();
    const int bottom = top + m_list->viewport()->height();
    const auto begin = m_rowBlocks.cbegin();
    // The blocks are stacked in order, so "bottom above top" holds for a prefix of them. That lets
    // both bounds be found by binary search.
    const auto firstBlock = std::partition_point(
        begin, m_rowBlocks.cend(), [top](const QWidget* block) { return block->geometry().bottom() < top; });
    const auto endBlock = std::partition_point(
        firstBlock, m_rowBlocks.cend(), [bottom](const QWidget* block) { return block->geometry().top() <= bottom; });
    const auto rowsBefore = [this](qsizetype blocks) {
        // Example: 0 blocks mean 0 rows, 1 block 20 rows, 3 blocks 20 + 2 × 10 = 40 rows. The cap
        // to the rows made covers a last block that is short.
        const qsizetype rows = blocks == 0 ? 0 : firstRows + (blocks - 1) * rowsPerSlice;
        return std::min<qsizetype>(rows, m_rows.size());
    };
    // Blocks not laid out yet may claim more; the list never shows more.
    const qsizetype first = rowsBefore(firstBlock - begin);
    return {first, std::min<qsizetype>(rowsBefore(endBlock - begin), first + fewestPerTurn)};
}

void RunView::deleteRetiredRows()
{
    QElapsedTimer spent;
    spent.start();
    qsizetype deleted = 0;
    // deleted counts blocks, so each turn deletes at least fewestPerTurn / rowsPerSlice = 4 of
    // them, then more until 20 ms have passed.
    while (!m_retired.isEmpty() && (deleted < fewestPerTurn / rowsPerSlice || spent.elapsed() < turnMilliseconds)) {
        // If a block was already destroyed, the QPointer gives null, and deleting null does
        // nothing.
        delete m_retired.takeLast().data();
        ++deleted;
    }
    if (!m_retired.isEmpty())
        m_retireTimer->start(0);
}

QString RunView::headline() const
{
    return m_headline->text();
}

QString RunView::bannerText() const
{
    // A hidden banner gives an empty string even if its label still holds the last text.
    return m_banner->isHidden() ? QString() : m_bannerText->text();
}

QString RunView::noteText() const
{
    return m_note->isHidden() ? QString() : m_noteText->text();
}

void RunView::stopNow()
{
    // If the model is gone, this and the other button actions do nothing.
    if (m_model)
        m_model->stop();
}

void RunView::stopAfterCurrent()
{
    if (m_model)
        m_model->stopAfterCurrent();
}

void RunView::retryUnfinished()
{
    // Planned afresh from this Mac: what finished is not done again. A run
    // the model refuses leaves the sheet as it was.
    if (m_model && m_model->lastRun())
        startRun(*m_model, *m_model->lastRun());
}

void RunView::dismissRun()
{
    if (m_model)
        m_model->dismissRun();
}

} // namespace tolva
