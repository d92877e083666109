/*
 * Builds one row with a symbol, a name, a detail line and a trailing slot that shows exactly one
 * of three widgets: a pill, a spinner or an action button. The owner drives the row through
 * setState, which derives the status from two flags and switches which trailing widget is visible;
 * the row keeps only that derived status. paintSymbol recolours the symbol and the labels when the
 * row is built, and changeEvent calls it again whenever the enabled state or the palette changes.
 * The action callback is stored at construction and called on each click if it is set.
 */
#include "ui/run/ToolRow.h"

#include "ui/common/Pill.h"
#include "ui/common/PlainText.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolva {
namespace {

// The symbol at the size of the second title style.
int symbolSize()
{
    // The font is read on every call, so each repaint uses the current title2 metrics.
    return QFontMetrics(style::font(style::TextStyle::title2)).ascent() + style::points(2);
}

} // namespace

ToolRow::ToolRow(const QString& name, const QString& symbol, const QString& actionTitle, std::function<void()> action,
                 QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_run(std::move(action))
    , m_icon(new QLabel(this))
    , m_name(plainText::label(name, this))
    , m_detail(plainText::label(QString(), this))
    , m_pill(new PillLabel(Pill::installed(), this))
    , m_spinner(new ProgressIndicator(QString(), ProgressIndicator::Size::small, this))
    , m_action(new QPushButton(plainText::forMenu(actionTitle), this))
{
    setObjectName(QStringLiteral("toolRow"));
    m_icon->setObjectName(QStringLiteral("toolSymbol"));
    m_icon->setFixedWidth(style::points(24));
    m_icon->setAlignment(Qt::AlignCenter);
    m_name->setObjectName(QStringLiteral("toolName"));
    m_name->setFont(style::font(style::TextStyle::headline));
    m_detail->setObjectName(QStringLiteral("toolDetail"));
    m_detail->setWordWrap(true);
    m_action->setObjectName(QStringLiteral("toolAction"));
    style::makeProminent(*m_action);
    // An empty std::function throws when called, so the click does nothing when no action was
    // given.
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run();
    });

    auto* texts = new QVBoxLayout();
    texts->setSpacing(style::points(2));
    texts->addWidget(m_name);
    texts->addWidget(m_detail);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(style::points(16), style::points(16), style::points(16), style::points(16));
    layout->setSpacing(style::points(16));
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(m_pill, 0, Qt::AlignVCenter);
    layout->addWidget(m_spinner, 0, Qt::AlignVCenter);
    layout->addWidget(m_action, 0, Qt::AlignVCenter);

    // Colours the symbol first, then sets the starting state: empty detail and the action status,
    // so only the button shows.
    paintSymbol();
    setState(QString(), false, false);
}

void ToolRow::setState(const QString& detail, bool isReady, bool isWorking)
{
    m_detail->setText(detail);
    // Ready takes precedence over working: (true, true) gives ready, (false, true) gives working,
    // and (false, false) gives action.
    m_status = isReady ? Status::ready : isWorking ? Status::working : Status::action;
    // Each call shows exactly one of the pill, the spinner and the button.
    m_pill->setVisible(m_status == Status::ready);
    m_spinner->setVisible(m_status == Status::working);
    m_action->setVisible(m_status == Status::action);
}

QString ToolRow::name() const
{
    return m_name->text();
}

QString ToolRow::detail() const
{
    return m_detail->text();
}

void ToolRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The base handler runs first, then only these two changes trigger a repaint, because the
    // colours depend on them.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        paintSymbol();
}

void ToolRow::paintSymbol()
{
    // A disabled row dims its symbol and name along with its button.
    const bool on = isEnabled();
    // Colours from the enabled palette: the dimming is chosen here, once.
    QPalette colours = palette();
    colours.setCurrentColorGroup(QPalette::Active);
    const QColor tint = on ? style::color(style::SystemColor::accent, colours)
                           : style::color(style::SystemColor::tertiary, colours);
    // The pixmap is drawn at the widget's device pixel ratio so it stays sharp on high-density
    // screens.
    m_icon->setPixmap(symbols::pixmap(m_symbol, symbolSize(), tint, devicePixelRatioF()));
    QPalette names = m_name->palette();
    // The name is primary when enabled and secondary when disabled; the detail below is always
    // secondary.
    names.setColor(QPalette::WindowText,
                   style::color(on ? style::SystemColor::primary : style::SystemColor::secondary, colours));
    m_name->setPalette(names);
    QPalette details = m_detail->palette();
    details.setColor(QPalette::WindowText, style::color(style::SystemColor::secondary, colours));
    m_detail->setPalette(details);
}

} // namespace tolva
