/*
 * Shows a tinted strip that follows the model's connection state. Each connectionChanged calls
 * follow(), which picks the Look, fills the label and symbol, and either animates maximumHeight or
 * sets it outright. Two states are kept: m_look is where the banner is heading, and m_shown is
 * what it paints and sizes by. m_shown outlives m_look during a slide-out so the strip stays drawn
 * until the animation ends. The opacity effect follows the animated height, and the animation's
 * end either hides the widget or releases the height cap.
 */
#include "ui/window/ConnectionBanner.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>

namespace tolva {
namespace {

constexpr int slideMilliseconds = 250;

} // namespace

ConnectionBanner::ConnectionBanner(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_text(plainText::label(QString(), this))
    , m_symbol(new QLabel(this))
    , m_slide(new QPropertyAnimation(this, "maximumHeight", this))
{
    setObjectName(QStringLiteral("connectionBanner"));
    m_text->setObjectName(QStringLiteral("connectionBannerText"));
    m_text->setFont(style::font(style::TextStyle::callout));
    m_text->setWordWrap(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(style::points(20), style::points(8), style::points(20), style::points(8));
    layout->setSpacing(style::points(6));
    layout->addWidget(m_symbol, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 1, Qt::AlignVCenter);

    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(1.0);
    setGraphicsEffect(fade);
    m_slide->setDuration(slideMilliseconds);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    // Opacity tracks the share of the full height now open. For example, a full height of 40 with
    // a maximumHeight of 20 gives 0.5. The max(1, …) avoids dividing by zero before the layout has
    // any height.
    connect(m_slide, &QPropertyAnimation::valueChanged, this, [this, fade] {
        const int full = std::max(1, fullHeight());
        fade->setOpacity(std::clamp(maximumHeight() / static_cast<double>(full), 0.0, 1.0));
    });
    // At the end of a slide-out, m_shown is cleared so that sizeHint drops to zero and paintEvent
    // draws nothing. Only then is the widget hidden.
    connect(m_slide, &QPropertyAnimation::finished, this, [this] {
        if (!m_look) {
            m_shown.reset();
            hide();
        } else {
            // Shown: the layout decides, so a wrapped text keeps its lines.
            setMaximumHeight(QWIDGETSIZE_MAX);
        }
    });

    connect(&model, &AppModel::connectionChanged, this, [this] { follow(true); });
    // The first state is applied without animation: offline at start-up shows at once, and online
    // starts hidden at height 0.
    follow(false);
}

std::optional<ConnectionBanner::Look> ConnectionBanner::look(AppModel::Connection connection)
{
    // Every enum value returns inside the switch; the return after it only covers values outside
    // the enum.
    switch (connection) {
    case AppModel::Connection::online:
        return std::nullopt;
    case AppModel::Connection::offline:
        return Look{tr("You're offline. Browsing uses what Tolva already has; installs, updates and App Store search "
                       "wait until you're back."),
                    QStringLiteral("wifi.slash"), style::SystemColor::orange};
    case AppModel::Connection::backOnline:
        return Look{tr("Back online."), QStringLiteral("wifi"), style::SystemColor::green};
    }
    return std::nullopt;
}

void ConnectionBanner::follow(bool animated)
{
    if (!m_model)
        return;
    m_look = look(m_model->connection());
    // A running slide is stopped first, so a reversal mid-slide starts from the current
    // maximumHeight instead of letting the old animation finish on top of it.
    m_slide->stop();
    if (m_look) {
        m_shown = m_look;
        m_text->setText(m_look->text);
        const int side = QFontMetrics(m_text->font()).height();
        m_symbol->setPixmap(symbols::pixmap(m_look->symbol, side, style::color(style::SystemColor::primary, palette()),
                                            devicePixelRatioF()));
        show();
        const int full = fullHeight();
        if (animated) {
            // Taking the smaller value makes a hidden strip (cap 0) grow from 0. An already open
            // strip (cap QWIDGETSIZE_MAX) starts at full height and does not jump.
            m_slide->setStartValue(std::min(maximumHeight(), full));
            m_slide->setEndValue(full);
            m_slide->start();
        } else {
            setMaximumHeight(QWIDGETSIZE_MAX);
        }
    } else if (animated && isVisible()) {
        m_slide->setStartValue(std::min(maximumHeight(), height()));
        m_slide->setEndValue(0);
        m_slide->start();
    } else {
        m_shown.reset();
        setMaximumHeight(0);
        hide();
    }
    update();
}

int ConnectionBanner::fullHeight() const
{
    // Height for the current width counts the wrapped lines. Before the widget has a width, the
    // base size hint is used; it calls QWidget's version, so the zero hint below never becomes the
    // slide's target.
    if (width() > 0 && layout()->hasHeightForWidth())
        return layout()->totalHeightForWidth(width());
    return QWidget::sizeHint().height();
}

QSize ConnectionBanner::sizeHint() const
{
    // Returning a zero hint while nothing is shown makes the layout give the strip no space.
    if (!m_shown)
        return {0, 0};
    return QWidget::sizeHint();
}

void ConnectionBanner::paintEvent(QPaintEvent*)
{
    if (!m_shown)
        return;
    QPainter painter(this);
    QColor fill = style::color(m_shown->tint, palette());
    // The tint is painted at 15% alpha so the text stays readable over it.
    fill.setAlphaF(0.15f);
    painter.fillRect(rect(), fill);
    // The divider over the bottom edge.
    painter.fillRect(QRect(0, height() - 1, width(), 1), style::color(style::SystemColor::separator, palette()));
}

} // namespace tolva
