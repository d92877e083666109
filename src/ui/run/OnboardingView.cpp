/*
 * Runs the setup assistant as pages indexed by m_page. Page 0 sets up the tools, the last page
 * reviews the picks, and each page between shows step m_page - 1. The assistant owns the pick
 * list: togglePick and removePick change it, and follow() pushes it into the current page and
 * updates the header, Back and the main button. showPage replaces the page widget and then calls
 * follow. Signals about Homebrew and runs also call follow, so the Install button's state stays
 * current.
 */
#include "ui/run/OnboardingView.h"

#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/run/ReviewPage.h"
#include "ui/run/SetupToolsPage.h"
#include "ui/run/StepPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tolva {

OnboardingView::OnboardingView(AppModel& model, QList<OnboardingStep> steps, std::function<void()> finish,
                               QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_steps(std::move(steps))
    , m_finish(std::move(finish))
    , m_title(new QLabel(this))
    , m_pickedCount(new QLabel(this))
    , m_skip(new QPushButton(tr("Skip Setup"), this))
    , m_pageSlot(new QVBoxLayout())
    , m_back(new QPushButton(tr("Back"), this))
    , m_main(new QPushButton(this))
{
    setObjectName(QStringLiteral("onboarding"));
    m_title->setObjectName(QStringLiteral("onboardingTitle"));
    m_title->setFont(style::font(style::TextStyle::headline));
    style::setTextColor(*m_title, style::SystemColor::secondary);
    m_pickedCount->setObjectName(QStringLiteral("onboardingPicked"));
    style::setTextColor(*m_pickedCount, style::SystemColor::secondary);
    m_skip->setObjectName(QStringLiteral("skipSetup"));
    m_back->setObjectName(QStringLiteral("onboardingBack"));
    m_main->setObjectName(QStringLiteral("onboardingMain"));
    // Default and prominent: the main button is the page's primary action.
    m_main->setDefault(true);
    style::makeProminent(*m_main);
    for (QPushButton* button : {m_back, m_main})
        style::makeLarge(*button);

    connect(m_skip, &QPushButton::clicked, this, [this] {
        if (m_finish)
            m_finish();
    });
    connect(m_back, &QPushButton::clicked, this, [this] { goBack(); });
    connect(m_main, &QPushButton::clicked, this, [this] { pressMain(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape clicks Skip, so it runs the same handler as the button.
    connect(escape, &QShortcut::activated, m_skip, &QPushButton::click);
    // Return and Enter click the main button only while it is enabled, for example not while
    // Install waits for Homebrew.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_main->isEnabled())
                m_main->click();
        });
    }

    auto* header = new QHBoxLayout();
    header->setContentsMargins(style::points(24), style::points(14), style::points(24), style::points(14));
    header->setSpacing(style::points(8));
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_pickedCount);
    header->addWidget(m_skip);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(style::points(24), style::points(16), style::points(24), style::points(16));
    footer->setSpacing(style::points(12));
    footer->addWidget(m_back);
    footer->addStretch(1);
    footer->addWidget(m_main);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(style::divider(this));
    layout->addLayout(m_pageSlot, 1);
    layout->addWidget(style::divider(this));
    layout->addLayout(footer);

    // Homebrew and the running state decide whether Install is enabled on the review page.
    connect(&model, &AppModel::homebrewChanged, this, [this] { follow(); });
    connect(&model, &AppModel::isInstallingChanged, this, [this] { follow(); });
    showPage();
}

void OnboardingView::goBack()
{
    // The bounds checks keep m_page within 0 to pageCount() - 1.
    if (m_page <= 0)
        return;
    --m_page;
    showPage();
}

void OnboardingView::goForward()
{
    if (m_page >= pageCount() - 1)
        return;
    ++m_page;
    showPage();
}

