/*
 * Draws an indeterminate busy arc and lays it out with an optional plain-text label: in a centred
 * column for the regular size, or in a left-aligned row for the small one. The private Arc widget
 * owns a timer that advances its angle and repaints. The outer widget starts that timer when shown
 * and stops it when hidden, so a hidden indicator gets no ticks. The label is hidden whenever its
 * text is empty, both at construction and in setText.
 */
#include "ui/common/ProgressIndicator.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace tolva {

// The turning arc itself.
class ProgressIndicator::Arc : public QWidget {
public:
    Arc(int diameter, QWidget* parent)
        : QWidget(parent)
        , m_timer(new QTimer(this))
    {
        setFixedSize(diameter, diameter);
        // Every 50 ms the arc moves 30 degrees, so a full turn takes 12 ticks (600 ms). The modulo
        // keeps the angle within 0 to 330.
        m_timer->setInterval(50);
        connect(m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

    void setTurning(bool turning)
    {
        if (turning)
            m_timer->start();
        else
            m_timer->stop();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The stroke is a ninth of the diameter but at least 2: a 32-point arc gets about 3.6, and
        // a 16-point one gets 2.
        const qreal width = std::max<qreal>(2.0, this->width() / 9.0);
        // The ring is inset by half the stroke because the pen is centred on the path; without the
        // inset, half the stroke would be clipped at the widget's edges.
        const QRectF ring = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        QPen track(style::fill(1, palette()), width);
        painter.setPen(track);
        painter.drawEllipse(ring);
        // A faint full ring serves as the track, then a 100-degree arc in the secondary colour
        // with round caps goes over it. The start angle is negated so that the arc moves clockwise
        // as m_angle grows.
        QPen arc(style::color(style::SystemColor::secondary, palette()), width, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(arc);
        // Qt's angles are in sixteenths of a degree, counter-clockwise.
        painter.drawArc(ring, -m_angle * 16, 100 * 16);
    }

private:
    QTimer* m_timer;
    int m_angle = 0;
};

ProgressIndicator::ProgressIndicator(const QString& text, Size size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_arc(new Arc(size == Size::regular ? style::points(32) : style::points(16), this))
    , m_text(plainText::label(text, this))
{
    setObjectName(QStringLiteral("progressIndicator"));
    m_text->setObjectName(QStringLiteral("progressIndicatorText"));
    m_text->setVisible(!text.isEmpty());
    if (size == Size::regular) {
        style::setTextColor(*m_text, style::SystemColor::secondary);
        m_text->setAlignment(Qt::AlignCenter);
        m_text->setWordWrap(true);
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(style::points(10));
        layout->addStretch(1);
        layout->addWidget(m_arc, 0, Qt::AlignHCenter);
        layout->addWidget(m_text);
        layout->addStretch(1);
    } else {
        m_text->setFont(style::font(style::TextStyle::callout));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(style::points(8));
        layout->addWidget(m_arc, 0, Qt::AlignVCenter);
        layout->addWidget(m_text, 0, Qt::AlignVCenter);
        layout->addStretch(1);
    }
}

QString ProgressIndicator::text() const
{
    return m_text->text();
}

void ProgressIndicator::setText(const QString& text)
{
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
}

int ProgressIndicator::diameter() const
{
    return m_arc->width();
}

void ProgressIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_arc->setTurning(true);
}

void ProgressIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_arc->setTurning(false);
}

} // namespace tolva
