/*
 * Draws one step of a run as a title line (a state symbol or spinner, the title and a status) with
 * optional pieces below it. The pieces sit in a fixed order of slots, and place() creates or
 * deletes each one on demand. setState is the only entry point. From the outcome, the kept log,
 * whether the step runs now and the model, it recomputes the symbol, status, slow note, live
 * output, details, Command Line Tools hint and App Store button. m_slots records the piece in each
 * slot so that slotIndex can find layout positions. The static helpers work from their arguments
 * alone.
 */
#include "ui/run/StepRow.h"

#include "engine/ExitStatus.h"
#include "model/Settings.h"
#include "system/CommandLineToolsInstaller.h"
#include "ui/common/ConsoleView.h"
#include "ui/common/DataLabels.h"
#include "ui/common/PlainText.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/Symbols.h"
#include "ui/run/InstallCommandLineTools.h"
#include "ui/run/SlowStepNote.h"
#include "ui/run/StepDetails.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolva {
namespace {

using Kind = InstallStep::Action::Kind;

// The places under the title line, top to bottom.
enum Slot { slowNoteSlot, liveSlot, installedDetailsSlot, hintSlot, appStoreSlot, failedDetailsSlot, slotCount };

// A fixed width for the icon frame, so titles line up whether a symbol or a spinner is shown.
constexpr int iconFrame = style::points(18);
// The widest a status gets; a longer one (a skip reason naming a long
// prerequisite) is cut, so that the title always keeps some room.
constexpr int widestStatus = style::points(240);

// The kinds for which offersAppStore goes on to look at the action's item.
bool isItemAction(Kind kind)
{
    return kind == Kind::install || kind == Kind::update || kind == Kind::replace || kind == Kind::remove
        || kind == Kind::hold;
}

// A small button that Return never presses: in the run sheet Return
// belongs to Done.
void makeSmall(QPushButton& button)
{
    button.setFont(style::font(style::TextStyle::callout));
    button.setAutoDefault(false);
}

} // namespace

// The title is set once from model.stepTitle. The setState call at the end draws the waiting
// state: a tertiary circle and "Waiting".
StepRow::StepRow(AppModel& model, InstallStep step, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_step(std::move(step))
    , m_icon(new QLabel(this))
    , m_title(new ElidedLabel(model.stepTitle(m_step.action), this))
    , m_status(new ElidedLabel(QString(), this))
{
    setObjectName(QStringLiteral("stepRow"));
    m_icon->setObjectName(QStringLiteral("stepRowSymbol"));
    m_icon->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("stepRowTitle"));
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    m_status->setObjectName(QStringLiteral("stepRowStatus"));
    m_status->setFont(style::font(style::TextStyle::callout));
    // Fixed size, so the title cannot squeeze the status; setState sets the status width whenever
    // the text changes.
    m_status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    style::setTextColor(*m_status, style::SystemColor::secondary);

    // The spinner is added later into this frame's layout, so it replaces the icon in the same
    // place.
    auto* frame = new QWidget(this);
    frame->setFixedWidth(iconFrame);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(m_icon, 0, Qt::AlignCenter);

    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("stepRowLine"));
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(style::points(10));
    lineLayout->addWidget(frame, 0, Qt::AlignVCenter);
    lineLayout->addWidget(m_title, 1, Qt::AlignVCenter);
    lineLayout->addWidget(m_status, 0, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, style::points(2), 0, style::points(2));
    layout->setSpacing(style::points(6));
    layout->addWidget(line);
    setState(std::nullopt, {}, false);
}

// The outcome is checked first: failure, then skip, then the ended text for the action's kind.
// Without an outcome, a step that is not current waits and a current one gets its in-progress
// text. For example, a failure whose ExitStatus::shown gives 1 reads "Failed (exit 1)", and one
// where it gives none reads "Failed".
QString StepRow::statusText(const InstallStep::Action& action, const std::optional<Outcome>& outcome, bool isCurrent)
{
    // Plain texts, shown as they are.
    const Kind kind = action.kind();
    if (outcome) {
        if (const auto* failed = std::get_if<Outcome::Failed>(&outcome->value)) {
            const std::optional<qint32> status = ExitStatus::shown(failed->status);
            return status ? QStringLiteral("Failed (exit %1)").arg(*status) : QStringLiteral("Failed");
        }
        if (const auto* skipped = std::get_if<Outcome::Skipped>(&outcome->value))
            return QStringLiteral("Skipped: ") + skipped->reason;
        switch (kind) {
        case Kind::update:
        case Kind::replace:
            return QStringLiteral("Updated");
        case Kind::remove:
            return QStringLiteral("Removed");
        case Kind::hold:
            return QStringLiteral("Held");
        case Kind::service:
        case Kind::dotfiles:
        case Kind::preferences:
            return QStringLiteral("Done");
        case Kind::tap:
        case Kind::install:
        case Kind::editorExtension:
        case Kind::globalPackage:
            break;
        }
        return QStringLiteral("Installed");
    }
    if (!isCurrent)
        return QStringLiteral("Waiting");
    switch (kind) {
    case Kind::update:
    case Kind::replace:
        return QStringLiteral("Updating\u2026");
    case Kind::remove:
        return QStringLiteral("Removing\u2026");
    case Kind::hold:
        return QStringLiteral("Holding\u2026");
    case Kind::service:
    case Kind::dotfiles:
    case Kind::preferences:
        return QStringLiteral("Applying\u2026");
    case Kind::tap:
    case Kind::install:
    case Kind::editorExtension:
    case Kind::globalPackage:
        break;
    }
    return QStringLiteral("Installing\u2026");
}

