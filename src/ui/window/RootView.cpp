/*
 * Fills the window. A stacked gate switches between the onboarding assistant and the main page,
 * which holds a toolbar with a source picker and a search field above a split of sidebar and
 * detail column. The destination, the search text and the chosen kind together make up the screen
 * arguments. followPlace() updates the list filter and calls route(), which either hands the
 * current screen the new arguments or builds a new screen when the route identity changes.
 * followHeading() derives the window title from that screen. Model signals for setups, taps and
 * kits call route() again, reveal requests set the destination, activation reloads and refreshes
 * the model, and a file dropped on the split is imported.
 */
#include "ui/window/RootView.h"

#include "app/UserDefaults.h"
#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/items/DialogFilePanel.h"
#include "ui/run/OnboardingView.h"
#include "ui/window/BrewfileImport.h"
#include "ui/window/ConnectionBanner.h"
#include "ui/window/ListFilterText.h"
#include "ui/window/Screen.h"
#include "ui/window/ScreenRoutes.h"
#include "ui/window/SelectionBar.h"
#include "ui/window/Sidebar.h"
#include "ui/window/SourcePicker.h"
#include "ui/window/WindowPresentations.h"
#include "ui/window/WindowPresenter.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tolva {

RootView::RootView(AppModel& model, QWidget* parent)
    : RootView(model, nullptr, parent)
{
}

RootView::RootView(AppModel& model, FilePanel& panel, QWidget* parent)
    : RootView(model, &panel, parent)
{
}

// When no panel is given, the view makes and owns one of its own; m_panel points at whichever
// panel is in use.
RootView::RootView(AppModel& model, FilePanel* panel, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_ownPanel(panel ? nullptr : std::make_unique<DialogFilePanel>(this))
    , m_panel(panel ? panel : m_ownPanel.get())
    , m_listFilter(new ListFilterText(this))
    , m_presenter(new WindowPresenter(model, this))
    , m_gate(new QStackedLayout(this))
    , m_onboardingPage(new QWidget(this))
    , m_main(new QWidget(this))
{
    setObjectName(QStringLiteral("rootView"));
    auto* onboardingLayout = new QVBoxLayout(m_onboardingPage);
    onboardingLayout->setContentsMargins(0, 0, 0, 0);

    auto* main = new QVBoxLayout(m_main);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(buildToolbar());
    main->addWidget(buildSplitView(), 1);

    m_gate->setContentsMargins(0, 0, 0, 0);
    // The assistant page goes in first and the main page second; followOnboardingGate picks which
    // one is current.
    m_gate->addWidget(m_onboardingPage);
    m_gate->addWidget(m_main);

    // Sheets and alerts apply to the assistant as to the split view.
    for (Presentation& presentation : windowPresentations::all())
        m_presenter->add(std::move(presentation));

    // Only the completion flag matters here; changes to other defaults are ignored.
    connect(&model.defaults(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == UserDefaults::onboardingCompleteKey)
            followOnboardingGate();
    });
    connect(&model, &AppModel::revealChanged, this, [this] { revealDestination(); });
    // A change to setups, taps or custom kits can change which screen a place routes to, for
    // example when the shown setup is deleted.
    const auto reroute = [this] { route(); };
    connect(&model, &AppModel::setupsChanged, this, reroute);
    connect(&model, &AppModel::tapsChanged, this, reroute);
    connect(&model, &AppModel::customKitsChanged, this, reroute);
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                reloadOnActivation();
        });
    }

    // The gate is set first so that the heading computed while routing already knows whether the
    // assistant is showing.
    followOnboardingGate();
    followPlace();

    // The model starts its work once per process; a second window's start
    // returns at once.
    QPointer<AppModel> target = m_model;
    m_start.start(QStringLiteral("start"), [target](ViewTask::Run) -> QCoro::Task<void> {
        if (target)
            co_await target->start();
    });
}

RootView::~RootView() = default;

