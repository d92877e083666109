#pragma once

#include "app/AppModel.h"
#include "system/CleanupPreview.h"
#include "ui/common/ViewTask.h"

#include <QDialog>
#include <QPointer>

#include <variant>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace tolva {

// The sheet "Clean Up Homebrew": asks Homebrew what a clean-up would
// remove, shows it, and on request removes old versions, cached downloads
// and formulae nothing needs any more. The main window presents it while
// the model's clean-up flag is set and clears the flag when it closes.
// While the clean-up runs the sheet can't be closed.
class CleanupSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 460;
    static constexpr int formHeightLimit = 260;

    // Where the sheet is: its state, and what it shows.
    class Phase {
    public:
        struct Checking { };
        struct Ready {
            CleanupPreview preview;
        };
        struct Cleaning { };
        struct Done {
            CleanupPreview preview; // what was announced, not measured again
        };
        struct Failed {
            QString message; // shown as it is
        };

        enum class Kind { checking, ready, cleaning, done, failed };

        using Value = std::variant<Checking, Ready, Cleaning, Done, Failed>;

        explicit Phase(Value value)
            : value(std::move(value))
        {
        }

        Kind kind() const { return static_cast<Kind>(value.index()); }

        Value value;
    };

    explicit CleanupSheet(AppModel& model, QWidget* parent = nullptr);

    const Phase& phase() const { return m_phase; }

    // A preview with space to free or formulae to remove.
    static bool hasSomethingToClean(const CleanupPreview& preview);
    // "Freed about 1.2GB and removed 3 unneeded dependencies."
    static QString summary(const CleanupPreview& preview);

    // The buttons the phase shows, left to right.
    QList<QPushButton*> buttons() const;

    // Refused while cleaning; otherwise stops reading the preview, whose
    // commands then finish without being heard.
    void done(int result) override;

signals:
    void phaseChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setPhase(Phase phase);
    void rebuild();
    void startPreview();
    void startCleanUp();
    QWidget* buildForm(const CleanupPreview& preview);
    QPushButton* addButton(const QString& text, const char* name);

    QPointer<AppModel> m_model;
    Phase m_phase{Phase::Checking{}};
    QVBoxLayout* m_body;
    QHBoxLayout* m_buttons;
    QPushButton* m_cleanUp = nullptr;
    ViewTask m_preview{this};
};

} // namespace tolva
