#include "ui/run/RunView.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolva {
namespace {

std::optional<AppModel::RunKind::Kind> lastKind(const AppModel& model)
{
    if (!model.lastRun())
        return std::nullopt;
    return model.lastRun()->kind();
}

// The symbol and tint of a step's state.
std::pair<QString, style::SystemColor> mark(const AppModel& model, const RunState& run, const InstallStep& step)
{
    if (const auto outcome = run.outcome(step.action)) {
        switch (outcome->kind()) {
        case RunState::Outcome::Kind::installed:
            return {QStringLiteral("checkmark.circle.fill"), style::SystemColor::green};
        case RunState::Outcome::Kind::failed:
            return {QStringLiteral("xmark.octagon.fill"), style::SystemColor::red};
        case RunState::Outcome::Kind::skipped:
            return {QStringLiteral("minus.circle"), style::SystemColor::secondary};
        }
    }
    const bool running = std::any_of(run.running.cbegin(), run.running.cend(),
                                     [&step](const InstallStep& current) { return current == step; });
    if (running && model.isInstalling())
        return {QStringLiteral("hourglass"), style::SystemColor::accent};
    return {QStringLiteral("circle"), style::SystemColor::tertiary};
}

} // namespace

RunView::RunView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_headline(plainText::label(QString(), this))
    , m_steps(new QListWidget(this))
    , m_done(new QPushButton(tr("Done"), this))
{
    setObjectName(QStringLiteral("runView"));
    m_headline->setObjectName(QStringLiteral("runHeadline"));
    m_headline->setFont(style::font(style::TextStyle::title2, QFont::Bold));
    m_steps->setObjectName(QStringLiteral("runSteps"));
    m_steps->setSelectionMode(QAbstractItemView::NoSelection);
    m_steps->setFocusPolicy(Qt::NoFocus);
    m_done->setObjectName(QStringLiteral("runDone"));
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->closeRun();
    });

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_done);

    auto* layout = new QVBoxLayout(this);
    const int margin = style::points(24);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(style::points(16));
    layout->addWidget(m_headline);
    layout->addWidget(m_steps, 1);
    layout->addLayout(buttons);
    setFixedSize(style::points(680), style::points(560));

    connect(&model, &AppModel::runChanged, this, [this] { follow(); });
    connect(&model, &AppModel::isInstallingChanged, this, [this] { follow(); });
    connect(&model, &AppModel::lastRunChanged, this, [this] { follow(); });
    follow();
}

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

QString RunView::stepLine(const AppModel& model, const RunState& run, const InstallStep& step)
{
    const QString title = model.stepTitle(step.action);
    const auto outcome = run.outcome(step.action);
    if (!outcome)
        return title;
    switch (outcome->kind()) {
    case RunState::Outcome::Kind::installed:
        return title;
    case RunState::Outcome::Kind::failed:
        return tr("%1 \u2014 failed (%2)").arg(title, QString::number(std::get<RunState::Outcome::Failed>(outcome->value).status));
    case RunState::Outcome::Kind::skipped:
        return tr("%1 \u2014 %2").arg(title, std::get<RunState::Outcome::Skipped>(outcome->value).reason);
    }
    return title;
}

QString RunView::headline() const
{
    return m_headline->text();
}

QStringList RunView::stepLines() const
{
    QStringList lines;
    for (int row = 0; row < m_steps->count(); ++row)
        lines.append(m_steps->item(row)->text());
    return lines;
}

void RunView::follow()
{
    if (!m_model || !m_model->run())
        return;
    const RunState& run = *m_model->run();
    m_headline->setText(headline(*m_model, run));
    m_done->setEnabled(!m_model->isInstalling());

    const QList<InstallStep>& steps = run.plan.steps;
    while (m_steps->count() > steps.size())
        delete m_steps->takeItem(m_steps->count() - 1);
    const int iconSize = style::points(16);
    m_steps->setIconSize(QSize(iconSize, iconSize));
    for (int row = 0; row < steps.size(); ++row) {
        if (row >= m_steps->count())
            m_steps->addItem(new QListWidgetItem());
        QListWidgetItem* line = m_steps->item(row);
        line->setText(stepLine(*m_model, run, steps[row]));
        const auto [symbol, tint] = mark(*m_model, run, steps[row]);
        line->setIcon(symbols::pixmap(symbol, iconSize, style::color(tint, palette()), devicePixelRatioF()));
    }
}

} // namespace tolva
