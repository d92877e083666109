/*
 * Builds the search field that sits over a list. SearchBox wraps a caller's QLineEdit: it takes
 * the field as its child, removes the field's frame and background, and paints one rounded fill
 * behind both the magnifying-glass symbol and the field. FilterBar makes its own QLineEdit, hands
 * it to a SearchBox of fixed width, and puts the optional scope widget at the start of a row and
 * the box at the end. Every text change in the field is passed on as filterChanged, and the bar
 * draws a separator along its bottom edge.
 */
#include "ui/editors/FilterBar.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace tolva {

SearchBox::SearchBox(QLineEdit* field, int radius, int horizontal, int vertical, int spacing, QWidget* parent)
    : QWidget(parent)
    , m_field(field)
    , m_radius(radius)
{
    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("searchSymbol"));
    // The symbol is two pixels shorter than the field's line height. A 16-pixel line gives a
    // 14-pixel symbol, so the symbol never makes the row taller than the text.
    const int side = QFontMetrics(field->font()).height() - 2;
    symbol->setPixmap(symbols::pixmap(QStringLiteral("magnifyingglass"), side,
                                      style::color(style::SystemColor::secondary, palette()), devicePixelRatioF()));
    // The box takes the field. The transparent Base colour set below lets the rounded fill from
    // paintEvent show through the field.
    m_field->setParent(this);
    m_field->setFrame(false);
    // The box draws the field's background.
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette transparent = m_field->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(transparent);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(style::points(horizontal), style::points(vertical), style::points(horizontal),
                            style::points(vertical));
    row->setSpacing(style::points(spacing));
    row->addWidget(symbol);
    row->addWidget(m_field, 1);
}

void SearchBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The box fills the whole widget. Radius and padding are given in points and converted here
    // and in the constructor, so the shape scales with style::points.
    box.addRoundedRect(QRectF(rect()), style::points(m_radius), style::points(m_radius));
    painter.fillPath(box, style::fill(3, palette()));
}

FilterBar::FilterBar(const QString& prompt, QWidget* scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_field(new QLineEdit)
{
    setObjectName(QStringLiteral("filterBar"));
    m_field->setObjectName(QStringLiteral("filterField"));
    m_field->setPlaceholderText(prompt);
    m_field->setClearButtonEnabled(true);
    // m_field was created without a parent. The SearchBox reparents it, so the bar owns it through
    // the box.
    m_box = new SearchBox(m_field, 7, 8, 5, 6, this);
    m_box->setFixedWidth(style::points(fieldWidth));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(style::points(20), style::points(12), style::points(20), style::points(12));
    row->setSpacing(style::points(12));
    if (m_scope) {
        m_scope->setParent(this);
        // The scope keeps its own size, and the stretch added next pushes the search box to the
        // far end.
        m_scope->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(m_scope, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    row->addWidget(m_box, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The signal is forwarded directly. QLineEdit also emits textChanged for programmatic changes,
    // so setFilter reports its change the same way a keystroke does.
    connect(m_field, &QLineEdit::textChanged, this, &FilterBar::filterChanged);
}

QString FilterBar::filter() const
{
    return m_field->text();
}

void FilterBar::setFilter(const QString& text)
{
    m_field->setText(text);
}

void FilterBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(style::color(style::SystemColor::separator, palette()));
    // rect().bottomLeft() is the last pixel row, so the line sits inside the widget's own area.
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
}

} // namespace tolva
