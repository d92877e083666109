/*
 * Shows one preset setting as a row: its title, a menu of Don't Change, the preset's options,
 * Custom… or the setup's own value, and System Default, plus a number field shown only in custom
 * mode. The current Choice is kept in m_choice. showChoice() rebuilds the menu only when entries()
 * differ from the ones shown, selects the matching item and shows or hides the number field, with
 * signals blocked. A pick from the menu or a number entered both go through write(), which stores,
 * redisplays and emits choiceChanged. setChoice() redisplays without emitting. m_wantsCustom keeps
 * custom mode after the user asks for it, even while the value matches an option.
 */
#include "ui/editors/PresetRow.h"

#include "ui/common/PlainText.h"
#include "ui/common/SavingControl.h"
#include "ui/common/Style.h"
#include "ui/editors/RowPicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tolva {
namespace {

// The menu is as wide as its widest title up to this; the setup's own
// value, which can be any length, is cut to fit.
constexpr int widestMenu = 220;

// A number field whose typed number may lie outside the range: it is
// clamped when the edit ends, rather than refused key by key.
class ClampingSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

    // QSpinBox reports any out-of-range number as Invalid, which would refuse the keystroke. A
    // text that still reads as a number is downgraded to Intermediate, so it can be typed and
    // fixed later.
    QValidator::State validate(QString& text, int& position) const override
    {
        const QValidator::State state = QSpinBox::validate(text, position);
        if (state == QValidator::Invalid && number(text))
            return QValidator::Intermediate;
        return state;
    }

    void fixup(QString& text) const override
    {
        // A number is pulled into the range, so with a range of 1 to 100 a typed 250 becomes
        // "100". Other text is left to the base fixup.
        if (const auto typed = number(text))
            text = textFromValue(int(std::clamp<qint64>(*typed, minimum(), maximum())));
        else
            QSpinBox::fixup(text);
    }

private:
    std::optional<qint64> number(const QString& text) const
    {
        bool ok = false;
        // Read with the widget's locale and as 64-bit, so numbers past the int range still parse
        // and can be clamped rather than rejected.
        const qint64 value = locale().toLongLong(text.trimmed(), &ok);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    }
};

// Clamps to the preset's own 64-bit bounds, which can be wider than the spin box's int range.
qint64 clamped(qint64 number, const MacPreference::Preset::Range& range)
{
    return std::clamp(number, range.lowerBound, range.upperBound);
}

} // namespace

const MacPreferenceValue* Choice::heldValue() const
{
    // A pointer into this Choice's payload, valid while the Choice lives. Kinds that hold no
    // value, such as unchanged or custom, give null.
    const auto* held = std::get_if<Value>(&payload);
    return held ? &held->value : nullptr;
}

size_t qHash(const Choice& choice, size_t seed) noexcept
{
    const MacPreferenceValue* value = choice.heldValue();
    // Choices without a value hash their kind with 0.
    return qHashMulti(seed, int(choice.kind()), value ? qHash(*value) : 0);
}

PresetRow::PresetRow(const MacPreference::Preset& preset, const Choice& choice, QWidget* parent)
    : QWidget(parent)
    , m_preset(preset)
    , m_choice(choice)
    , m_title(plainText::label(preset.title, this))
    , m_number(new ClampingSpinBox(this))
    , m_menu(new RowPicker(this))
{
    setObjectName(QStringLiteral("presetRow"));
    m_title->setObjectName(QStringLiteral("presetTitle"));
    m_menu->setObjectName(QStringLiteral("presetMenu"));
    m_menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_menu->setMaximumWidth(style::points(widestMenu));
    m_menu->setAccessibleName(preset.title);
    m_number->setObjectName(QStringLiteral("presetNumber"));
    // Every step is saved: a wheel turn while the form scrolls past must
    // not make one.
    savingControl::leaveWheelToForm(*m_number);
    m_number->setAccessibleName(tr("Value"));
    // valueChanged fires only when an edit is finished or an arrow steps, not on each typed key,
    // so a typed number is written once.
    m_number->setKeyboardTracking(false);
    m_number->setSingleStep(1);
    m_number->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    m_number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // 64 points of digits and the arrows beside them.
    m_number->setFixedWidth(style::points(64 + 24));
    if (preset.range) {
        // A QSpinBox counts in int; the table's ranges are small.
        m_number->setRange(int(std::max<qint64>(preset.range->lowerBound, INT_MIN)),
                           int(std::min<qint64>(preset.range->upperBound, INT_MAX)));
        m_number->setToolTip(rangeHelp(*preset.range));
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, style::points(5), 0, style::points(5));
    row->setSpacing(style::points(8));
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    row->addWidget(m_number, 0, Qt::AlignVCenter);
    row->addWidget(m_menu, 0, Qt::AlignVCenter);

    // Separators carry no Choice data, so activating one is ignored.
    connect(m_menu, &QComboBox::activated, this, [this](int index) {
        const QVariant tag = m_menu->itemData(index);
        if (tag.canConvert<Choice>())
            pick(tag.value<Choice>());
    });
    connect(m_number, &QSpinBox::valueChanged, this, [this](int number) { enterNumber(number); });
    showChoice();
}

