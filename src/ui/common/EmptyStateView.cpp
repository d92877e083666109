/*
 * Builds a centred column of symbol, title, description and action row between two equal
 * stretches, so it sits in the middle of any height. Whether the description is visible stands for
 * whether there is one: setDescription hides it for nullopt and description() reads that back, so
 * an empty text and no description stay different. The action row stays hidden until addAction
 * puts a first button in it.
 */
#include "ui/common/EmptyStateView.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolva {

EmptyStateView::EmptyStateView(const QString& title, const QString& symbol, const std::optional<QString>& description,
                               QWidget* parent)
    : QWidget(parent)
    , m_symbol(new QLabel(this))
    , m_title(plainText::label(QString(), this))
    , m_description(plainText::label(QString(), this))
    , m_actions(new QWidget(this))
{
    const int symbolSize = style::points(44);
    // Rendered once, 44 points square, in the secondary colour of the palette at construction and
    // at the widget's device pixel ratio.
    m_symbol->setPixmap(symbols::pixmap(symbol, symbolSize, style::color(style::SystemColor::secondary, palette()),
                                        devicePixelRatioF()));
    m_symbol->setAlignment(Qt::AlignCenter);

    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    m_title->setFont(style::font(style::TextStyle::title2, QFont::Bold));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);

    m_description->setObjectName(QStringLiteral("emptyStateDescription"));
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    // Set on the description's own palette, so only its text is dimmed.
    QPalette secondary = m_description->palette();
    secondary.setColor(QPalette::WindowText, style::color(style::SystemColor::secondary, palette()));
    m_description->setPalette(secondary);

    auto* actions = new QHBoxLayout(m_actions);
    // The top margin sets the buttons further apart from the description than the layout's spacing
    // alone would.
    actions->setContentsMargins(0, style::points(8), 0, 0);
    actions->setAlignment(Qt::AlignCenter);
    // Hidden until the first action, so an empty row adds no spacing under the description.
    m_actions->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::points(24), style::points(24), style::points(24), style::points(24));
    layout->setSpacing(style::points(8));
    layout->addStretch(1);
    layout->addWidget(m_symbol);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    layout->addWidget(m_actions);
    layout->addStretch(1);

    setTitle(title);
    setDescription(description);
}

EmptyStateView* EmptyStateView::search(const QString& text, QWidget* parent)
{
    // The search text goes through plainText::forLine before it is put between the quotes of the
    // translated title.
    const QString title = tr("No Results for \u201c%1\u201d").arg(plainText::forLine(text));
    return new EmptyStateView(title, QStringLiteral("magnifyingglass"), tr("Check the spelling or try a new search."),
                              parent);
}

QPushButton* EmptyStateView::addAction(const QString& title, std::function<void()> action)
{
    auto* button = new QPushButton(plainText::forMenu(title), m_actions);
    // The action is moved into the lambda, and the view is the connection's context, so the
    // connection ends with the view.
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    m_actions->layout()->addWidget(button);
    m_actions->show();
    return button;
}

void EmptyStateView::setTitle(const QString& title)
{
    m_title->setText(title);
}

void EmptyStateView::setDescription(const std::optional<QString>& description)
{
    m_description->setText(description.value_or(QString()));
    m_description->setVisible(description.has_value());
}

QString EmptyStateView::title() const
{
    return m_title->text();
}

std::optional<QString> EmptyStateView::description() const
{
    // isHidden rather than isVisible: a description set on a view that isn't shown yet still
    // counts as present.
    if (m_description->isHidden())
        return std::nullopt;
    return m_description->text();
}

} // namespace tolva
