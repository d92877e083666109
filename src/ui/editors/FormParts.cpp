/*
 * Builds the small pieces that surround the editors' grouped form panels. header and footer are
 * secondary-coloured labels, each inset 8 points; the footer wraps and is inset on both sides.
 * errorRow builds a red warning symbol beside a selectable, wrapping message label. It returns
 * that label through its out-parameter so the caller can set the text later.
 */
#include "ui/editors/FormParts.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tolva::formParts {

QLabel* header(const QString& text, QWidget* parent)
{
    QLabel* label = plainText::label(text, parent);
    label->setFont(style::font(style::TextStyle::subheadline, QFont::DemiBold));
    style::setTextColor(*label, style::SystemColor::secondary);
    label->setContentsMargins(style::points(8), 0, 0, 0);
    return label;
}

QLabel* footer(const QString& text, QWidget* parent)
{
    QLabel* label = plainText::label(text, parent);
    label->setFont(style::font(style::TextStyle::footnote));
    label->setWordWrap(true);
    style::setTextColor(*label, style::SystemColor::secondary);
    label->setContentsMargins(style::points(8), 0, style::points(8), 0);
    return label;
}

// `text` must point to writable storage. It receives the message label, which is empty until the
// caller fills it.
QWidget* errorRow(QLabel** text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("errorRow"));
    auto* symbol = new QLabel(row);
    const int size = style::points(16);
    symbol->setPixmap(symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), size,
                                      style::color(style::SystemColor::red), row->devicePixelRatioF()));
    // The symbol is a fixed square. It is aligned to the top below, so it stays beside the first
    // line when a long message wraps.
    symbol->setFixedSize(size, size);
    QLabel* message = plainText::label(QString(), row);
    message->setObjectName(QStringLiteral("errorText"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    style::setTextColor(*message, style::SystemColor::red);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(style::points(6));
    line->addWidget(symbol, 0, Qt::AlignTop);
    line->addWidget(message, 1);
    *text = message;
    return row;
}

} // namespace tolva::formParts
