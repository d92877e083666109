/*
 * Edits one macOS preference as a PreferenceDraft and turns it into a MacPreference when saved.
 * Each user edit writes into m_draft, and showDraft pushes the draft back to the widgets: the type
 * picker, the page of the value stack, the Save button's enabled state and the error row. setKind
 * keeps or replaces the text when the type changes. submit parses and validates the draft, refuses
 * a duplicate id, calls the save callback once and accepts. draftText goes the other way, turning
 * a stored preference into a draft and writing decimals with decimalText.
 */
#include "ui/editors/CustomSettingSheet.h"

#include "model/Error.h"
#include "model/MacPreferencesError.h"
#include "ui/common/FormPanel.h"
#include "ui/common/PlainText.h"
#include "ui/common/SavingControl.h"
#include "ui/common/Style.h"
#include "ui/editors/FormParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tolva {
namespace {

using Kind = MacPreferenceValue::Kind;

// Exponents start where whole numbers stop being exact.
constexpr double largestPlainDecimal = 9007199254740992.0; // 2^53

QString decimalText(double value)
{
    // NaN and both infinities are written as words, since their digits cannot be split below.
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    // The shortest digits that read back as `value`, as "d.ddde±xx".
    char buffer[64];
    // The magnitude is printed so the sign can be added separately. signbit also marks -0.0, which
    // comes out as "-0.0".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const std::size_t e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    // The digits lose their point and the exponent is read on its own. For 0.25, "2.5e-01" gives
    // digits "25" and exponent -1.
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::stoi(scientific.substr(e + 1));
    const QString sign = std::signbit(value) ? QStringLiteral("-") : QString();
    const QString shown = QString::fromLatin1(digits.data(), qsizetype(digits.size()));

    const double magnitude = std::fabs(value);
    // Zero never takes an exponent. Otherwise the exponent form is used below 1e-4 and from 2^53
    // up.
    if (magnitude != 0 && (magnitude < 1e-4 || magnitude >= largestPlainDecimal)) {
        // A single digit gets no point, and the exponent has at least two digits: 1e-5 gives
        // "1e-05".
        const QString mantissa = shown.size() == 1 ? shown : shown.left(1) + u'.' + shown.mid(1);
        const int power = std::abs(exponent);
        return sign + mantissa + u'e' + (exponent < 0 ? u'-' : u'+')
            + QString::number(power).rightJustified(2, u'0');
    }
    const qsizetype point = exponent + 1; // digits before the point
    // Values below 1 get zeros after "0.". For 0.25, point is 0, giving "0.25".
    if (point <= 0)
        return sign + QStringLiteral("0.") + QString(-point, u'0') + shown;
    // A whole number is padded with zeros and gets ".0": for 1500, digits "15" and point 4 give
    // "1500.0".
    if (point >= shown.size())
        return sign + shown + QString(point - shown.size(), u'0') + QStringLiteral(".0");
    // Otherwise the point falls inside the digits: for 123.45, digits "12345" and point 3 give
    // "123.45".
    return sign + shown.left(point) + u'.' + shown.mid(point);
}

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    return plainText::label(text, parent);
}

} // namespace

PreferenceDraft draftText(const MacPreference& preference)
{
    // A preference with no value becomes a System Default draft with empty text.
    PreferenceDraft draft{preference.domain, preference.key, Kind::systemDefault, QString()};
    if (!preference.value)
        return draft;
    const MacPreferenceValue& value = *preference.value;
    draft.kind = value.kind();
    // The value is tested as boolean, then integer, then decimal; any other value is read through
    // stringValue.
    if (const auto boolean = value.booleanValue())
        draft.text = *boolean ? QStringLiteral("true") : QStringLiteral("false");
    else if (const auto integer = value.integerValue())
        draft.text = QString::number(*integer);
    else if (const auto decimal = value.decimalValue())
        draft.text = decimalText(*decimal);
    else
        draft.text = *value.stringValue();
    return draft;
}