QWidget* RootView::buildToolbar()
{
    auto* toolbar = new QWidget(m_main);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    auto* layout = new QHBoxLayout(toolbar);
    layout->setContentsMargins(style::points(12), style::points(8), style::points(12), style::points(8));

    m_sourcePicker = new SourcePicker(toolbar);
    // It keeps its place while it is hidden off the browse screen.
    QSizePolicy policy = m_sourcePicker->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_sourcePicker->setSizePolicy(policy);
    connect(m_sourcePicker, &SourcePicker::kindChosen, this, [this](std::optional<Item::Kind> kind) { setKind(kind); });
    // Centred, then drawn 95 points to the left of the centre.
    auto* principal = new QWidget(toolbar);
    auto* principalLayout = new QHBoxLayout(principal);
    // A right margin of twice 95 points inside the centred widget moves the picker's centre 95
    // points to the left.
    principalLayout->setContentsMargins(0, 0, style::points(2 * 95), 0);
    principalLayout->addWidget(m_sourcePicker);

    m_searchField = new QLineEdit(toolbar);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(tr("Search"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setFixedWidth(style::points(240));
    m_searchField->addAction(symbols::icon(QStringLiteral("magnifyingglass")), QLineEdit::LeadingPosition);
    // Every edit goes through browseOnSearch, which may move to browse and in either case updates
    // the filter and the screen.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) { browseOnSearch(text); });

    layout->addStretch(1);
    layout->addWidget(principal);
    layout->addStretch(1);
    layout->addWidget(m_searchField);
    return toolbar;
}

QWidget* RootView::buildSplitView()
{
    m_split = new QSplitter(Qt::Horizontal, m_main);
    m_split->setObjectName(QStringLiteral("splitView"));
    m_split->setChildrenCollapsible(false);
    m_split->setAcceptDrops(true);
    // The view handles the split's drag and drop events itself in eventFilter.
    m_split->installEventFilter(this);

    m_sidebarColumn = new QWidget(m_split);
    m_sidebarColumn->setObjectName(QStringLiteral("sidebarColumn"));
    m_sidebarColumn->setMinimumWidth(style::points(200));
    auto* sidebar = new QVBoxLayout(m_sidebarColumn);
    sidebar->setContentsMargins(0, 0, 0, 0);
    sidebar->setSpacing(0);
    m_sidebar = new Sidebar(*m_model, *m_panel, m_sidebarColumn);
    // Starts the sidebar on the window's current place.
    m_sidebar->setDestination(m_destination);
    sidebar->addWidget(m_sidebar);
    // The user's choice is the window's place; the window's place is shown
    // as the choice, which the sidebar does not report back.
    connect(m_sidebar, &Sidebar::destinationChanged, this,
            [this](const std::optional<Destination>& destination) { setDestination(destination); });
    connect(this, &RootView::destinationChanged, m_sidebar, [this] { m_sidebar->setDestination(m_destination); });

    auto* detail = new QWidget(m_split);
    detail->setObjectName(QStringLiteral("detailColumn"));
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_banner = new ConnectionBanner(*m_model, detail);
    // A bare layout that route() fills with the current screen.
    m_screenSlot = new QVBoxLayout();
    m_screenSlot->setContentsMargins(0, 0, 0, 0);
    m_bottomSlot = new QWidget(detail);
    m_bottomSlot->setObjectName(QStringLiteral("bottomSlot"));
    auto* bottom = new QVBoxLayout(m_bottomSlot);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    // It shows itself while the selection holds anything.
    m_selectionBar = new SelectionBar(*m_model, *m_panel, m_bottomSlot);
    bottom->addWidget(m_selectionBar);
    connect(m_selectionBar, &SelectionBar::reviewRequested, this,
            [this] { setDestination(Destination::selection()); });
    column->addWidget(m_banner);
    column->addLayout(m_screenSlot, 1);
    column->addWidget(m_bottomSlot);

    m_split->addWidget(m_sidebarColumn);
    m_split->addWidget(detail);
    // Only the detail column grows with the window; the sidebar keeps its width.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({style::points(230), style::points(770)});
    return m_split;
}

// --- Place, search and source ---

void RootView::setDestination(std::optional<Destination> destination)
{
    // Setting the same place again neither calls route() nor signals.
    if (destination == m_destination)
        return;
    m_destination = std::move(destination);
    followPlace();
    emit destinationChanged();
}

Destination RootView::shownDestination() const
{
    // With no destination the browse screen is shown, while m_destination itself stays empty.
    return m_destination.value_or(Destination::browse());
}

bool RootView::filtersList(const std::optional<Destination>& destination)
{
    // This decides whether the place's own list follows the search text; a setup's list does only
    // in its packages section.
    if (!destination)
        return false;
    switch (destination->kind()) {
    case Destination::Kind::kit:
    case Destination::Kind::tap:
    case Destination::Kind::selection:
    case Destination::Kind::updates:
    case Destination::Kind::installed:
        return true;
    case Destination::Kind::setup:
        return std::get<Destination::Setup>(destination->value).section == SetupSection::packages;
    case Destination::Kind::history:
    case Destination::Kind::browse:
        return false;
    }
    return false;
}

QString RootView::query() const
{
    return m_searchField->text();
}

void RootView::setKind(std::optional<Item::Kind> kind)
{
    // The kind is part of the arguments, so a change calls route() without touching the filter.
    if (kind == m_kind)
        return;
    m_kind = kind;
    m_sourcePicker->setKind(kind);
    route();
}

void RootView::browseOnSearch(const QString& text)
{
    // Any text, spaces too, searches the catalogue unless the place
    // filters its list; clearing the field goes nowhere.
    if (!text.isEmpty() && !filtersList(m_destination) && m_destination != Destination::browse()) {
        m_destination = Destination::browse();
        followPlace();
        emit destinationChanged();
        return;
    }
    followPlace();
}

void RootView::followPlace()
{
    const bool browsing = shownDestination() == Destination::browse();
    // Off the browse screen the picker keeps its place but takes no click
    // and leaves the accessibility tree.
    m_sourcePicker->setVisible(browsing);
    m_sourcePicker->setEnabled(browsing);
    // Places that do not filter get empty text, so a search typed for browse never narrows their
    // lists.
    m_listFilter->setText(filtersList(m_destination) ? query() : QString());
    route();
}

void RootView::route()
{
    if (!m_model)
        return;
    const ScreenArguments arguments{shownDestination(), query(), m_kind};
    const screenRoutes::Route route = screenRoutes::route(*m_model, arguments);
    // With the same identity, the current screen is kept and given the new arguments instead of
    // being rebuilt.
    if (m_screen && route.identity == m_screenIdentity) {
        m_screen->setArguments(arguments);
        followHeading();
        return;
    }
    if (m_screen) {
        // The old screen is taken out of the layout and hidden at once, then deleted later rather
        // than destroyed during this call.
        m_screenSlot->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_screenIdentity = route.identity;
    m_screen = route.build(*m_model, *m_listFilter, *m_panel, arguments);
    m_screen->setParent(this);
    m_screenSlot->addWidget(m_screen);
    // The connection goes away with the old screen, so each screen's headingChanged is connected
    // only once.
    connect(m_screen, &Screen::headingChanged, this, [this] { followHeading(); });
    followHeading();
}

QString RootView::title() const
{
    // While the assistant is showing, the window has no screen heading.
    return showsOnboarding() || !m_screen ? QString() : m_screen->title();
}

QString RootView::subtitle() const
{
    return showsOnboarding() || !m_screen ? QString() : m_screen->subtitle();
}

void RootView::followHeading()
{
    // Data texts both, the name of a setup or a search among them.
    const QString shownTitle = plainText::withoutControls(title());
    const QString shownSubtitle = plainText::withoutControls(subtitle());
    // Title "Work" with subtitle "3 items" gives "Work — 3 items"; an empty title gives "Tolva".
    QString window = shownTitle.isEmpty() ? QStringLiteral("Tolva") : shownTitle;
    if (!shownSubtitle.isEmpty())
        window = tr("%1 \u2014 %2").arg(window, shownSubtitle);
    // The subtitle is kept in a property because the window title alone can't show whether it
    // changed: title "A — B" with no subtitle and title "A" with subtitle "B" give the same window
    // title.
    const bool changed = window != windowTitle() || property("shownSubtitle").toString() != shownSubtitle;
    setWindowTitle(window);
    setProperty("shownSubtitle", shownSubtitle);
    if (changed)
        emit headingChanged();
}

// --- The assistant ---

bool RootView::showsOnboarding() const
{
    return m_gate->currentWidget() == m_onboardingPage;
}

QList<OnboardingStep> RootView::onboardingSteps(const std::function<QList<OnboardingStep>()>& read)
{
    try {
        // Any exception while reading the steps gives no steps rather than no assistant.
        return read();
    } catch (...) {
        // An assistant without step pages still leads to the window.
        return {};
    }
}

void RootView::followOnboardingGate()
{
    if (!m_model)
        return;
    // A missing flag counts as not complete, so a first run shows the assistant.
    const bool complete = m_model->defaults().boolean(UserDefaults::onboardingCompleteKey, false);
    if (complete) {
        if (m_onboarding) {
            // The assistant is discarded once onboarding is complete, so if the flag is later
            // cleared a new one is built from freshly read steps.
            m_onboardingPage->layout()->removeWidget(m_onboarding);
            m_onboarding->hide();
            m_onboarding->deleteLater();
            m_onboarding = nullptr;
        }
        m_gate->setCurrentWidget(m_main);
    } else {
        if (!m_onboarding) {
            // Read each time the assistant is built, so it starts afresh.
            m_onboarding = new OnboardingView(*m_model, onboardingSteps(), [this] { finishOnboarding(); },
                                              m_onboardingPage);
            m_onboardingPage->layout()->addWidget(m_onboarding);
        }
        m_gate->setCurrentWidget(m_onboardingPage);
    }
    // The window title depends on which page is showing.
    followHeading();
}

void RootView::finishOnboarding()
{
    if (!m_model)
        return;
    m_model->defaults().setBoolean(UserDefaults::onboardingCompleteKey, true);
    // The window then opens on the browse screen.
    setDestination(Destination::browse());
}

void RootView::revealDestination()
{
    if (!m_model || !m_model->reveal())
        return;
    const Destination requested = *m_model->reveal();
    // A request ends the assistant, and can be made again once acted on.
    m_model->defaults().setBoolean(UserDefaults::onboardingCompleteKey, true);
    setDestination(requested);
    m_model->setReveal(std::nullopt);
}

// --- Activation ---

void RootView::reloadOnActivation()
{
    if (!m_model)
        return;
    // Setups and kits are reloaded only when syncing is on, and never while an install is running.
    if (m_model->defaults().boolean(UserDefaults::syncsWithICloudDriveKey, false) && !m_model->isInstalling())
        m_model->reloadSetupsAndKits();
    // Only one refresh runs at a time; an activation during it sets the pending flag, and the loop
    // runs once more. Three activations during one refresh give one further refresh, not three.
    if (m_activationRefreshRunning) {
        m_activationRefreshPending = true;
        return;
    }
    m_activationRefreshRunning = true;
    QPointer<RootView> self(this);
    QPointer<AppModel> model = m_model;
    startTask(*m_model, [self, model]() -> QCoro::Task<void> {
        do {
            // The pending flag is cleared before each pass, so only activations that arrive during
            // the refresh cause another pass.
            if (self)
                self->m_activationRefreshPending = false;
            // The loop ends if the model is gone; the running flag is reset only if the view still
            // exists.
            if (!model)
                break;
            co_await model->refreshInstalled();
        } while (self && self->m_activationRefreshPending);
        if (self)
            self->m_activationRefreshRunning = false;
    });
}

// --- Drops ---

bool RootView::importDroppedUrls(const QList<QUrl>& urls)
{
    // An empty list or a missing model refuses the drop.
    if (!m_model || urls.isEmpty())
        return false;
    // Only the first counts, and only a file on this Mac: nothing is fetched.
    const QUrl& first = urls.first();
    if (!first.isLocalFile())
        return false;
    brewfileImport::importFile(*m_model, first.toLocalFile());
    // The view then shows the selection, where the import adds its items.
    setDestination(Destination::selection());
    return true;
}

bool RootView::eventFilter(QObject* watched, QEvent* event)
{
    // Only the split's events are handled here.
    if (watched != m_split)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Any URL is offered; hovering changes nothing on screen.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData() && drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        else
            drag->ignore();
        // Returning true keeps the split from handling these events itself.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = drop->mimeData() ? drop->mimeData()->urls() : QList<QUrl>();
        // A drop is accepted only when a local file was imported; any other drop is refused.
        if (importDroppedUrls(urls))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace tolva
