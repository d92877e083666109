/*
 * Shows an hourglass and a minutes message under a running step. refresh() computes them from the
 * start time and the current clock through the static message(). The widget only decides when to
 * refresh: at construction, when the start changes, on each show, and every interval milliseconds
 * while the timer runs between showEvent and hideEvent.
 */
#include "ui/run/SlowStepNote.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace tolva {

SlowStepNote::SlowStepNote(QDateTime started, QWidget* parent)
    : QWidget(parent)
    , m_started(std::move(started))
    , m_icon(new QLabel(this))
    , m_text(plainText::label(QString(), this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("slowStepNote"));
    m_text->setObjectName(QStringLiteral("slowStepNoteText"));
    m_text->setWordWrap(true);
    m_text->setFont(style::font(style::TextStyle::callout));
    style::setTextColor(*m_text, style::SystemColor::secondary);
    const int size = style::points(13);
    m_icon->setPixmap(symbols::pixmap(QStringLiteral("hourglass"), size,
                                      style::color(style::SystemColor::secondary, palette()), devicePixelRatioF()));
    // The fixed size matches the pixmap's size, so the layout cannot stretch the icon.
    m_icon->setFixedSize(size, size);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style::points(6));
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);

    // The timer is only configured here; showEvent starts it.
    m_timer->setInterval(interval);
    connect(m_timer, &QTimer::timeout, this, &SlowStepNote::refresh);
    refresh();
}

// Division by 60 drops the remainder. For example, 119 seconds gives 1 minute and no note, while
// 150 seconds gives 2 and "Still going after 2 minutes". A start later than now gives a negative
// count, which also gives no note.
std::optional<QString> SlowStepNote::message(const QDateTime& started, const QDateTime& now)
{
    // Whole minutes, cut towards zero.
    const qint64 minutes = started.secsTo(now) / 60;
    if (minutes < 2)
        return std::nullopt;
    return tr("Still going after %1 minutes. Large apps such as Microsoft Office can take 10 minutes or more to "
              "download and install.")
        .arg(minutes);
}

void SlowStepNote::setStarted(QDateTime started)
{
    // An unchanged start skips the refresh.
    if (started == m_started)
        return;
    m_started = std::move(started);
    refresh();
}

QString SlowStepNote::text() const
{
    return m_text->text();
}

bool SlowStepNote::watchesClock() const
{
    // True only when the timer is running at the expected interval, not at some other interval.
    return m_timer->isActive() && m_timer->interval() == interval;
}

void SlowStepNote::refresh()
{
    const std::optional<QString> note = message(m_started, QDateTime::currentDateTime());
    m_text->setText(note.value_or(QString()));
    // Under two minutes nothing shows; the note itself stays, to keep
    // looking at the clock.
    m_icon->setVisible(note.has_value());
    m_text->setVisible(note.has_value());
}

void SlowStepNote::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The schedule starts when the note is drawn.
    refresh();
    m_timer->start();
}

void SlowStepNote::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

} // namespace tolva
