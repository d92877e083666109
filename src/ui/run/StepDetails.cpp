/*
 * A collapsible block made of a painted Details toggle and, only while open, a ConsoleView of the
 * kept lines. Opening creates the console and closing deletes it, so a null console is the closed
 * state and isExpanded reads exactly that. The lines are kept in the block itself, so a console
 * made on the next opening shows the latest lines. setLines forwards new lines to an open console
 * without changing whether it is open.
 */
#include "ui/run/StepDetails.h"

#include "ui/common/ConsoleView.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>

namespace tolva {

// The "Details" link: its text and a chevron that points down while open.
class StepDetails::Toggle : public QAbstractButton {
public:
    // Focus comes only by Tab, and the pointing-hand cursor marks it as clickable.
    explicit Toggle(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("stepDetailsToggle"));
        setText(StepDetails::tr("Details"));
        setFont(style::font(style::TextStyle::callout));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    void setExpanded(bool expanded)
    {
        m_expanded = expanded;
        // Screen readers get the open or closed state through this description, since the chevron
        // is only drawn.
        setAccessibleDescription(expanded ? StepDetails::tr("Expanded") : StepDetails::tr("Collapsed"));
        update();
    }

    // The width is the text's advance plus spacing plus the chevron, and the height is the larger
    // of the font height and the chevron. For a text 40 wide, that is 40 + spacing + chevron
    // across.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + spacing + chevron, std::max(metrics.height(), chevron)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = palette().color(QPalette::Highlight);
        painter.setPen(accent);
        painter.setFont(font());
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        painter.drawText(QRect(0, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        const QRectF mark(textWidth + spacing, (height() - chevron) / 2.0, chevron, chevron);
        symbols::paint(painter, mark, m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                       accent);
        // The painting is custom, so a dotted outline in the accent colour is the only focus mark.
        if (hasFocus()) {
            painter.setPen(QPen(accent, 1, Qt::DotLine));
            // Shrunk by one on the right and bottom so the outline stays inside the widget.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    static constexpr int spacing = style::points(4);
    static constexpr int chevron = style::points(9); // the small image scale
    bool m_expanded = false;
};

StepDetails::StepDetails(QStringList lines, QWidget* parent)
    : QWidget(parent)
    , m_lines(std::move(lines))
    , m_toggle(new Toggle(this))
{
    setObjectName(QStringLiteral("stepDetails"));
    m_toggle->setExpanded(false);
    // A click flips the state through setExpanded, which also updates the chevron.
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { setExpanded(!isExpanded()); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style::points(6));
    layout->addWidget(m_toggle, 0, Qt::AlignLeft);
}

QAbstractButton* StepDetails::toggle() const
{
    return m_toggle;
}

void StepDetails::setLines(QStringList lines)
{
    m_lines = std::move(lines);
    if (m_console)
        m_console->setLines(m_lines);
}

void StepDetails::setExpanded(bool expanded)
{
    // An unchanged state returns early, so a second console is never made and a null console is
    // never removed.
    if (expanded == isExpanded())
        return;
    m_toggle->setExpanded(expanded);
    if (expanded) {
        // consoleHeight is converted through style::points before it becomes the console's height.
        m_console = new ConsoleView(m_lines, style::points(consoleHeight), this);
        layout()->addWidget(m_console);
        // A child added to a parent that is already visible stays hidden until show() is called.
        m_console->show();
    } else {
        // Not from inside its own handler: the toggle is not the console.
        layout()->removeWidget(m_console);
        // Removed from the layout first, then hidden at once, because deleteLater only deletes it
        // later in the event loop.
        m_console->hide();
        m_console->deleteLater();
        m_console = nullptr;
    }
}

} // namespace tolva
