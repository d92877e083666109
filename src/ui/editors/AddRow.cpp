/*
 * Builds one registry result row for an add sheet: an icon, a painted text block, a compact
 * popularity label when there is one, and an "Add" button sharing its place with an "Added"
 * marker. The private Texts widget paints the title, id and summary itself and elides each, so
 * long strings never widen the row. The add state is held in m_added and changed only through
 * setAdded, which swaps which of the button and the marker is visible. Pressing "Add" only
 * re-emits addRequested, so the owner must call setAdded to flip the row.
 */
#include "ui/editors/AddRow.h"

#include "catalog/LocaleFormat.h"
#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/editors/DirectoryIcon.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>

namespace tolva {
namespace {

// sizeHint and paintEvent both measure with these fonts, so the height the row reserves matches
// what is painted.
QFont titleFont()
{
    return style::font(style::TextStyle::body, QFont::Medium);
}

QFont idFont()
{
    return style::font(style::TextStyle::caption);
}

QFont summaryFont()
{
    return style::font(style::TextStyle::callout);
}

// These are in points and converted with style::points where used; summaryLines bounds both the
// reserved height and the lines paintSummary lays out.
constexpr int lineSpacing = 2;
constexpr int idSpacing = 8;
constexpr int summaryLines = 2;

} // namespace

// The title line (with the id when it differs) over the summary, painted so
// that long texts are cut with an ellipsis.
class AddRow::Texts : public QWidget {
public:
    Texts(const DirectoryEntry& entry, QWidget* parent)
        : QWidget(parent)
        , m_entry(entry)
    {
        setObjectName(QStringLiteral("addRowTexts"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setToolTip(plainText::forToolTip(entry.title));
    }

    bool showsId() const { return AddRow::showsId(m_entry); }

    QSize sizeHint() const override
    {
        // Any non-empty summary reserves a gap plus two full summary lines, even one that fits on
        // one line. Taking a point as one pixel, a title height of 17 and a summary line spacing
        // of 15 give 17 + 2 + 30 = 49.
        int height = QFontMetrics(titleFont()).height();
        if (m_entry.summary && !m_entry.summary->isEmpty())
            height += style::points(lineSpacing) + summaryLines * QFontMetrics(summaryFont()).lineSpacing();
        return {style::points(240), height};
    }
    // The layout may squeeze the width down to 60 points but never the height, which stays the
    // sizeHint height.
    QSize minimumSizeHint() const override { return {style::points(60), sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics title(titleFont());
        const QString shownTitle = plainText::forLine(m_entry.title);
        const int first = title.height();
        // The title gets its full advance plus one pixel, capped at the widget width.
        int titleWidth = std::min(title.horizontalAdvance(shownTitle) + 1, width());
        if (showsId()) {
            const QFontMetrics id(idFont());
            const QString shownId = plainText::forLine(m_entry.id);
            // The id gets at most a third of the width, and the title gives up that much plus
            // idSpacing. At width 300 with points equal to pixels, an id of advance 150 is capped
            // at 100 and the title at 300 - 100 - 8 = 192.
            const int idWidth = std::min(id.horizontalAdvance(shownId) + 1, width() / 3);
            titleWidth = std::min(titleWidth, width() - idWidth - style::points(idSpacing));
            painter.setFont(idFont());
            painter.setPen(style::color(style::SystemColor::tertiary, palette()));
            // The id starts right after the title's actual width, so a short title pulls the id
            // next to it. The id's rect takes all the remaining width, which can be more than
            // idWidth.
            const QRect idRect(titleWidth + style::points(idSpacing), 0, width() - titleWidth - style::points(idSpacing),
                               first);
            painter.drawText(idRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             id.elidedText(shownId, Qt::ElideRight, idRect.width()));
        }
        painter.setFont(titleFont());
        painter.setPen(style::color(style::SystemColor::primary, palette()));
        painter.drawText(QRect(0, 0, titleWidth, first), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         title.elidedText(shownTitle, Qt::ElideRight, titleWidth));

        if (!m_entry.summary || m_entry.summary->isEmpty())
            return;
        paintSummary(painter, first + style::points(lineSpacing));
    }

private:
    // At most two lines, the second cut with an ellipsis when more follows.
    // Each line is drawn as a line of its own: no control of the summary
    // reaches past it.
    void paintSummary(QPainter& painter, int top)
    {
        // Control characters are stripped before layout, so the text is split only by width.
        const QString text = plainText::withoutControls(*m_entry.summary);
        const QFontMetrics metrics(summaryFont());
        painter.setFont(summaryFont());
        painter.setPen(style::color(style::SystemColor::secondary, palette()));
        QTextLayout layout(text, summaryFont());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QPair<int, int>> lines;
        // At most summaryLines lines are created; the loop stops early when the text runs out.
        // Only each line's start and length are kept for drawing.
        while (lines.size() < summaryLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width());
            lines.append({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        for (qsizetype index = 0; index < lines.size(); ++index) {
            // A line that is not last shows exactly its laid-out slice, trimmed.
            QString shown = plainText::forLine(text.mid(lines[index].first, lines[index].second).trimmed());
            const bool last = index == lines.size() - 1;
            // The last line instead takes all the text from its own start to the end, with runs of
            // whitespace collapsed, and elides it to the width. Any text beyond it therefore ends
            // in an ellipsis.
            if (last)
                shown = metrics.elidedText(plainText::forLine(text.mid(lines[index].first).simplified()),
                                           Qt::ElideRight, width());
            painter.drawText(QRect(0, top + int(index) * metrics.lineSpacing(), width(), metrics.lineSpacing()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
    }

    DirectoryEntry m_entry;
};

std::optional<QString> AddRow::popularityText(const DirectoryEntry& entry)
{
    // A missing, zero or negative popularity gives no text, and the constructor then creates no
    // label.
    if (!entry.popularity || *entry.popularity <= 0)
        return std::nullopt;
    return LocaleFormat::compactCount(*entry.popularity);
}

AddRow::AddRow(const DirectoryEntry& entry, const QString& symbol, bool isAdded, QWidget* parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_added(isAdded)
    , m_icon(new DirectoryIcon(entry.iconURL, symbol, this))
    , m_add(new QPushButton(tr("Add"), this))
    , m_addedLabel(new QWidget(this))
{
    setObjectName(QStringLiteral("addRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, style::points(4), 0, style::points(4));
    row->setSpacing(style::points(12));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(new Texts(entry, this), 1);
    row->addSpacing(0); // with the row's spacing, the 12-point spacer

    // Without popularity text, m_popularity stays null, and popularityLabel() returns that null.
    if (const std::optional<QString> popularity = popularityText(entry)) {
        m_popularity = plainText::label(*popularity, this);
        m_popularity->setObjectName(QStringLiteral("addRowPopularity"));
        m_popularity->setFont(style::font(style::TextStyle::caption));
        style::setTextColor(*m_popularity, style::SystemColor::tertiary);
        m_popularity->setToolTip(tr("Installs or downloads"));
        row->addWidget(m_popularity, 0, Qt::AlignVCenter);
    }

    m_add->setObjectName(QStringLiteral("addRowAdd"));
    // Keeps Enter in the sheet from pressing a row's "Add" button.
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &AddRow::addRequested);

    m_addedLabel->setObjectName(QStringLiteral("addRowAdded"));
    auto* added = new QHBoxLayout(m_addedLabel);
    added->setContentsMargins(0, 0, 0, 0);
    added->setSpacing(style::points(4));
    auto* check = new QLabel(m_addedLabel);
    const QColor secondary = style::color(style::SystemColor::secondary, palette());
    // The checkmark is two pixels shorter than the row font's height. It is drawn at the device
    // pixel ratio.
    check->setPixmap(symbols::pixmap(QStringLiteral("checkmark"), QFontMetrics(font()).height() - 2, secondary,
                                     devicePixelRatioF()));
    QLabel* addedText = plainText::label(tr("Added"), m_addedLabel);
    addedText->setObjectName(QStringLiteral("addRowAddedText"));
    style::setTextColor(*addedText, style::SystemColor::secondary);
    added->addWidget(check);
    added->addWidget(addedText);

    // The button and the marker both stay in the layout; setAdded hides one of them, so the
    // control keeps its place in the row.
    row->addWidget(m_add, 0, Qt::AlignVCenter);
    row->addWidget(m_addedLabel, 0, Qt::AlignVCenter);
    // Applies the starting visibility; m_added is already set in the initializer list.
    setAdded(isAdded);
}

void AddRow::setAdded(bool added)
{
    // Emits nothing; the row only shows the state it is given.
    m_added = added;
    m_add->setVisible(!added);
    m_addedLabel->setVisible(added);
}

} // namespace tolva
