/*
 * Builds the row for one recorded step of a past run: a colored outcome symbol, the title, the
 * outcome text on the right, and, for a failed step that left output, a console showing that
 * output. outcomeLabel and outcomeSymbol are static mappings from the step's result, and for the
 * label also its verb, to text and to a symbol; the label also forms part of the row's accessible
 * name.
 */
#include "ui/items/HistoryStepRow.h"

#include "engine/ExitStatus.h"
#include "ui/common/ConsoleView.h"
#include "ui/common/PlainText.h"
#include "ui/common/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tolva {

HistoryStepRow::HistoryStepRow(RunRecord::Step step, QWidget* parent)
    : QWidget(parent)
    , m_step(std::move(step))
{
    setObjectName(QStringLiteral("historyStep"));
    const Symbol symbol = outcomeSymbol(m_step.result);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("historyStepSymbol"));
    const int frame = style::points(16);
    // A fixed width keeps the titles of all rows aligned, whatever the symbol's shape.
    icon->setFixedWidth(frame);
    icon->setAlignment(Qt::AlignCenter);
    // Drawn at the widget's device pixel ratio, so the symbol stays sharp on high-density screens.
    icon->setPixmap(symbols::pixmap(symbol.name, style::points(14), style::color(symbol.color, palette()),
                                    devicePixelRatioF()));
    QLabel* title = plainText::label(plainText::forLine(m_step.title), this);
    title->setObjectName(QStringLiteral("historyStepTitle"));
    QLabel* outcome = plainText::label(outcomeLabel(m_step), this);
    outcome->setObjectName(QStringLiteral("historyStepOutcome"));
    outcome->setFont(style::font(style::TextStyle::callout));
    style::setTextColor(*outcome, style::SystemColor::secondary);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(style::points(8));
    line->addWidget(icon, 0, Qt::AlignVCenter);
    line->addWidget(title, 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(outcome, 0, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style::points(4));
    layout->addLayout(line);
    // A console is made only for a failed step with output; a failed step without output shows
    // just the line.
    if (const auto* failed = std::get_if<RunRecord::Step::Result::Failed>(&m_step.result.value);
        failed && !failed->output.isEmpty()) {
        m_console = new ConsoleView(failed->output, style::points(140), this);
        layout->addWidget(m_console);
    }
    // Read as one element.
    setAccessibleName(m_step.title + QStringLiteral(", ") + outcomeLabel(m_step));
}

QString HistoryStepRow::outcomeLabel(const RunRecord::Step& step)
{
    using Result = RunRecord::Step::Result;
    // Failures are checked first: when ExitStatus::shown gives a code, such as 1, the result is
    // "Failed (exit 1)"; when it gives none, just "Failed".
    if (const auto* failed = std::get_if<Result::Failed>(&step.result.value)) {
        const std::optional<qint32> status = ExitStatus::shown(failed->status);
        return status ? tr("Failed (exit %1)").arg(*status) : tr("Failed");
    }
    if (const auto* skipped = std::get_if<Result::Skipped>(&step.result.value))
        return tr("Skipped: %1").arg(plainText::forLine(skipped->reason));
    // A step with no verb counts as installed.
    switch (step.verb.value_or(RunRecord::Step::Verb::installed)) {
    case RunRecord::Step::Verb::updated:
        return tr("Updated");
    case RunRecord::Step::Verb::uninstalled:
        return tr("Uninstalled");
    case RunRecord::Step::Verb::done:
        return tr("Done");
    case RunRecord::Step::Verb::installed:
        break;
    }
    return tr("Installed");
}

HistoryStepRow::Symbol HistoryStepRow::outcomeSymbol(const RunRecord::Step::Result& result)
{
    // Only the result's kind decides the symbol, so updated, uninstalled and done steps show the
    // same green check as installed ones.
    switch (result.kind()) {
    case RunRecord::Step::Result::Kind::failed:
        return {QStringLiteral("xmark.octagon.fill"), style::SystemColor::red};
    case RunRecord::Step::Result::Kind::skipped:
        return {QStringLiteral("minus.circle"), style::SystemColor::secondary};
    case RunRecord::Step::Result::Kind::installed:
        break;
    }
    return {QStringLiteral("checkmark.circle.fill"), style::SystemColor::green};
}

} // namespace tolva