// m_original is declared before m_heading and m_save, so the title and button ternaries in this
// initializer list see the moved-in value.
CustomSettingSheet::CustomSettingSheet(const PreferenceDraft& draft, std::optional<QString> original,
                                       QSet<QString> taken, Save save, QWidget* parent)
    : QDialog(parent)
    , m_draft(draft)
    , m_original(std::move(original))
    , m_taken(std::move(taken))
    , m_onSave(std::move(save))
    , m_heading(formParts::header(m_original ? tr("Edit Setting") : tr("Add a Custom Setting"), this))
    , m_domain(new QLineEdit(this))
    , m_key(new QLineEdit(this))
    , m_type(new QComboBox(this))
    , m_value(new QStackedWidget(this))
    , m_defaultNote(plainText::label(tr("Removes your change"), this))
    , m_valueToggle(new QCheckBox(this))
    , m_valueText(new QLineEdit(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_save(new QPushButton(m_original ? tr("Save") : tr("Add"), this))
{
    setObjectName(QStringLiteral("customSettingSheet"));
    setWindowTitle(m_original ? tr("Edit Setting") : tr("Add a Custom Setting"));
    setFixedWidth(style::points(480));

    m_heading->setObjectName(QStringLiteral("customSettingHeading"));
    m_domain->setObjectName(QStringLiteral("customSettingDomain"));
    m_domain->setPlaceholderText(QStringLiteral("com.apple.finder"));
    m_domain->setText(m_draft.domain);
    m_key->setObjectName(QStringLiteral("customSettingKey"));
    m_key->setPlaceholderText(QStringLiteral("ShowPathbar"));
    m_key->setText(m_draft.key);

    // A panel of labelled rows.
    const auto panel = [this](QWidget* first, const QString& firstLabel, QWidget* second,
                              const QString& secondLabel) {
        auto* frame = new FormPanel(this);
        auto* rows = new QFormLayout(frame);
        rows->setContentsMargins(style::points(12), style::points(8), style::points(12), style::points(8));
        rows->setHorizontalSpacing(style::points(12));
        rows->setVerticalSpacing(style::points(8));
        rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        rows->addRow(rowLabel(firstLabel, frame), first);
        rows->addRow(rowLabel(secondLabel, frame), second);
        return frame;
    };

    // Only this note is markup: the command in code style.
    auto* note = formParts::footer(
        tr("The domain and key `defaults write` uses. NSGlobalDomain holds settings every app shares."), this);
    note->setObjectName(QStringLiteral("customSettingNote"));
    note->setTextFormat(Qt::MarkdownText);

    m_type->setObjectName(QStringLiteral("customSettingType"));
    // Another kind replaces a value that does not read as it, which no
    // turn back brings back.
    savingControl::leaveWheelToForm(*m_type);
    // Each item carries its kind as int data; showDraft finds items with findData, and the
    // activated handler reads it back with itemData.
    for (const Kind kind : MacPreferenceValue::allKinds())
        m_type->addItem(MacPreferenceValue::label(kind), int(kind));
    m_value->setObjectName(QStringLiteral("customSettingValue"));
    m_defaultNote->setObjectName(QStringLiteral("customSettingDefaultNote"));
    style::setTextColor(*m_defaultNote, style::SystemColor::secondary);
    m_valueToggle->setObjectName(QStringLiteral("customSettingToggle"));
    m_valueToggle->setAccessibleName(tr("Value"));
    m_valueText->setObjectName(QStringLiteral("customSettingText"));
    m_valueText->setAccessibleName(tr("Value"));
    // The stack holds the default note, the toggle and the text field. showDraft picks among them
    // by widget, not by index.
    m_value->addWidget(m_defaultNote);
    m_value->addWidget(m_valueToggle);
    m_value->addWidget(m_valueText);
    m_value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // errorRow fills m_errorText through the pointer. The row is hidden until there is an error.
    m_errorRow = formParts::errorRow(&m_errorText, this);
    m_errorRow->setObjectName(QStringLiteral("customSettingError"));
    m_errorRow->hide();

    auto* form = new QVBoxLayout;
    form->setSpacing(style::points(6));
    form->addWidget(m_heading);
    form->addWidget(panel(m_domain, tr("Domain"), m_key, tr("Key")));
    form->addWidget(note);
    form->addSpacing(style::points(12));
    form->addWidget(panel(m_type, tr("Type"), m_value, tr("Value")));
    form->addSpacing(style::points(6));
    form->addWidget(m_errorRow);

    m_cancel->setObjectName(QStringLiteral("customSettingCancel"));
    m_save->setObjectName(QStringLiteral("customSettingSave"));
    // Save is the default and Cancel is not, so Enter submits the form.
    m_save->setDefault(true);
    m_save->setAutoDefault(true);
    m_cancel->setAutoDefault(false);
    style::makeProminent(*m_save);
    style::makeLarge(*m_save);
    style::makeLarge(*m_cancel);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(style::points(8));
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);

    auto* layout = new QVBoxLayout(this);
    const int padding = style::points(20);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(style::points(20));
    layout->addLayout(form);
    layout->addLayout(buttons);

    // textEdited fires only on user edits, not on setText, so showDraft writing to the fields does
    // not loop back here. Domain and key edits refresh the view because they decide whether Save
    // is enabled.
    connect(m_domain, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_draft.domain = text;
        showDraft();
    });
    connect(m_key, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_draft.key = text;
        showDraft();
    });
    // Value edits only store the text; parse errors appear only on submit.
    connect(m_valueText, &QLineEdit::textEdited, this, [this](const QString& text) { m_draft.text = text; });
    connect(m_valueToggle, &QCheckBox::clicked, this, [this](bool on) {
        m_draft.text = on ? QStringLiteral("true") : QStringLiteral("false");
    });
    // activated fires only on the user's choice, not on showDraft's setCurrentIndex.
    connect(m_type, &QComboBox::activated, this,
            [this](int index) { setKind(static_cast<Kind>(m_type->itemData(index).toInt())); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &CustomSettingSheet::submit);
    showDraft();
}

