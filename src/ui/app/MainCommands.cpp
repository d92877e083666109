/*
 * Creates the application's menu commands once, as QActions owned by this object and looked up by
 * Command. appMenu, fileMenu and helpMenu build new menus from those same actions, so every menu
 * shows one shared action and one enabled state. The constructor wires each action to the app or
 * the model and keeps enabled states in step with the model's signals. Commands needing a file
 * panel or async work open the main window first. They then run a coroutine through startTask that
 * holds the model by QPointer and checks it before each use.
 */
#include "ui/app/MainCommands.h"

#include "app/UserDefaults.h"
#include "model/Settings.h"
#include "platform/SelfUpdateController.h"
#include "ui/app/MainWindow.h"
#include "ui/app/TolvaApp.h"
#include "ui/common/StartTask.h"
#include "ui/items/FilePanels.h"
#include "ui/window/BrewfileImport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace tolva {

MainCommands::MainCommands(TolvaApp& app, AppModel& model, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_model(&model)
{
    // The menu roles let Qt move About, Check for Updates, Settings, Setup Assistant and Quit into
    // the platform's application menu.
    connect(add(Command::about, tr("About Tolva"), QAction::AboutRole), &QAction::triggered, this,
            [this] { m_app.showAbout(); });
    connect(add(Command::checkForUpdates, tr("Check for Updates\u2026"), QAction::ApplicationSpecificRole),
            &QAction::triggered, this, [this] { m_app.updaterController().checkForUpdates(); });
    QAction* settings = add(Command::settings, tr("Settings\u2026"), QAction::PreferencesRole);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, [this] { m_app.openSettings(); });
    connect(add(Command::setupAssistant, tr("Setup Assistant\u2026"), QAction::ApplicationSpecificRole),
            &QAction::triggered, this, [this] {
                // The window opens even when there is no model; only the reset of the flag is
                // skipped.
                m_app.openMainWindow();
                // The main window follows the setting and shows the assistant.
                if (m_model)
                    m_model->defaults().setBoolean(UserDefaults::onboardingCompleteKey, false);
            });
    QAction* quit = add(Command::quit, tr("Quit Tolva"), QAction::QuitRole);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Ends the event loop directly rather than closing windows one by one.
    connect(quit, &QAction::triggered, this, [] { QApplication::quit(); });

    QAction* open = add(Command::openBrewfile, tr("Open Brewfile\u2026"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, this, [this] { openBrewfile(); });
    QAction* import = add(Command::importSetup, tr("Import Setup\u2026"));
    import->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(import, &QAction::triggered, this, [this] { importSetup(); });
    QAction* close = add(Command::close, tr("Close"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close, &QAction::triggered, this, [] {
        // As if its close button had been clicked; nothing without one.
        if (QWidget* window = QApplication::activeWindow())
            window->close();
    });
    QAction* saveSelection = add(Command::saveSelectionAsSetup, tr("Save Selection as Setup\u2026"));
    saveSelection->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(saveSelection, &QAction::triggered, this, [this] { saveSelectionAsSetup(); });
    connect(add(Command::saveThisMacAsSetup, tr("Save This Mac as Setup\u2026")), &QAction::triggered, this,
            [this] { saveThisMacAsSetup(); });
    connect(add(Command::cleanUpHomebrew, tr("Clean Up Homebrew\u2026")), &QAction::triggered, this,
            [this] { cleanUpHomebrew(); });
    QAction* exportBrewfileAction = add(Command::exportBrewfile, tr("Export Brewfile\u2026"));
    exportBrewfileAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(exportBrewfileAction, &QAction::triggered, this, [this] { exportBrewfile(); });

    // Settings are read at trigger time, so a changed help page or support address is used without
    // rebuilding the actions.
    connect(add(Command::help, tr("Tolva Help")), &QAction::triggered, this,
            [] { QDesktopServices::openUrl(Settings::current().helpPage); });
    connect(add(Command::contactSupport, tr("Contact Support")), &QAction::triggered, this, [] {
        QUrl mail;
        // With the address as the path, the URL reads "mailto:" followed by the address.
        mail.setScheme(QStringLiteral("mailto"));
        mail.setPath(Settings::current().supportAddress);
        QDesktopServices::openUrl(mail);
    });

    connect(&model, &AppModel::selectionChanged, this, [this] { followModel(); });
    connect(&model, &AppModel::homebrewChanged, this, [this] { followModel(); });
    // Sets the initial enabled states, since neither signal has fired yet.
    followModel();
}

QAction* MainCommands::add(Command command, const QString& text, QAction::MenuRole role)
{
    // Parented to this object, so each action lives exactly as long as the commands do.
    auto* action = new QAction(text, this);
    action->setMenuRole(role);
    m_actions.insert(command, action);
    return action;
}

void MainCommands::followModel()
{
    // With no model, the actions keep whatever state they already have, enabled from creation.
    if (!m_model)
        return;
    const bool hasSelection = !m_model->selection().isEmpty();
    action(Command::saveSelectionAsSetup)->setEnabled(hasSelection);
    action(Command::exportBrewfile)->setEnabled(hasSelection);
    // Cleaning up needs a known Homebrew installation, not a selection.
    action(Command::cleanUpHomebrew)->setEnabled(m_model->homebrew().has_value());
}

QMenu* MainCommands::appMenu(QWidget* parent) const
{
    // Each call makes a new menu owned by `parent`; the actions inside it are shared, not copied.
    auto* menu = new QMenu(tr("&Tolva"), parent);
    menu->setObjectName(QStringLiteral("appMenu"));
    menu->addAction(action(Command::about));
    menu->addAction(action(Command::checkForUpdates));
    menu->addSeparator();
    menu->addAction(action(Command::settings));
    menu->addAction(action(Command::setupAssistant));
    menu->addSeparator();
    menu->addAction(action(Command::quit));
    return menu;
}

QMenu* MainCommands::fileMenu(QWidget* parent) const
{
    auto* menu = new QMenu(tr("&File"), parent);
    menu->setObjectName(QStringLiteral("fileMenu"));
    menu->addAction(action(Command::openBrewfile));
    menu->addAction(action(Command::importSetup));
    menu->addAction(action(Command::close));
    menu->addSeparator();
    menu->addAction(action(Command::saveSelectionAsSetup));
    menu->addAction(action(Command::saveThisMacAsSetup));
    menu->addSeparator();
    menu->addAction(action(Command::cleanUpHomebrew));
    menu->addSeparator();
    menu->addAction(action(Command::exportBrewfile));
    return menu;
}

QMenu* MainCommands::helpMenu(QWidget* parent) const
{
    auto* menu = new QMenu(tr("&Help"), parent);
    menu->setObjectName(QStringLiteral("helpMenu"));
    menu->addAction(action(Command::help));
    menu->addAction(action(Command::contactSupport));
    return menu;
}

// Each call adds three new menus, so filling one bar twice shows each menu twice.
void MainCommands::fill(QMenuBar& bar) const
{
    bar.addMenu(appMenu(&bar));
    bar.addMenu(fileMenu(&bar));
    bar.addMenu(helpMenu(&bar));
}

void MainCommands::openBrewfile()
{
    // The panel is taken before the model check and captured by shared pointer, so it stays alive
    // for the whole coroutine.
    const std::shared_ptr<FilePanel> panel = m_app.openMainWindow().filePanel();
    if (!m_model)
        return;
    QPointer<AppModel> model = m_model;
    startTask(*m_model, [model, panel]() -> QCoro::Task<void> {
        const QString title = tr("Open Brewfile");
        const std::optional<QString> path = co_await filePanels::chooseFile(*panel, title);
        // The model is checked again after the await, because it can be destroyed while the file
        // dialog is open.
        if (path && model)
            brewfileImport::importFile(*model, *path);
    });
}

void MainCommands::importSetup()
{
    const std::shared_ptr<FilePanel> panel = m_app.openMainWindow().filePanel();
    if (!m_model)
        return;
    QPointer<AppModel> model = m_model;
    startTask(*m_model, [model, panel]() -> QCoro::Task<void> {
        if (model)
            co_await filePanels::importSetup(*model, *panel);
    });
}

void MainCommands::saveSelectionAsSetup()
{
    m_app.openMainWindow();
    // Uses the selection as it is when the command fires, with "My setup" as the suggested name.
    if (m_model)
        m_model->setNamePrompt(AppModel::NamePrompt::newSetup(m_model->selection(), tr("My setup")));
}

void MainCommands::saveThisMacAsSetup()
{
    m_app.openMainWindow();
    if (!m_model)
        return;
    QPointer<AppModel> model = m_model;
    startTask(*m_model, [model]() -> QCoro::Task<void> {
        if (model)
            co_await model->saveThisMacAsSetup();
    });
}

void MainCommands::cleanUpHomebrew()
{
    m_app.openMainWindow();
    // Only sets the flag; the main window shows the clean-up from there.
    if (m_model)
        m_model->setIsCleaningUp(true);
}

void MainCommands::exportBrewfile()
{
    // The panel of the window the command came from: the main window.
    MainWindow* window = m_app.mainWindow();
    // An existing main window is used as it is; one is opened only when none exists.
    const std::shared_ptr<FilePanel> panel = window ? window->filePanel() : m_app.openMainWindow().filePanel();
    if (!m_model)
        return;
    QPointer<AppModel> model = m_model;
    // Copied now, so selection changes made while the save panel is open don't alter what gets
    // exported.
    const QList<Item> items = m_model->selection();
    startTask(*m_model, [model, panel, items]() -> QCoro::Task<void> {
        if (model)
            co_await filePanels::exportBrewfile(*model, *panel, items);
    });
}

} // namespace tolva