void PresetRow::setChoice(const Choice& choice)
{
    // Stores and redisplays without emitting choiceChanged. m_wantsCustom is left as it is.
    m_choice = choice;
    showChoice();
}

bool PresetRow::isCustomValue(const MacPreference::Preset& preset, const Choice& choice)
{
    // False for choices that hold no value. Otherwise true only when the value equals none of the
    // preset's options.
    const MacPreferenceValue* value = choice.heldValue();
    if (!value)
        return false;
    return std::none_of(preset.options.cbegin(), preset.options.cend(),
                        [value](const MacPreference::Preset::Option& option) { return option.value == *value; });
}

std::optional<qint64> PresetRow::integerValue(const Choice& choice)
{
    const MacPreferenceValue* value = choice.heldValue();
    if (!value)
        return std::nullopt;
    if (const auto integer = value->integerValue())
        return integer;
    // Decimals are rounded to the nearest integer: 2.5 gives 3 and -2.5 gives -3. NaN and
    // infinities fail both comparisons and give nullopt.
    if (const auto decimal = value->decimalValue()) {
        // std::round takes halves away from zero; 2^63 itself does not fit.
        const double rounded = std::round(*decimal);
        if (rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)
            return static_cast<qint64>(rounded);
    }
    return std::nullopt;
}

QString PresetRow::rangeHelp(const MacPreference::Preset::Range& range)
{
    // For example, "0–100" with an en dash. It is used as the number field's tooltip.
    return tr("%1\u2013%2").arg(QString::number(range.lowerBound), QString::number(range.upperBound));
}

bool PresetRow::isCustomMode() const
{
    // Only presets with a range have custom mode. It holds while the user chose Custom… or while
    // the value matches no option.
    return m_preset.range && (m_wantsCustom || isCustomValue(m_preset, m_choice));
}

Choice PresetRow::selection() const
{
    // In custom mode the menu selects Custom… rather than a value entry, because the number field
    // shows the value.
    return isCustomMode() ? Choice::custom() : m_choice;
}

void PresetRow::pick(const Choice& entry)
{
    // Any entry other than Custom… leaves custom mode and is written straight away.
    if (entry.kind() != Choice::Kind::custom) {
        m_wantsCustom = false;
        write(entry);
        return;
    }
    m_wantsCustom = true;
    // If the value is already a number, or there is no option to start from, only the display
    // changes: the field shows that number, or the range's lower bound, and nothing is written.
    if (integerValue(m_choice) || m_preset.options.isEmpty()) {
        showChoice();
        return;
    }
    // The middle option's number; a Boolean or text option gives none.
    const MacPreferenceValue& middle = m_preset.options.at(m_preset.options.size() / 2).value;
    if (const auto integer = middle.integerValue())
        write(Choice::value(MacPreferenceValue::integer(*integer)));
    else if (const auto decimal = middle.decimalValue(); decimal && std::trunc(*decimal) >= -9223372036854775808.0
                                                          && std::trunc(*decimal) < 9223372036854775808.0)
        write(Choice::value(MacPreferenceValue::integer(static_cast<qint64>(std::trunc(*decimal)))));
    else
        showChoice();
}