// Returns none for a current step that has not ended, and the caller shows the spinner in its
// place.
std::optional<StepRow::Symbol> StepRow::stateSymbol(const std::optional<Outcome>& outcome, bool isCurrent)
{
    if (outcome) {
        switch (outcome->kind()) {
        case Outcome::Kind::installed:
            return Symbol{QStringLiteral("checkmark.circle.fill"), style::SystemColor::green};
        case Outcome::Kind::failed:
            return Symbol{QStringLiteral("xmark.octagon.fill"), style::SystemColor::red};
        case Outcome::Kind::skipped:
            return Symbol{QStringLiteral("minus.circle"), style::SystemColor::secondary};
        }
    }
    if (isCurrent)
        return std::nullopt;
    return Symbol{QStringLiteral("circle"), style::SystemColor::tertiary};
}

// Offered only for failed item actions whose item is of the mas kind.
bool StepRow::offersAppStore(const InstallStep::Action& action, const std::optional<Outcome>& outcome)
{
    if (!outcome || !outcome->isFailed() || !isItemAction(action.kind()))
        return false;
    const Item* item = action.item();
    return item && item->kind() == Item::Kind::mas;
}

// Starts from the configured appStoreWeb URL, replaces its path and clears its query and fragment.
// For example, id 42 gives the path "/app/id42" on that URL's host.
QUrl StepRow::appStorePage(qint64 id)
{
    QUrl page = Settings::current().appStoreWeb;
    page.setPath(QStringLiteral("/app/id") + QString::number(id));
    page.setQuery(QString());
    page.setFragment(QString());
    return page;
}

void StepRow::openInAppStore()
{
    const Item* item = m_step.action.item();
    // Does nothing for an item that is not a mas app.
    if (!item || !item->masApp())
        return;
    const QUrl page = appStorePage(item->masApp()->id);
    if (page.isValid())
        QDesktopServices::openUrl(page);
}

QString StepRow::title() const
{
    return m_title->text();
}

QString StepRow::status() const
{
    return m_status->text();
}

bool StepRow::showsSpinner() const
{
    // isHidden rather than isVisible, so the answer holds even while the row itself is not on
    // screen.
    return m_spinner && !m_spinner->isHidden();
}

// Layout index 0 is the title line. For example, slot hintSlot with the slow note and installed
// details present gives 1 + 2 = 3.
int StepRow::slotIndex(int slot) const
{
    // After the title line and every piece shown above the slot.
    int index = 1;
    for (int above = 0; above < slot; ++above) {
        if (m_slots[above])
            ++index;
    }
    return index;
}

template <typename Widget, typename Make>
void StepRow::place(Widget*& piece, bool wanted, int slot, Make make)
{
    // Nothing to do when the piece's presence already matches what is wanted.
    if (wanted == (piece != nullptr))
        return;
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (wanted) {
        // make runs only when a piece is created, so its lambdas may capture locals by reference.
        piece = make();
        layout->insertWidget(slotIndex(slot), piece);
        m_slots[slot] = piece;
    } else {
        // Removal goes through m_slots, so the caller must pass the slot the piece actually
        // occupies.
        QWidget* gone = m_slots[slot];
        m_slots[slot] = nullptr;
        piece = nullptr;
        if (gone) {
            layout->removeWidget(gone);
            gone->hide();
            gone->deleteLater();
        }
    }
}

