/*
 * Drives the "Clean Up Homebrew" sheet through the phases of CleanupSheet::Phase. When shown, it
 * starts two brew dry runs and shows what they would remove; on request it runs autoremove and
 * cleanup and reports the result or the error. Every phase change goes through setPhase, which
 * tears down and rebuilds the body and the button row, so widget pointers such as m_cleanUp are
 * good only until the next change. Closing is refused while cleaning. The clean-up work runs
 * through startTask on the model and refreshes the installed state when it ends.
 */
#include "ui/items/CleanupSheet.h"

#include "system/ToolRunner.h"
#include "ui/common/FormPanel.h"
#include "ui/common/PlainText.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/Sheet.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolva {
namespace {

// Each dry run measures what the matching real command below would do; cleanup is measured and run
// with the same --prune=all.
const QStringList cleanupDryRun{QStringLiteral("cleanup"), QStringLiteral("--prune=all"), QStringLiteral("--dry-run")};
const QStringList autoremoveDryRun{QStringLiteral("autoremove"), QStringLiteral("--dry-run")};
const QStringList autoremove{QStringLiteral("autoremove")};
const QStringList cleanup{QStringLiteral("cleanup"), QStringLiteral("--prune=all")};

// The form as tall as its rows at the sheet's width, up to its limit;
// beyond that it scrolls.
void fitFormHeight(QScrollArea& scroll)
{
    // A scroll area without a form has nothing to measure, so its height is left as it is.
    QWidget* form = scroll.widget();
    if (!form)
        return;
    // Activating the layout first makes the measurement count rows whose visibility just changed,
    // such as the names under the disclosure.
    form->layout()->activate();
    // Wrapped text makes the height depend on the width. A form needing 340 is capped at 260 and
    // scrolls; one needing 120 gets exactly 120.
    const int needed = form->hasHeightForWidth() ? form->heightForWidth(scroll.width()) : form->sizeHint().height();
    scroll.setFixedHeight(std::min(needed, CleanupSheet::formHeightLimit));
}

// Runs one brew command with the clean environment; its output.
QCoro::Task<QByteArray> brew(Homebrew homebrew, QStringList arguments)
{
    // Callers await this inside try blocks and turn any exception into the message they show.
    return ToolRunner::run(homebrew.executable(), std::move(arguments), homebrew.environment());
}

} // namespace

CleanupSheet::CleanupSheet(AppModel& model, QWidget* parent)
    : QDialog(parent)
    , m_model(&model)
    , m_body(new QVBoxLayout)
    , m_buttons(new QHBoxLayout)
{
    setObjectName(QStringLiteral("cleanupSheet"));
    setWindowTitle(tr("Clean Up Homebrew"));
    // Blocks only the parent window, not the whole app.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    QLabel* title = plainText::label(tr("Clean Up Homebrew"), this);
    title->setObjectName(QStringLiteral("cleanupTitle"));
    title->setFont(style::font(style::TextStyle::title2, QFont::Bold));

    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(style::points(16));
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->setSpacing(style::points(8));

    auto* layout = new QVBoxLayout(this);
    const int padding = style::points(24);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(style::points(16));
    // The dialog takes its layout's size, so it grows or shrinks as rebuild swaps in each phase's
    // widgets.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(title);
    layout->addLayout(m_body);
    layout->addLayout(m_buttons);

    // m_cleanUp is set only in the ready phase and is null otherwise, so this does nothing in
    // other phases; in the ready phase it disables the button while the model installs.
    connect(&model, &AppModel::isInstallingChanged, this, [this] {
        if (m_cleanUp && m_model)
            m_cleanUp->setEnabled(!m_model->isInstalling());
    });
    // Lays out the checking phase at once; the dry runs start only when the sheet is shown.
    rebuild();
}

bool CleanupSheet::hasSomethingToClean(const CleanupPreview& preview)
{
    return preview.space.has_value() || !preview.unneeded.isEmpty();
}

