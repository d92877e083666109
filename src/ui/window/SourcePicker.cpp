/*
 * Builds the source picker as a row of checkable tool buttons, one for each entry in the options
 * table, held in an exclusive button group whose ids are the table positions. A user click maps
 * the id back to that entry's kind and emits kindChosen only when the kind differs from the
 * current one. setKind checks the matching button without emitting anything. paintEvent draws the
 * capsule behind the buttons.
 */
#include "ui/window/SourcePicker.h"

#include "ui/common/Style.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace tolva {
namespace {

// Pairs an untranslated label with the kind it filters to. The label is marked under the
// SourcePicker context so tr() can translate it later. No kind means every source.
struct Option {
    const char* text;
    std::optional<Item::Kind> kind;
};

// The options in their order; the button group's ids are their positions.
const Option options[] = {
    {QT_TRANSLATE_NOOP("tolva::SourcePicker", "All"), std::nullopt},
    {QT_TRANSLATE_NOOP("tolva::SourcePicker", "Apps"), Item::Kind::cask},
    {QT_TRANSLATE_NOOP("tolva::SourcePicker", "Tools"), Item::Kind::formula},
    {QT_TRANSLATE_NOOP("tolva::SourcePicker", "App Store"), Item::Kind::mas},
};

} // namespace

SourcePicker::SourcePicker(QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("sourcePicker"));
    setAccessibleName(tr("Source"));
    setToolTip(tr("Show everything, or only Homebrew apps, Homebrew command-line tools or App Store apps"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* layout = new QHBoxLayout(this);
    const int inset = style::points(3);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(style::points(2));
    m_group->setExclusive(true);
    int id = 0;
    for (const Option& option : options) {
        auto* button = new QToolButton(this);
        button->setText(tr(option.text));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // m_kind starts empty, so at construction only "All" is checked, because two empty
        // optionals compare equal.
        button->setChecked(option.kind == m_kind);
        m_group->addButton(button, id++);
        layout->addWidget(button);
    }
    // idClicked comes only from clicks, so setChecked in setKind never reaches this. Clicking the
    // already checked button changes nothing and emits nothing.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        const std::optional<Item::Kind> chosen = options[id].kind;
        if (chosen == m_kind)
            return;
        m_kind = chosen;
        emit kindChosen(m_kind);
    });
}

void SourcePicker::setKind(std::optional<Item::Kind> kind)
{
    m_kind = kind;
    int id = 0;
    for (const Option& option : options) {
        // Checking a button in the exclusive group unchecks the others, and no kindChosen is
        // emitted here.
        if (option.kind == kind)
            m_group->button(id)->setChecked(true);
        ++id;
    }
}

// Compares against the translated text shown on the button, so callers pass the text as displayed.
QAbstractButton* SourcePicker::button(const QString& text) const
{
    for (QAbstractButton* button : m_group->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void SourcePicker::paintEvent(QPaintEvent*)
{
    // A capsule of faint glass behind the options.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor glass = palette().color(QPalette::Button);
    glass.setAlphaF(0.6);
    painter.setPen(QPen(style::color(style::SystemColor::separator, palette()), 1));
    painter.setBrush(glass);
    // A half-pixel inset keeps the 1-pixel pen inside the widget, and a radius of half the height
    // turns both ends into semicircles.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    painter.drawRoundedRect(capsule, radius, radius);
}

} // namespace tolva
