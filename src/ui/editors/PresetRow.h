#pragma once

#include "model/MacPreference.h"
#include "model/MacPreferenceValue.h"
#include "ui/editors/RowPicker.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QWidget>

#include <optional>
#include <variant>

class QLabel;
class QSpinBox;

namespace tolva {

// What a setup does with one preset: leaves it alone, puts it back to the
// system default, or writes a value. `custom` is only the menu's "Custom…"
// entry: a custom number always travels as a value holding an integer.
class Choice {
public:
    struct Unchanged {
        bool operator==(const Unchanged&) const = default;
    };
    struct SystemDefault {
        bool operator==(const SystemDefault&) const = default;
    };
    struct Value {
        MacPreferenceValue value;
        bool operator==(const Value&) const = default;
    };
    struct Custom {
        bool operator==(const Custom&) const = default;
    };
    // In the order that hashing feeds in first.
    enum class Kind { unchanged, systemDefault, value, custom };

    static Choice unchanged() { return Choice(Unchanged{}); }
    static Choice systemDefault() { return Choice(SystemDefault{}); }
    static Choice value(MacPreferenceValue value) { return Choice(Value{std::move(value)}); }
    static Choice custom() { return Choice(Custom{}); }

    Choice() = default;

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    // The value a `value` choice writes; null for the other kinds.
    const MacPreferenceValue* heldValue() const;

    bool operator==(const Choice&) const = default;

    std::variant<Unchanged, SystemDefault, Value, Custom> payload;

private:
    template <typename Case>
    explicit Choice(Case payload)
        : payload(std::move(payload))
    {
    }
};

size_t qHash(const Choice& choice, size_t seed = 0) noexcept;

// One row of the preferences editor for a built-in preset: its title and a
// menu of "Don't Change", the preset's options, "Custom…" for a preset with
// a range (or the setup's own value when it has none and the value is none
// of its options) and "System Default". In custom mode a number field with
// arrows, limited to the range, stands before the menu; it takes the keys
// only while it has the focus, and never the wheel.
//
// The editor owns the choice: the row shows what `setChoice` gives it and
// reports what the user picks or types through `choiceChanged`.
class PresetRow : public QWidget {
    Q_OBJECT
public:
    PresetRow(const MacPreference::Preset& preset, const Choice& choice, QWidget* parent = nullptr);

    const MacPreference::Preset& preset() const { return m_preset; }
    const Choice& choice() const { return m_choice; }
    // The editor's choice as it is now; the user's "Custom…" stays set.
    void setChoice(const Choice& choice);

    // A value that none of the options holds (a preset without options
    // counts every value).
    static bool isCustomValue(const MacPreference::Preset& preset, const Choice& choice);
    // The choice's value as a whole number: an integer as it is, a decimal
    // rounded (halves away from zero) when that fits; none otherwise.
    static std::optional<qint64> integerValue(const Choice& choice);
    // The number field's help: "16–128".
    static QString rangeHelp(const MacPreference::Preset::Range& range);

    bool wantsCustom() const { return m_wantsCustom; }
    bool isCustomMode() const;
    // The entry the menu shows: `custom` in custom mode, else the choice.
    Choice selection() const;

    // What picking a menu entry does.
    void pick(const Choice& entry);
    // What typing or stepping the number does: the number clamped to the
    // range becomes the choice.
    void enterNumber(qint64 number);

    QLabel* titleLabel() const { return m_title; }
    QComboBox* menu() const { return m_menu; }
    QSpinBox* numberField() const { return m_number; }
    // The menu's entries as shown, separators as "-".
    QStringList entryTitles() const;

signals:
    void choiceChanged(const tolva::Choice& choice);

private:
    struct Entry {
        QString title;
        std::optional<Choice> tag; // none: a divider
        bool operator==(const Entry&) const = default;
    };

    QList<Entry> entries() const;
    void write(const Choice& choice);
    void showChoice();
    // The room for an entry's title in the widest menu.
    int titleRoom() const;

    MacPreference::Preset m_preset;
    Choice m_choice;
    bool m_wantsCustom = false;
    QList<Entry> m_shownEntries;
    QLabel* m_title;
    QSpinBox* m_number;
    RowPicker* m_menu;
};

} // namespace tolva

Q_DECLARE_METATYPE(tolva::Choice)