void PresetRow::enterNumber(qint64 number)
{
    // Without a range the number field is never shown, so there is nothing to write.
    if (!m_preset.range)
        return;
    write(Choice::value(MacPreferenceValue::integer(clamped(number, *m_preset.range))));
}

QStringList PresetRow::entryTitles() const
{
    QStringList titles;
    for (const Entry& entry : m_shownEntries)
        titles.append(entry.tag ? entry.title : QStringLiteral("-"));
    return titles;
}

QList<PresetRow::Entry> PresetRow::entries() const
{
    // The order is Don't Change, a separator, the options, then one extra entry, a separator and
    // System Default. A null tag marks a separator.
    QList<Entry> entries{{tr("Don't Change"), Choice::unchanged()}, {{}, std::nullopt}};
    for (const MacPreference::Preset::Option& option : m_preset.options)
        entries.append({option.title, Choice::value(option.value)});
    // A ranged preset adds Custom…. A preset without a range instead lists the setup's own
    // non-option value as an entry of its own, flattened to one line, so the menu can still select
    // it.
    if (m_preset.range)
        entries.append({tr("Custom\u2026"), Choice::custom()});
    else if (isCustomValue(m_preset, m_choice))
        entries.append({plainText::forLine(MacPreference::displayText(*m_choice.heldValue(), m_preset.domain,
                                                                      m_preset.key)),
                        m_choice});
    entries.append({{}, std::nullopt});
    entries.append({tr("System Default"), Choice::systemDefault()});
    return entries;
}

void PresetRow::write(const Choice& choice)
{
    // Every call emits, so the owner can save each pick.
    m_choice = choice;
    showChoice();
    emit choiceChanged(choice);
}

int PresetRow::titleRoom() const
{
    QStyleOptionComboBox option;
    option.initFrom(m_menu);
    // A combo box at its maximum width. The width of its text field is the room a title gets
    // before it is elided.
    option.rect = QRect(0, 0, m_menu->maximumWidth(), m_menu->fontMetrics().height() * 2);
    return m_menu->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, m_menu).width();
}

void PresetRow::showChoice()
{
    const QList<Entry> wanted = entries();
    // The menu is rebuilt only when the entries change, so redisplaying the same entries keeps the
    // open menu and the selection intact.
    if (wanted != m_shownEntries) {
        // Blocked so clearing and refilling the menu emit no signals.
        const QSignalBlocker blocker(m_menu);
        m_menu->clear();
        const QFontMetrics metrics = m_menu->fontMetrics();
        const int room = titleRoom();
        for (const Entry& entry : wanted) {
            if (entry.tag)
                m_menu->addItem(metrics.elidedText(entry.title, Qt::ElideRight, room), QVariant::fromValue(*entry.tag));
            else
                m_menu->insertSeparator(m_menu->count());
        }
        m_shownEntries = wanted;
    }
    // The first item whose Choice equals the selection is made current, again without emitting
    // signals.
    const Choice selected = selection();
    for (int index = 0; index < m_menu->count(); ++index) {
        const QVariant tag = m_menu->itemData(index);
        if (tag.canConvert<Choice>() && tag.value<Choice>() == selected) {
            const QSignalBlocker blocker(m_menu);
            m_menu->setCurrentIndex(index);
            break;
        }
    }

    const bool custom = isCustomMode();
    // Custom mode implies a range, so range->lowerBound below is always present.
    m_number->setVisible(custom);
    if (custom) {
        // Blocked so setting the field does not call enterNumber and write the value back. With no
        // integer value, the field shows the lower bound, clamped to the field's int range.
        const QSignalBlocker blocker(m_number);
        m_number->setValue(int(std::clamp<qint64>(integerValue(m_choice).value_or(m_preset.range->lowerBound),
                                                  m_number->minimum(), m_number->maximum())));
    }
    // From the row's own palette: the title's is already coloured.
    style::setTextColor(*m_title,
                        m_choice.kind() == Choice::Kind::unchanged ? style::SystemColor::secondary
                                                                   : style::SystemColor::primary,
                        palette());
}

} // namespace tolva
