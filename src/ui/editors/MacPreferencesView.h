#pragma once

#include "app/AppModel.h"
#include "engine/MacPreferences.h"
#include "model/MacPreference.h"
#include "model/SavedSetup.h"
#include "ui/editors/CustomSettingSheet.h"
#include "ui/editors/PresetRow.h"
#include "ui/items/FilePanel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace tolva {

class MenuButton;
class ProgressIndicator;

// The Preferences section of a saved setup: the built-in presets by group,
// each a PresetRow, then the setup's other settings, added and edited in a
// CustomSettingSheet. The list is taken from the setup once, when the view
// is made; from then on every change of it is written to the setup at once.
//
// The bar under the form counts the settings or tells what the last apply,
// undo or restore did, and applies the list to this Mac with a backup,
// undoes that, restores a backup file, takes this Mac's values into the
// list and restarts the apps that read their settings only at start.
// Their work on the Mac runs off the main thread and is never cancelled:
// it finishes also when the editor has gone.
class MacPreferencesView : public QWidget {
    Q_OBJECT
public:
    // A request to open the custom setting sheet.
    struct CustomEdit {
        QUuid id; // new for every request
        PreferenceDraft draft;
        std::optional<QString> original; // the id of the edited setting
        bool operator==(const CustomEdit&) const = default;
    };

    // What the last apply, undo or restore did.
    struct Outcome {
        QString message;
        std::optional<MacPreferences::Applied> applied; // what "Undo" reverts
        std::optional<MacPreferences::Plan> restartPlan; // the apps the restart names
        bool operator==(const Outcome&) const = default;
    };

    // Backups are chosen through `panel`.
    MacPreferencesView(AppModel& model, const SavedSetup& setup, FilePanel& panel, QWidget* parent = nullptr);
    ~MacPreferencesView() override;

    const QUuid& setupId() const { return m_setupId; }
    const QList<MacPreference>& preferences() const { return m_preferences; }
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<Outcome>& outcome() const { return m_outcome; }
    const std::optional<CustomEdit>& editing() const { return m_editing; }
    // The folder the setup's backups are written to; it need not exist.
    QString backupsFolder() const;

    // The presets' groups in table order.
    static const QStringList& groupNames();
    // The settings that no preset shows, in list order.
    static QList<MacPreference> shownPreferences(const QList<MacPreference>& preferences);
    // What a preset's row shows for the list: a value that matches an
    // option (integers and decimals as numbers) is that option's value.
    static Choice choice(const QList<MacPreference>& preferences, const MacPreference::Preset& preset);
    // The list after a preset's row wrote `choice`.
    static QList<MacPreference> setChoice(QList<MacPreference> preferences, const MacPreference::Preset& preset,
                                          const Choice& choice);
    // "This Mac already matches", "Applied 1 change", "Applied 3 changes".
    static QString applySummary(const std::optional<MacPreferences::Applied>& result);
    // The same for a restore from a backup.
    static QString restoreSummary(const std::optional<MacPreferences::Applied>& result);
    // "Restart Dock and Finder"; empty when no app needs it.
    static QString restartTitle(const MacPreferences::Plan& plan);

    // Every change of the list goes through here: one save, then the bar
    // forgets the last outcome. The same list changes nothing.
    void setPreferences(const QList<MacPreference>& preferences);

    // "Add Custom Setting…" and a custom row's "Edit…" and "Remove".
    void addCustomSetting();
    void editSetting(const QString& id);
    void removeSetting(const QString& id);
    // A custom row's options menu; the caller owns it.
    QMenu* customMenu(const QString& id, QWidget* parent = nullptr);
    // The open custom setting sheet; null while none is.
    CustomSettingSheet* customSheet() const { return m_sheet; }

    // The bar's actions.
    void useThisMacsValues();
    void applyToThisMac();
    void undo();
    void restartApps();
    void chooseBackup();
    // "More": restore a backup, show the backups folder. The caller owns it.
    QMenu* backupsMenu(QWidget* parent = nullptr);

    // For tests: the parts of the form and the bar.
    PresetRow* presetRow(const QString& presetId) const;
    QListView* customList() const { return m_customList; }
    QPushButton* addButton() const { return m_add; }
    QLabel* errorLabel() const { return m_errorText; }
    QWidget* errorSection() const { return m_errorRow; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* outcomeLabel() const { return m_outcomeText; }
    QPushButton* undoButton() const { return m_undo; }
    QPushButton* restartButton() const { return m_restart; }
    ProgressIndicator* progress() const { return m_progress; }
    MenuButton* moreButton() const { return m_more; }
    QPushButton* useValuesButton() const { return m_useValues; }
    QPushButton* applyButton() const { return m_apply; }
    QWidget* bar() const { return m_bar; }

private:
    class CustomRows;
    class CustomRowDelegate;

    void saveToSetup();
    void openSheet(const CustomEdit& edit);
    void setBusy(bool busy);
    void setFailure(const std::optional<QString>& error);
    void setOutcome(const std::optional<Outcome>& outcome);
    void showPreferences();
    void showBar();
    QWidget* buildForm();
    QWidget* buildBar();

    QPointer<AppModel> m_model;
    FilePanel& m_panel;
    QUuid m_setupId;
    QList<MacPreference> m_preferences;
    bool m_isBusy = false;
    std::optional<CustomEdit> m_editing;
    std::optional<QString> m_error;
    std::optional<Outcome> m_outcome;
    QPointer<CustomSettingSheet> m_sheet;

    QList<PresetRow*> m_presetRows;
    CustomRows* m_customRows = nullptr;
    QListView* m_customList = nullptr;
    QPushButton* m_add = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_bar = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_outcomeRow = nullptr;
    QLabel* m_outcomeText = nullptr;
    QPushButton* m_undo = nullptr;
    QPushButton* m_restart = nullptr;
    ProgressIndicator* m_progress = nullptr;
    MenuButton* m_more = nullptr;
    QPushButton* m_useValues = nullptr;
    QPushButton* m_apply = nullptr;
};

} // namespace tolva
