/*
 * Sets up the settings tab widget, sizes it to the tab that shows, and routes outside changes to
 * the show methods. The constructor builds the three tabs and connects tab switches, default
 * changes and Homebrew changes; then it draws every section once. Whenever the window shows the
 * view, showEvent calls refresh to read again the state that can change outside the app, and the
 * asynchronous reads redraw when they end. sizeHint measures only the current page, so the
 * window's height follows the tab. The General tab covers update checks, iCloud Drive sync and the
 * setup assistant.
 */
#include "ui/run/SettingsView.h"

#include "app/UserDefaults.h"
#include "model/Error.h"
#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/run/SettingsForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QVBoxLayout>

namespace tolva {

SettingsView::SettingsView(Services services, QWidget* parent)
    : QTabWidget(parent)
    , m_services(std::move(services))
    , m_model(*m_services.model)
    , m_statusTask(this)
    , m_switchTask(this)
    , m_installTask(this)
    , m_locationTask(this)
{
    setObjectName(QStringLiteral("settingsView"));
    setFixedWidth(style::points(fixedWidth));
    // Read before the tabs are built; afterwards it changes only when an install run ends.
    m_commandInstalled = commandIsInstalled();

    const QColor symbolColor = style::color(style::SystemColor::primary, palette());
    // Icons are drawn at 16 points in the primary colour, at the device pixel ratio the view has
    // when it is constructed.
    const auto symbol = [this, symbolColor](const QString& name) {
        return QIcon(symbols::pixmap(name, style::points(16), symbolColor, devicePixelRatioF()));
    };
    addTab(buildGeneralTab(), symbol(QStringLiteral("gearshape")), tr("General"));
    addTab(buildUpdatesTab(), symbol(QStringLiteral("arrow.down.circle")), tr("Updates"));
    addTab(buildAdvancedTab(), symbol(QStringLiteral("wrench.and.screwdriver")), tr("Advanced"));

    // The pages differ in height, so switching tabs also resizes the view.
    connect(this, &QTabWidget::currentChanged, this, [this] {
        // The log may have been written since.
        showUpdates();
        followTabHeight();
    });
    connect(&m_model.defaults(), &UserDefaults::changed, this, &SettingsView::followDefault);
    connect(&m_model, &AppModel::homebrewChanged, this, &SettingsView::showHomebrew);

    // The agent status and the saved password are not read here. The auto-update box stays
    // disabled and the password row hidden until refresh runs on the first show.
    showSync();
    showUpdates();
    showHomebrew();
    showSavedPassword();
    showCommand();
    followTabHeight();
}

SettingsView::~SettingsView() = default;

void SettingsView::showEvent(QShowEvent* event)
{
    QTabWidget::showEvent(event);
    // Each time the window shows it, not when the desktop restores it.
    if (!event->spontaneous())
        refresh();
}

void SettingsView::refresh()
{
    // Both reads run asynchronously; the two show calls redraw at once from what is already known.
    readUpdateStatus();
    readSavedPassword();
    showSync();
    showUpdates();
}

QSize SettingsView::sizeHint() const
{
    // The tab view's own hint is that of its tallest page.
    const int width = style::points(fixedWidth);
    // A frame is laid out 10000 pixels tall to measure the tab bar and frame around the page. For
    // example, contents of 9960 leave 40 of chrome, and a page 300 tall then gives a hint of 340.
    const int probeHeight = 10000;
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, width, probeHeight);
    const QRect contents = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
    const QWidget* page = currentWidget();
    if (!page)
        return QSize(width, probeHeight - contents.height());
    const int pageHeight
        = page->hasHeightForWidth() ? page->heightForWidth(contents.width()) : page->sizeHint().height();
    return QSize(width, probeHeight - contents.height() + pageHeight);
}

void SettingsView::followTabHeight()
{
    // updateGeometry lets a parent layout pick up the new hint. Only a top-level view resizes
    // itself.
    updateGeometry();
    if (isWindow())
        adjustSize();
}

// Other keys are ignored; each handled key redraws only its own section.
void SettingsView::followDefault(const QString& key)
{
    if (key == UserDefaults::syncsWithICloudDriveKey) {
        showSync();
    } else if (key == UserDefaults::showsMenuBarItemKey || key == UserDefaults::notifyAboutUpdatesKey) {
        showUpdates();
    } else if (key == UserDefaults::homebrewPathKey) {
        showHomebrew();
    }
}

// === General ===