void OnboardingView::togglePick(const Item& item)
{
    // removeAll drops the item together with any duplicates, so a second toggle always unpicks.
    if (m_picks.contains(item))
        m_picks.removeAll(item);
    else
        m_picks.append(item);
    follow();
}

void OnboardingView::removePick(const Item& item)
{
    m_picks.removeAll(item);
    follow();
}

void OnboardingView::installPicks()
{
    // Copied to locals first, because members of this view may not outlive finish.
    const QList<Item> picked = m_picks;
    QPointer<AppModel> model = m_model;
    // The assistant goes away with finish; the run goes on without it.
    if (m_finish)
        m_finish();
    if (model)
        startRun(*model, AppModel::RunKind::install(picked));
}

QString OnboardingView::headerTitle() const
{
    if (m_page == 0)
        return tr("Welcome to Tolva");
    if (m_page == pageCount() - 1)
        return tr("Review");
    // The step number is m_page itself: page 1 with 3 steps shows "Step 1 of 3".
    return tr("Step %1 of %2").arg(QString::number(m_page), QString::number(m_steps.size()));
}

void OnboardingView::pressMain()
{
    // On the last page, the main button finishes when nothing is picked and installs otherwise.
    if (m_page == pageCount() - 1) {
        if (m_picks.isEmpty()) {
            if (m_finish)
                m_finish();
        } else {
            installPicks();
        }
        return;
    }
    goForward();
}

void OnboardingView::showPage()
{
    if (m_content) {
        m_pageSlot->removeWidget(m_content);
        // Gone later: a tile's click may be what moved the page.
        m_content->hide();
        m_content->deleteLater();
    }
    // The new page is built from the current picks; follow then hands them over again and updates
    // the buttons.
    m_content = makePage();
    m_pageSlot->addWidget(m_content);
    follow();
}

void OnboardingView::follow()
{
    m_title->setText(headerTitle());
    const int picked = static_cast<int>(m_picks.size());
    // The count is hidden at zero.
    m_pickedCount->setText(tr("%n app picked", nullptr, picked));
    m_pickedCount->setVisible(picked > 0);
    m_back->setVisible(m_page >= 1);
    // The pages show the picks; the picks are the assistant's.
    if (auto* step = qobject_cast<StepPage*>(m_content))
        step->setPicks(m_picks);
    else if (auto* review = qobject_cast<ReviewPage*>(m_content))
        review->setPicks(m_picks);

    if (m_page == pageCount() - 1) {
        if (m_picks.isEmpty()) {
            m_main->setText(tr("Finish"));
            m_main->setEnabled(true);
        } else {
            m_main->setText(tr("Install %n App", nullptr, picked));
            // With picks, Install needs Homebrew and no run in progress, and a null model disables
            // it.
            m_main->setEnabled(m_model && m_model->homebrew() && !m_model->isInstalling());
        }
        return;
    }
    // A step page says Continue once any of its options is picked, and Skip This otherwise. Page 2
    // checks the options of m_steps[1].
    bool hasPick = false;
    if (m_page >= 1) {
        for (const Item& option : m_steps[m_page - 1].options) {
            if (m_picks.contains(option)) {
                hasPick = true;
                break;
            }
        }
    }
    m_main->setText(m_page == 0 || hasPick ? tr("Continue") : tr("Skip This"));
    m_main->setEnabled(true);
}

QWidget* OnboardingView::makePage()
{
    // Without a model, an empty widget stands in for the page.
    if (!m_model)
        return new QWidget(this);
    if (m_page == 0)
        return new SetupToolsPage(*m_model, this);
    // Pages call back into the assistant, which holds the picks.
    const auto toggle = [this](const Item& item) { togglePick(item); };
    if (m_page == pageCount() - 1)
        return new ReviewPage(*m_model, m_picks, [this](const Item& item) { removePick(item); }, this);
    return new StepPage(*m_model, m_steps[m_page - 1], m_picks, toggle, this);
}

} // namespace tolva
