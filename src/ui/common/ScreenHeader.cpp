/*
 * Builds a list screen's header: a row holding an accent-tinted symbol, the elided bold title over
 * a wrapping subtitle, and controls appended at its end, with a divider below. The symbol is drawn
 * as a pixmap from its name. paintSymbol redraws it into the label and, once it exists, into the
 * optional symbol button. It runs again on every palette change so the accent follows the theme.
 * setSymbolAction creates that button lazily, inserts it just after the symbol label, and then
 * switches which of the two is visible.
 */
#include "ui/common/ScreenHeader.h"

#include "ui/common/DataLabels.h"
#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolva {

ScreenHeader::ScreenHeader(const QString& symbol, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_symbolName(symbol)
    , m_symbol(new QLabel(this))
    , m_title(new ElidedLabel(title, this))
    , m_subtitle(new WrappingLabel(QString(), this))
{
    setObjectName(QStringLiteral("screenHeader"));
    m_symbol->setObjectName(QStringLiteral("screenHeaderSymbol"));
    m_title->setObjectName(QStringLiteral("screenHeaderTitle"));
    m_subtitle->setObjectName(QStringLiteral("screenHeaderSubtitle"));
    // The symbol only decorates the title.
    m_symbol->setAccessibleName(QString());
    // Square, with the large-title font's line height as its side; symbolSize recomputes this from
    // the current application font on each call.
    m_symbol->setFixedSize(symbolSize(), symbolSize());
    paintSymbol();

    m_title->setFont(style::font(style::TextStyle::title, QFont::Bold));
    style::setTextColor(*m_subtitle, style::SystemColor::secondary);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(style::points(4));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);

    // The row sits in its own widget with a 24-point inset, while the outer layout has no margins,
    // so the divider under it spans the header's full width.
    auto* rowWidget = new QWidget(this);
    m_row = new QHBoxLayout(rowWidget);
    const int inset = style::points(24);
    m_row->setContentsMargins(inset, inset, inset, inset);
    m_row->setSpacing(style::points(16));
    m_row->addWidget(m_symbol, 0, Qt::AlignTop);
    // The texts take the flexible space, so that a long subtitle wraps only
    // where the controls begin.
    m_row->addLayout(texts, 1);

    QFrame* divider = style::divider(this);
    divider->setObjectName(QStringLiteral("screenHeaderDivider"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rowWidget);
    layout->addWidget(divider);
    // As high as its texts need at the width it gets: a subtitle wrapped into
    // more lines than at the preferred width still shows whole. The screens'
    // lists take the extra height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

int ScreenHeader::symbolSize()
{
    return QFontMetrics(style::font(style::TextStyle::largeTitle)).height();
}

void ScreenHeader::setSymbol(const QString& symbol)
{
    m_symbolName = symbol;
    paintSymbol();
}

void ScreenHeader::setSymbolAction(const std::optional<QString>& help)
{
    // The button is created on the first help text only and kept afterwards; later calls without
    // help just hide it, so once set, m_symbolButton stays non-null.
    if (help && !m_symbolButton) {
        m_symbolButton = new QToolButton(this);
        m_symbolButton->setObjectName(QStringLiteral("screenHeaderSymbolButton"));
        m_symbolButton->setAutoRaise(true);
        m_symbolButton->setCursor(Qt::PointingHandCursor);
        m_symbolButton->setIconSize(QSize(symbolSize(), symbolSize()));
        m_symbolButton->setFixedSize(symbolSize(), symbolSize());
        connect(m_symbolButton, &QToolButton::clicked, this, &ScreenHeader::symbolClicked);
        m_row->insertWidget(m_row->indexOf(m_symbol) + 1, m_symbolButton, 0, Qt::AlignTop);
    }
    if (m_symbolButton) {
        m_symbolButton->setVisible(help.has_value());
        m_symbolButton->setToolTip(help.value_or(QString()));
        m_symbolButton->setAccessibleName(help.value_or(QString()));
    }
    // Exactly one of the two shows at a time: the plain label without help, and the button with
    // it.
    m_symbol->setVisible(!help);
    paintSymbol();
}

QToolButton* ScreenHeader::symbolButton() const
{
    // A hidden button counts as absent, so callers get null once the action has been removed
    // again.
    return m_symbolButton && !m_symbolButton->isHidden() ? m_symbolButton : nullptr;
}

void ScreenHeader::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString ScreenHeader::title() const
{
    return m_title->text();
}

void ScreenHeader::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
}

QString ScreenHeader::subtitle() const
{
    return m_subtitle->text();
}

QPushButton* ScreenHeader::addButton(const QString& text, bool prominent)
{
    auto* button = new QPushButton(text, this);
    if (prominent)
        style::makeProminent(*button);
    addControl(button);
    return button;
}

void ScreenHeader::addControl(QWidget* control)
{
    // Controls go after the texts' stretch, so they gather at the trailing edge in the order they
    // were added.
    style::makeLarge(*control);
    m_row->addWidget(control, 0, Qt::AlignTop);
}

void ScreenHeader::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSymbol();
}

void ScreenHeader::paintSymbol()
{
    const QPixmap symbol = symbols::pixmap(m_symbolName, symbolSize(),
                                           style::color(style::SystemColor::accent, palette()), devicePixelRatioF());
    m_symbol->setPixmap(symbol);
    if (m_symbolButton)
        m_symbolButton->setIcon(QIcon(symbol));
}

} // namespace tolva