QString CleanupSheet::summary(const CleanupPreview& preview)
{
    QStringList parts;
    // With space "1.2GB" and three names, the two parts join to "Freed about 1.2GB and removed 3
    // unneeded dependencies."
    if (preview.space)
        parts.append(tr("Freed about %1").arg(*preview.space));
    // %n picks the singular or plural form from the count.
    if (const qsizetype n = preview.unneeded.size(); n > 0)
        parts.append(tr("removed %n unneeded dependency", nullptr, int(n)));
    QString text = parts.join(tr(" and "));
    // With only unneeded names, "removed 2 …" becomes "Removed 2 …". With neither part the result
    // is just ".".
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text + u'.';
}

QList<QPushButton*> CleanupSheet::buttons() const
{
    return buttonsIn(*m_buttons);
}

void CleanupSheet::done(int result)
{
    // Escape and both buttons end up here through accept or reject, so all of them leave the sheet
    // open while cleaning.
    if (m_phase.kind() == Phase::Kind::cleaning)
        return;
    // The preview work checks run.live() after its awaits, so once stopped it drops what the dry
    // runs report.
    m_preview.stop();
    QDialog::done(result);
}

void CleanupSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts a fresh preview.
    startPreview();
}

void CleanupSheet::closeEvent(QCloseEvent* event)
{
    // The window's own close control comes through closeEvent rather than done, so it is refused
    // here as well.
    if (m_phase.kind() == Phase::Kind::cleaning) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CleanupSheet::setPhase(Phase phase)
{
    m_phase = std::move(phase);
    // Rebuilding before the signal lets listeners find the new phase's widgets and buttons.
    rebuild();
    emit phaseChanged();
}

void CleanupSheet::startPreview()
{
    // Without the model nothing starts, and the sheet stays in the checking phase.
    if (!m_model)
        return;
    // Read once here, so the work never touches the model after it starts.
    const std::optional<Homebrew> homebrew = m_model->homebrew();
    QPointer<CleanupSheet> self(this);
    // The two dry runs can't be stopped: a sheet closed meanwhile lets them
    // finish and drops what they say.
    auto work = [self, homebrew](ViewTask::Run run) -> QCoro::Task<void> {
        // Nothing has been awaited yet, so self is still this sheet.
        if (!homebrew) {
            self->setPhase(Phase(Phase::Failed{tr("Tolva needs Homebrew for this.")}));
            co_return;
        }
        // Both commands are created before either is awaited, so the two dry runs can run side by
        // side.
        QCoro::Task<QByteArray> space = brew(*homebrew, cleanupDryRun);
        QCoro::Task<QByteArray> unneeded = brew(*homebrew, autoremoveDryRun);
        QByteArray spaceOutput;
        QByteArray unneededOutput;
        std::exception_ptr failure;
        // Both tasks are awaited even when the first fails, so neither is left pending. The first
        // failure is the one reported.
        try {
            spaceOutput = co_await std::move(space);
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            unneededOutput = co_await std::move(unneeded);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        // A stopped run means the sheet finished; a null self means it was destroyed. In either
        // case the result is dropped.
        if (!run.live() || !self)
            co_return;
        if (failure) {
            self->setPhase(Phase(Phase::Failed{userMessage(failure)}));
            co_return;
        }
        // The preview is built from both outputs as text.
        const CleanupPreview preview(QString::fromUtf8(spaceOutput), QString::fromUtf8(unneededOutput));
        self->setPhase(Phase(Phase::Ready{preview}));
    };
    m_preview.start(QStringLiteral("preview"), std::move(work));
}

void CleanupSheet::startCleanUp()
{
    // Only the ready phase can start a clean-up; a second press finds the cleaning phase and
    // returns.
    const auto* ready = std::get_if<Phase::Ready>(&m_phase.value);
    if (!ready || !m_model || !m_model->homebrew())
        return;
    // Copied because setPhase below replaces m_phase and destroys the Ready value that ready
    // points into.
    const CleanupPreview preview = ready->preview;
    const Homebrew homebrew = *m_model->homebrew();
    // Cleaning from here on, before anything is awaited: a second press or
    // Escape finds the sheet busy.
    setPhase(Phase(Phase::Cleaning{}));

    QPointer<CleanupSheet> self(this);
    // Held in its own pointer because the sheet may be gone by the time the refresh runs.
    QPointer<AppModel> model = m_model;
    startTask(*m_model, [self, model, homebrew, preview]() -> QCoro::Task<void> {
        std::optional<QString> failure;
        // One command after the other, without a time limit: a prune can
        // take minutes.
        if (!preview.unneeded.isEmpty()) {
            // autoremove runs only when the dry run listed unneeded formulae.
            try {
                co_await brew(homebrew, autoremove);
            } catch (...) {
                failure = userMessage(std::current_exception());
            }
        }
        // cleanup runs unless autoremove failed, even when no space was announced.
        if (!failure) {
            try {
                co_await brew(homebrew, cleanup);
            } catch (...) {
                failure = userMessage(std::current_exception());
            }
        }
        // Done carries the preview announced before cleaning. If the sheet is gone, only the
        // refresh below happens.
        if (self)
            self->setPhase(failure ? Phase(Phase::Failed{*failure}) : Phase(Phase::Done{preview}));
        // What was removed leaves the installed state, failed or not.
        if (model)
            co_await model->refreshInstalled();
    });
}

QPushButton* CleanupSheet::addButton(const QString& text, const char* name)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    // Only the button each phase marks as default reacts to Return.
    button->setAutoDefault(false);
    // Added after the stretch that rebuild puts first, so buttons line up on the right.
    m_buttons->addWidget(button);
    return button;
}

QWidget* CleanupSheet::buildForm(const CleanupPreview& preview)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("cleanupFormScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The panel follows the area's width, so rows wrap instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sheet width less the top layout's padding on each side.
    const int width = sheetWidth - 2 * style::points(24);
    scroll->setFixedWidth(width);

    auto* panel = new FormPanel;
    panel->setObjectName(QStringLiteral("cleanupForm"));
    auto* rows = new QVBoxLayout(panel);
    const int inset = style::points(12);
    rows->setContentsMargins(inset, inset, inset, inset);
    rows->setSpacing(style::points(10));
    if (preview.space) {
        auto* row = new QHBoxLayout;
        row->setSpacing(style::points(12));
        QLabel* label = plainText::label(tr("Old versions and downloads"), panel);
        QLabel* value = plainText::label(plainText::forLine(*preview.space), panel);
        value->setObjectName(QStringLiteral("cleanupSpace"));
        style::setTextColor(*value, style::SystemColor::secondary);
        row->addWidget(label);
        row->addStretch(1);
        row->addWidget(value);
        rows->addLayout(row);
    }
    // The disclosure and its names appear only when the dry run listed unneeded formulae.
    if (!preview.unneeded.isEmpty()) {
        auto* disclosure = new QToolButton(panel);
        disclosure->setObjectName(QStringLiteral("cleanupUnneeded"));
        disclosure->setText(tr("%n unneeded dependency", nullptr, int(preview.unneeded.size())));
        disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        disclosure->setAutoRaise(true);
        disclosure->setIconSize(QSize(style::points(12), style::points(12)));
        QLabel* names = plainText::label(plainText::joined(preview.unneeded, QStringLiteral(", ")), panel);
        names->setObjectName(QStringLiteral("cleanupUnneededNames"));
        names->setWordWrap(true);
        style::setTextColor(*names, style::SystemColor::secondary);
        names->hide();
        const QColor chevron = style::color(style::SystemColor::secondary, palette());
        // Sets the chevron, the accessible state and the names' visibility, then refits the scroll
        // height to the new rows.
        const auto follow = [disclosure, names, chevron, scroll](bool open) {
            disclosure->setIcon(symbols::pixmap(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                                style::points(12), chevron, disclosure->devicePixelRatioF()));
            disclosure->setAccessibleDescription(open ? tr("Expanded") : tr("Collapsed"));
            names->setVisible(open);
            fitFormHeight(*scroll);
        };
        follow(false);
        // Hidden names mean the list is closed, so a click opens it, and the other way round.
        connect(disclosure, &QToolButton::clicked, panel, [names, follow] { follow(names->isHidden()); });
        rows->addWidget(disclosure, 0, Qt::AlignLeft);
        rows->addWidget(names);
    }
    scroll->setWidget(panel);
    // Measured only after the panel is in the scroll area, since fitFormHeight reads it from
    // there.
    fitFormHeight(*scroll);
    return scroll;
}

void CleanupSheet::rebuild()
{
    // Each widget is deleted along with its layout item, so nothing from the last phase is left
    // behind.
    while (QLayoutItem* item = m_body->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    while (QLayoutItem* item = m_buttons->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Its button was just deleted, and only the ready phase sets it again.
    m_cleanUp = nullptr;
    // The stretch comes first so that the buttons added after it sit on the right.
    m_buttons->addStretch(1);
    const int width = sheetWidth - 2 * style::points(24);
    const auto text = [this, width](const QString& content, style::SystemColor color) {
        // Both messages hold what Homebrew said: its size, or its error.
        QLabel* label = plainText::label(plainText::forLines(content), this);
        label->setObjectName(QStringLiteral("cleanupMessage"));
        label->setWordWrap(true);
        label->setFixedWidth(width);
        style::setTextColor(*label, color);
        return label;
    };
    const auto doneButton = [this] {
        QPushButton* done = addButton(tr("Done"), "cleanupDone");
        done->setDefault(true);
        connect(done, &QPushButton::clicked, this, &QDialog::accept);
    };

    switch (m_phase.kind()) {
    case Phase::Kind::checking: {
        // Checking offers Done, so the sheet can be closed before the dry runs end; done then
        // stops the preview.
        auto* progress = new ProgressIndicator(tr("Checking what can be removed\u2026"),
                                               ProgressIndicator::Size::regular, this);
        progress->setObjectName(QStringLiteral("cleanupProgress"));
        progress->setFixedWidth(width);
        m_body->addWidget(progress);
        doneButton();
        break;
    }
    case Phase::Kind::ready: {
        const CleanupPreview& preview = std::get<Phase::Ready>(m_phase.value).preview;
        // An empty preview shows a message and a Done button instead of the form and Clean Up.
        if (!hasSomethingToClean(preview)) {
            m_body->addWidget(text(tr("Nothing to clean up. Homebrew has no old versions, cached downloads or unneeded "
                                      "dependencies."),
                                   style::SystemColor::secondary));
            doneButton();
            break;
        }
        m_body->addWidget(buildForm(preview));
        QLabel* note = text(tr("Removes versions you're no longer using, every cached download, and formulae that were "
                               "only installed for something you've since removed."),
                            style::SystemColor::secondary);
        note->setObjectName(QStringLiteral("cleanupNote"));
        note->setFont(style::font(style::TextStyle::callout));
        m_body->addWidget(note);
        QPushButton* cancel = addButton(tr("Cancel"), "cleanupCancel");
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        m_cleanUp = addButton(tr("Clean Up"), "cleanupCleanUp");
        m_cleanUp->setDefault(true);
        // Disabled without the model or while it installs; the connection made in the constructor
        // keeps this up to date.
        m_cleanUp->setEnabled(m_model && !m_model->isInstalling());
        connect(m_cleanUp, &QPushButton::clicked, this, &CleanupSheet::startCleanUp);
        break;
    }
    case Phase::Kind::cleaning: {
        // No buttons while cleaning: the sheet can only wait.
        auto* progress = new ProgressIndicator(tr("Cleaning up\u2026"), ProgressIndicator::Size::regular, this);
        progress->setObjectName(QStringLiteral("cleanupProgress"));
        progress->setFixedWidth(width);
        m_body->addWidget(progress);
        break;
    }
    case Phase::Kind::done: {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("cleanupResult"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(style::points(6));
        auto* symbol = new QLabel(row);
        // The symbol matches the font's line height. The summary gets the width left after the
        // symbol and the spacing, so the row fits the same width as the other messages.
        const int size = QFontMetrics(font()).height();
        symbol->setPixmap(symbols::pixmap(QStringLiteral("checkmark.circle.fill"), size,
                                          style::color(style::SystemColor::green, palette()), devicePixelRatioF()));
        QLabel* summaryText = text(summary(std::get<Phase::Done>(m_phase.value).preview), style::SystemColor::primary);
        summaryText->setFixedWidth(width - size - style::points(6));
        line->addWidget(symbol, 0, Qt::AlignTop);
        line->addWidget(summaryText, 1);
        m_body->addWidget(row);
        doneButton();
        break;
    }
    case Phase::Kind::failed:
        // The failure message is shown in red as given, with Done as the only way out.
        m_body->addWidget(text(std::get<Phase::Failed>(m_phase.value).message, style::SystemColor::red));
        doneButton();
        break;
    }
}

} // namespace tolva
