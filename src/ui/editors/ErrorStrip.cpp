/*
 * Shows one message as a red, wrapping, selectable label beside a red warning symbol in a single
 * row. The raw message is kept apart from what the label shows, which is the message passed
 * through plainText::forLines. setMessage keeps the two in step.
 */
#include "ui/editors/ErrorStrip.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tolva {

ErrorStrip::ErrorStrip(const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_text(plainText::label(plainText::forLines(message), this))
{
    setObjectName(QStringLiteral("errorStrip"));
    m_text->setObjectName(QStringLiteral("errorStripText"));
    // The callout font sets both the label text and the symbol's size, which is the font's line
    // height, so the symbol matches one line of text.
    const QFont callout = style::font(style::TextStyle::callout);
    m_text->setFont(callout);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    style::setTextColor(*m_text, style::SystemColor::red);

    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("errorStripSymbol"));
    symbol->setPixmap(symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), QFontMetrics(callout).height(),
                                      style::color(style::SystemColor::red, palette()), devicePixelRatioF()));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(style::points(20), style::points(8), style::points(20), style::points(8));
    row->setSpacing(style::points(6));
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    // A Maximum vertical policy keeps the strip from growing taller than its wrapped text needs
    // when the layout has spare room.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

QString ErrorStrip::message() const
{
    // Returns the message as it was given, not the label's forLines form of it.
    return m_message;
}

void ErrorStrip::setMessage(const QString& message)
{
    m_message = message;
    m_text->setText(plainText::forLines(message));
}

} // namespace tolva
