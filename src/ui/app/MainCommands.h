#pragma once

#include "app/AppModel.h"

#include <QAction>
#include <QHash>
#include <QObject>
#include <QPointer>

class QMenu;
class QMenuBar;
class QWidget;

namespace tolva {

class TolvaApp;

// The app's menu commands: the "Tolva" menu (About, "Check for Updates…",
// Settings, "Setup Assistant…", Quit), File and Help. The actions belong to
// the app and live as long as it; every main window shows them in its menu
// bar. Shortcuts use Ctrl where a Mac uses Command, and each action carries
// its menu role. Commands that act in the main window open it first,
// making it again if it was closed.
class MainCommands : public QObject {
    Q_OBJECT
public:
    enum class Command {
        about,
        checkForUpdates,
        settings,
        setupAssistant,
        quit,
        openBrewfile,
        importSetup,
        close,
        saveSelectionAsSetup,
        saveThisMacAsSetup,
        cleanUpHomebrew,
        exportBrewfile,
        help,
        contactSupport,
    };

    MainCommands(TolvaApp& app, AppModel& model, QObject* parent = nullptr);

    QAction* action(Command command) const { return m_actions.value(command); }

    // New menus over the actions, owned by `parent`.
    QMenu* appMenu(QWidget* parent) const;
    QMenu* fileMenu(QWidget* parent) const;
    QMenu* helpMenu(QWidget* parent) const;
    // Puts the three menus into the bar.
    void fill(QMenuBar& bar) const;

private:
    QAction* add(Command command, const QString& text, QAction::MenuRole role = QAction::NoRole);
    void followModel();

    void openBrewfile();
    void importSetup();
    void saveSelectionAsSetup();
    void saveThisMacAsSetup();
    void cleanUpHomebrew();
    void exportBrewfile();

    TolvaApp& m_app;
    QPointer<AppModel> m_model;
    QHash<Command, QAction*> m_actions;
};

} // namespace tolva