void CustomSettingSheet::setKind(Kind kind)
{
    bool reads = false;
    // A throw from parse counts as the text not reading as the kind.
    try {
        // System Default reads no value from any text, so it always empties.
        reads = kind != Kind::systemDefault && MacPreferenceValue::parse(m_draft.text, kind).has_value();
    } catch (const std::exception&) {
    }
    if (!reads) {
        switch (kind) {
        case Kind::systemDefault:
            m_draft.text.clear();
            break;
        case Kind::boolean:
            m_draft.text = QStringLiteral("false");
            break;
        case Kind::integer:
        case Kind::decimal:
            m_draft.text = QStringLiteral("0");
            break;
        // A string keeps whatever text the draft had.
        case Kind::string:
            break;
        }
    }
    m_draft.kind = kind;
    showDraft();
}

void CustomSettingSheet::submit()
{
    // After a successful save, m_saved ignores further presses, so the callback runs at most once.
    // An empty domain or key also does nothing.
    if (m_saved || m_draft.domain.isEmpty() || m_draft.key.isEmpty())
        return;
    try {
        const std::optional<MacPreferenceValue> value = MacPreferenceValue::parse(m_draft.text, m_draft.kind);
        const MacPreference setting = MacPreference{m_draft.domain, m_draft.key, value}.validated();
        const QString id = setting.id();
        // The edited setting may keep its own id, which taken also holds. Changing to any other
        // held id fails here.
        if (m_original != id && m_taken.contains(id))
            throw MacPreferencesError::invalid(tr("This setting is already in the setup."));
        // The error is cleared and m_saved set before the callback runs, and the sheet accepts
        // only after it.
        m_error.reset();
        m_saved = true;
        m_onSave(setting);
        accept();
    } catch (const std::exception& failure) {
        // Any failure from parse, validated or the duplicate check lands here. The draft stays as
        // typed and the message shows under the form.
        m_error = localizedDescription(failure);
        showDraft();
    }
}

void CustomSettingSheet::showDraft()
{
    const int kindIndex = m_type->findData(int(m_draft.kind));
    // The index is set only when it differs.
    if (m_type->currentIndex() != kindIndex)
        m_type->setCurrentIndex(kindIndex);
    switch (m_draft.kind) {
    case Kind::systemDefault:
        m_value->setCurrentWidget(m_defaultNote);
        break;
    case Kind::boolean:
        m_value->setCurrentWidget(m_valueToggle);
        m_valueToggle->setChecked(m_draft.text == QStringLiteral("true"));
        break;
    default:
        m_value->setCurrentWidget(m_valueText);
        // The text is written only when it differs, so a field that already matches keeps its
        // cursor and undo history.
        if (m_valueText->text() != m_draft.text)
            m_valueText->setText(m_draft.text);
        break;
    }
    // Only the domain and key gate Save; the value is checked on submit.
    m_save->setEnabled(!m_draft.domain.isEmpty() && !m_draft.key.isEmpty());
    m_errorRow->setVisible(m_error.has_value());
    m_errorText->setText(plainText::forLines(m_error.value_or(QString())));
    // The width is fixed; the height follows the rows shown.
    adjustSize();
}

} // namespace tolva
