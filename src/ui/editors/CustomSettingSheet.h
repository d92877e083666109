#pragma once

#include "model/MacPreference.h"
#include "model/MacPreferenceValue.h"

#include <QDialog>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tolva {

// A preference as the user types it: the value is text read as `kind`.
struct PreferenceDraft {
    QString domain;
    QString key;
    MacPreferenceValue::Kind kind = MacPreferenceValue::Kind::boolean;
    // "true" or "false", the number as written, the text itself, or empty
    // for System Default.
    QString text = QStringLiteral("true");

    bool operator==(const PreferenceDraft&) const = default;
};

// The draft of a setting the setup holds. A decimal is written in the
// fewest digits that read back as the same number, with ".0" on a whole
// number and an exponent only below 0.0001 or from 2^53 up (2.0, 0.25,
// 0.0001, 1e-05).
PreferenceDraft draftText(const MacPreference& preference);

// The sheet that adds a preference of any domain and key to a setup, or
// edits one. Saving parses and checks the draft, refuses a setting the
// setup already holds (other than the one edited), hands the finished
// setting to `save` once and closes; a failure shows under the form and
// keeps the sheet open with the draft as typed.
class CustomSettingSheet : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<void(const MacPreference& setting)>;

    // `original`: the id of the setting edited, none when adding. `taken`:
    // the ids the setup holds, the edited one included.
    CustomSettingSheet(const PreferenceDraft& draft, std::optional<QString> original, QSet<QString> taken, Save save,
                       QWidget* parent = nullptr);

    const PreferenceDraft& draft() const { return m_draft; }
    const std::optional<QString>& original() const { return m_original; }
    const std::optional<QString>& error() const { return m_error; }

    // The "Type" picker: keeps the text when it reads as the new kind,
    // otherwise puts that kind's starting text in its place.
    void setKind(MacPreferenceValue::Kind kind);
    // "Add" or "Save".
    void submit();

    QLabel* heading() const { return m_heading; }
    QLineEdit* domainField() const { return m_domain; }
    QLineEdit* keyField() const { return m_key; }
    QComboBox* typePicker() const { return m_type; }
    QLineEdit* valueField() const { return m_valueText; }
    QCheckBox* valueToggle() const { return m_valueToggle; }
    // "Removes your change", shown for System Default.
    QLabel* defaultNote() const { return m_defaultNote; }
    QLabel* errorLabel() const { return m_errorText; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void showDraft();

    PreferenceDraft m_draft;
    std::optional<QString> m_original;
    QSet<QString> m_taken;
    Save m_onSave;
    std::optional<QString> m_error;
    bool m_saved = false;

    QLabel* m_heading;
    QLineEdit* m_domain;
    QLineEdit* m_key;
    QComboBox* m_type;
    QStackedWidget* m_value;
    QLabel* m_defaultNote;
    QCheckBox* m_valueToggle;
    QLineEdit* m_valueText;
    QWidget* m_errorRow;
    QLabel* m_errorText;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

} // namespace tolva