void StepRow::setState(const std::optional<Outcome>& outcome, const QStringList& log, bool isCurrent)
{
    // The model is held by QPointer; once it is gone, the row stays as last drawn.
    if (!m_model)
        return;
    // A redraw of a long run reaches thousands of rows, most as they were.
    // A running row follows the model's output, and the remedy button looks
    // for the tools on every redraw.
    State state{outcome, log, isCurrent};
    if (state == m_shown && !isCurrent && !m_hint)
        return;
    m_shown = std::move(state);
    AppModel& model = *m_model;
    const InstallStep::Action& action = m_step.action;

    // The title line.
    const std::optional<Symbol> symbol = stateSymbol(outcome, isCurrent);
    // A null pixmap also forces drawing, which covers the first call.
    const bool symbolChanged = symbol != m_symbol || m_icon->pixmap().isNull();
    m_symbol = symbol;
    if (m_symbol) {
        if (symbolChanged)
            m_icon->setPixmap(symbols::pixmap(m_symbol->name, style::points(15),
                                              style::color(m_symbol->color, palette()), devicePixelRatioF()));
        m_icon->show();
        if (m_spinner)
            m_spinner->hide();
    } else {
        if (!m_spinner) {
            // Made only the first time a step is current, inside the icon's frame.
            m_spinner = new ProgressIndicator(QString(), ProgressIndicator::Size::small, m_icon->parentWidget());
            m_spinner->setObjectName(QStringLiteral("stepRowSpinner"));
            m_icon->parentWidget()->layout()->addWidget(m_spinner);
        }
        m_icon->hide();
        m_spinner->show();
    }
    const QString status = statusText(action, outcome, isCurrent);
    // Width is recomputed only when the text changes. It is capped at widestStatus plus margins
    // plus one, so a longer status such as a long skip reason is cut and the title keeps its room.
    if (status != m_status->text()) {
        m_status->setText(status);
        // The status keeps the room it needs; the title gets the rest.
        const int needed = m_status->fontMetrics().horizontalAdvance(plainText::forLine(status));
        const QMargins margins = m_status->contentsMargins();
        m_status->setFixedWidth(std::min(needed, widestStatus) + margins.left() + margins.right() + 1);
    }
    // Set on the title line, for example "<title>, Waiting", so the title and status are read as
    // one.
    m_title->parentWidget()->setAccessibleName(m_title->text() + QStringLiteral(", ") + status);

    // While it runs: the note once it runs long, and its output so far.
    const auto started = model.stepStarted().constFind(action);
    // Needs a start time from the model. The note hides itself until two minutes have passed.
    const bool runsLong = isCurrent && !outcome && started != model.stepStarted().cend();
    // place() leaves an existing note alone, so its start is updated here first.
    if (m_slowNote && runsLong)
        m_slowNote->setStarted(*started);
    place(m_slowNote, runsLong, slowNoteSlot, [this, &started] { return new SlowStepNote(*started, this); });

    // Output is shown only while the step runs without an outcome; otherwise the empty list
    // removes the console.
    const QStringList live = isCurrent && !outcome ? model.stepOutput().value(action) : QStringList();
    if (m_live && !live.isEmpty())
        m_live->setLines(live);
    place(m_live, !live.isEmpty(), liveSlot,
          [this, &live] { return new ConsoleView(live, style::points(liveConsoleHeight), this); });

    // Once it ended.
    const auto* failed = outcome ? std::get_if<Outcome::Failed>(&outcome->value) : nullptr;
    const bool installedDetails = outcome && outcome->isInstalled() && !log.isEmpty();
    const bool failedDetails = failed && !failed->output.isEmpty();
    // Failed output takes precedence over the kept log. An installed step shows details only when
    // its log is not empty.
    const int detailsSlot = failedDetails ? failedDetailsSlot : installedDetailsSlot;
    // When the details sit in the other slot, they are removed from that slot so that place below
    // creates them in the new one. The null-returning maker is never called, because wanted is
    // false.
    if (m_details && !m_slots[detailsSlot]) // moved from one kind of ending to the other
        place(m_details, false, detailsSlot == failedDetailsSlot ? installedDetailsSlot : failedDetailsSlot,
              [] { return static_cast<StepDetails*>(nullptr); });
    const QStringList details = failedDetails ? failed->output : log;
    if (m_details && (installedDetails || failedDetails))
        m_details->setLines(details);
    place(m_details, installedDetails || failedDetails, detailsSlot,
          [this, &details] { return new StepDetails(details, this); });

    // Shown only when the failed output mentions the missing Command Line Tools.
    const bool hint = failed && mentionsMissingCommandLineTools(failed->output);
    place(m_hint, hint, hintSlot, [this] {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("commandLineToolsHint"));
        QLabel* text = plainText::label(
            tr("Homebrew needs Apple's Command Line Tools for this. Install them, then Retry Unfinished."), row);
        text->setWordWrap(true);
        text->setFont(style::font(style::TextStyle::callout));
        style::setTextColor(*text, style::SystemColor::secondary);
        m_hintButton = new QPushButton(tr("Install Command Line Tools"), row);
        m_hintButton->setObjectName(QStringLiteral("installCommandLineTools"));
        makeSmall(*m_hintButton);
        connect(m_hintButton, &QPushButton::clicked, this, [this] {
            if (m_model)
                installCommandLineToolsTask(*m_model);
        });
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(style::points(8));
        rowLayout->addWidget(text, 1, Qt::AlignVCenter);
        rowLayout->addWidget(m_hintButton, 0, Qt::AlignVCenter);
        return row;
    });
    // The button dies with its row, so the pointer is cleared whenever the hint is gone.
    if (!m_hint)
        m_hintButton = nullptr;
    else
        m_hintButton->setEnabled(!hasCommandLineTools()); // looked at on every redraw

    place(m_appStore, offersAppStore(action, outcome), appStoreSlot, [this] {
        auto* button = new QPushButton(tr("Open in App Store"), this);
        button->setObjectName(QStringLiteral("openInAppStore"));
        makeSmall(*button);
        connect(button, &QPushButton::clicked, this, &StepRow::openInAppStore);
        return button;
    });
    // Left alignment keeps the button at its natural width instead of stretching across the row.
    if (m_appStore)
        static_cast<QVBoxLayout*>(layout())->setAlignment(m_appStore, Qt::AlignLeft);
}

} // namespace tolva
