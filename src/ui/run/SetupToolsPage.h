#pragma once

#include "app/AppModel.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tolva {

class ToolRow;

// The assistant's first page: a welcome, and the three tools everything else
// needs (Homebrew, Apple's Command Line Tools and mas), each with what gets
// it. The user may go on with any of them missing. The page is built afresh
// each time it is shown, so its flags start over.
class SetupToolsPage : public QWidget {
    Q_OBJECT
public:
    explicit SetupToolsPage(AppModel& model, QWidget* parent = nullptr);

    bool installingHomebrew() const { return m_installingHomebrew; }
    bool hasCommandLineTools() const { return m_hasCommandLineTools; }

    // Downloads Homebrew's installer and hands it to the system.
    void installHomebrew();
    // Starts Apple's installer of the Command Line Tools; nothing follows it.
    void installCommandLineTools();
    // An install run of the formula mas alone.
    void installMas();
    // Looks for the Command Line Tools again; each activation of the app does.
    void refreshCommandLineTools();

    ToolRow* homebrewRow() const { return m_homebrew; }
    ToolRow* commandLineToolsRow() const { return m_commandLineTools; }
    ToolRow* masRow() const { return m_mas; }
    QLabel* homebrewNote() const { return m_note; }

private:
    void follow();
    void setInstallingHomebrew(bool on);

    QPointer<AppModel> m_model;
    bool m_installingHomebrew = false;
    bool m_hasCommandLineTools = false;
    ToolRow* m_homebrew;
    ToolRow* m_commandLineTools;
    ToolRow* m_mas;
    QLabel* m_note;
};

} // namespace tolva