QWidget* SettingsView::buildGeneralTab()
{
    QVBoxLayout* sections = nullptr;
    QWidget* page = settingsForm::page(sections);
    page->setObjectName(QStringLiteral("settingsGeneral"));

    // The empty footer adds no note under this section.
    QVBoxLayout* tolva = settingsForm::section(*sections, tr("Tolva"), QString());
    auto* version = new QHBoxLayout;
    version->setSpacing(style::points(10));
    QLabel* versionText = plainText::label(m_services.version, page);
    versionText->setObjectName(QStringLiteral("settingsVersion"));
    version->addWidget(versionText, 0, Qt::AlignVCenter);
    auto* check = new QPushButton(tr("Check for Updates"), page);
    check->setObjectName(QStringLiteral("checkForUpdates"));
    check->setAutoDefault(false);
    connect(check, &QPushButton::clicked, this, [this] { m_services.updater->checkForUpdates(); });
    version->addWidget(check);
    settingsForm::labelledRow(*tolva, tr("Version"), version);
    // Read once; written only when the user changes it.
    m_checksForUpdates = new QCheckBox(tr("Check for updates automatically"), page);
    m_checksForUpdates->setObjectName(QStringLiteral("checksForUpdates"));
    // The value is read once, when the tab is built.
    m_checksForUpdates->setChecked(m_services.updater->automaticallyChecksForUpdates());
    connect(m_checksForUpdates, &QCheckBox::clicked, this,
            [this](bool on) { m_services.updater->setAutomaticallyChecksForUpdates(on); });
    tolva->addWidget(m_checksForUpdates);

    // The single-space footer makes section create a label; showSync replaces its text.
    QVBoxLayout* sync = settingsForm::section(*sections, tr("Sync"), QStringLiteral(" "), &m_syncFooter);
    m_syncFooter->setObjectName(QStringLiteral("syncFooter"));
    m_sync = new QCheckBox(tr("Keep setups and kits in iCloud Drive"), page);
    m_sync->setObjectName(QStringLiteral("syncsWithICloudDrive"));
    connect(m_sync, &QCheckBox::clicked, this, &SettingsView::switchSync);
    sync->addWidget(m_sync);
    m_syncErrorLabel = settingsForm::errorText(*sync, "syncError");

    QVBoxLayout* assistant
        = settingsForm::section(*sections, QString(), tr("Picks apps for you step by step, as on first launch."));
    auto* showAgainRow = new QHBoxLayout;
    auto* showAgain = new QPushButton(tr("Show Again"), page);
    showAgain->setObjectName(QStringLiteral("showAssistantAgain"));
    showAgain->setAutoDefault(false);
    connect(showAgain, &QPushButton::clicked, this, &SettingsView::showAgain);
    showAgainRow->addWidget(showAgain);
    settingsForm::labelledRow(*assistant, tr("Setup assistant"), showAgainRow);

    sections->addStretch(1);
    return page;
}

void SettingsView::showSync()
{
    // Without an iCloud Drive folder the box is disabled and the footer explains how to turn it
    // on.
    const bool available = AppModel::iCloudDriveFolder().has_value();
    {
        // The stored value, also after a switch that failed.
        const QSignalBlocker blocker(m_sync);
        // Stored default false; the blocker keeps this redraw from raising change signals.
        m_sync->setChecked(m_model.defaults().boolean(UserDefaults::syncsWithICloudDriveKey, false));
    }
    m_sync->setEnabled(available);
    m_syncFooter->setText(available ? tr("Your setups and kits are kept in iCloud Drive > Tolva and show up on every "
                                         "Mac where this is on. History and backups stay on this Mac.")
                                    : tr("Turn on iCloud Drive in System Settings to use your setups and kits on "
                                         "all your Macs."));
    settingsForm::showError(*m_syncErrorLabel, m_syncError);
}

// Runs synchronously. A success clears the earlier error; a failure stores it, and showSync
// returns the box to the stored value.
void SettingsView::switchSync(bool on)
{
    try {
        m_model.setSyncsWithICloudDrive(on);
        m_syncError.reset();
    } catch (const std::exception& error) {
        m_syncError = localizedDescription(error);
    }
    showSync();
}

void SettingsView::showAgain()
{
    // Clears onboardingCompleteKey in the defaults.
    m_model.defaults().setBoolean(UserDefaults::onboardingCompleteKey, false);
    // Only a main window that is open comes forward; none is opened.
    QWidget* main = m_services.mainWindow ? m_services.mainWindow() : nullptr;
    if (!main)
        return;
    // Only the minimized bit is cleared, so a maximized or full-screen state is kept.
    main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
    main->raise();
    main->activateWindow();
}

} // namespace tolva
