/*
 * Checks that ScreenHeader sets out its symbol, title, subtitle and trailing buttons at fixed
 * insets and gaps, shows both texts as plain text, and fills the prominent button with the
 * palette's highlight colour. It also checks that, inside a narrow column, a long title is elided
 * while a long subtitle wraps to full height. Each test builds and shows the header, calls
 * settle(), then finds the child labels by object name and compares their geometry. A screenshot
 * is saved when the environment asks for one.
 */
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/DataLabels.h"
#include "ui/common/ScreenHeader.h"
#include "ui/common/Style.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

TEST(ScreenHeader, LaysOutSymbolTextsAndTrailingControls)
{
    // The title holds markup on purpose: in PlainText format the tags must come back unchanged
    // from title() and must not be rendered as italics.
    ScreenHeader header(QStringLiteral("internaldrive"), QStringLiteral("<i>Installed</i>"));
    header.setSubtitle(QStringLiteral("3 apps & tools"));
    QPushButton* other = header.addButton(QStringLiteral("Check Again"));
    // The second argument marks the button prominent, which the checks below read back as the
    // "prominent" property and as a highlight-coloured face.
    QPushButton* main = header.addButton(QStringLiteral("Update All"), true);
    // The height comes from sizeHint so the layout is not stretched vertically, and a width of 700
    // leaves room for both buttons beside the texts.
    header.resize(700, header.sizeHint().height());
    header.show();
    // Qt lays widgets out through posted events, so geometry is compared only after settle().
    settle();

    // The labels are looked up by object name, so renaming those names in ScreenHeader breaks this
    // test.
    auto* title = header.findChild<QLabel*>(QStringLiteral("screenHeaderTitle"));
    auto* subtitle = header.findChild<QLabel*>(QStringLiteral("screenHeaderSubtitle"));
    auto* symbol = header.findChild<QLabel*>(QStringLiteral("screenHeaderSymbol"));
    ASSERT_TRUE(title && subtitle && symbol);
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(subtitle->textFormat(), Qt::PlainText);
    EXPECT_EQ(header.title(), QStringLiteral("<i>Installed</i>"));
    EXPECT_EQ(header.subtitle(), QStringLiteral("3 apps & tools"));
    EXPECT_TRUE(title->font().bold());

    // Inset 24 at the top and left, the subtitle 4 under the title, the
    // buttons at the right edge in the order added, 16 apart.
    EXPECT_EQ(symbol->geometry().topLeft(), QPoint(24, 24));
    // QRect::right() is x + width - 1, hence the + 1. If the symbol were 32 wide at x 24, its
    // right() would be 55, and the title would start at 55 + 1 + 16 = 72.
    EXPECT_EQ(title->x(), symbol->geometry().right() + 1 + 16);
    EXPECT_EQ(subtitle->y(), title->geometry().bottom() + 1 + 4);
    // header.width() - 1 is the last pixel column; taking 24 off it gives the right inset, which
    // mirrors the left one.
    EXPECT_EQ(main->geometry().right(), header.width() - 1 - 24);
    EXPECT_EQ(main->x(), other->geometry().right() + 1 + 16);
    EXPECT_TRUE(main->property("prominent").toBool());
    EXPECT_FALSE(other->property("prominent").toBool());
    EXPECT_EQ(main->palette().color(QPalette::Active, QPalette::Button),
              header.palette().color(QPalette::Highlight));
    // Filled with the accent itself, not a pale gradient that reads as
    // disabled.
    const QImage face = main->grab().toImage();
    // Each of the four points lies 5 or 6 pixels in from the middle of a side, inside the face but
    // clear of its border and corners. Every one must match the highlight colour exactly; rgb()
    // reports the colour as opaque, so alpha plays no part in the comparison.
    for (const QPoint at : {QPoint(6, face.height() / 2), QPoint(face.width() - 7, face.height() / 2),
                            QPoint(face.width() / 2, 5), QPoint(face.width() / 2, face.height() - 6)}) {
        // The streamed coordinates name the point that failed.
        EXPECT_EQ(face.pixelColor(at).rgb(), header.palette().color(QPalette::Highlight).rgb())
            << at.x() << "," << at.y();
    }
    saveScreenshot(header, QStringLiteral("screen-header"));
}

// A long name is cut with "…" and never widens the header, so the window's
// other columns keep their room; a long subtitle wraps into as many lines
// as it needs, none of them cut off, at the window's smallest width.
TEST(ScreenHeader, LongTitlesAreElidedAndSubtitlesGrow)
{
    // The name is far longer than a 560-wide header can show, so elision must happen.
    const QString name = QStringLiteral("A setup whose name goes on and on well past any room a header has for it");
    QWidget column;
    // With zero margins, the header spans the column's full width.
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new ScreenHeader(QStringLiteral("square.stack"), name);
    header->setSubtitle(QStringLiteral("Updates for the apps and tools on this Mac, with the ones held back and the "
                                       "ones that update themselves, checked a moment ago"));
    header->addButton(QStringLiteral("Check Again"));
    header->addButton(QStringLiteral("Update All"), true);
    layout->addWidget(header);
    // The list has stretch 1 and takes the leftover height, so the header gets only the height it
    // asks for.
    layout->addWidget(new QListView, 1);
    column.resize(560, 400);
    column.show();
    settle();

    // The title is fetched as an ElidedLabel, so that its shownText(), the possibly cut text, can
    // be set against title(), which returns the full name.
    auto* title = header->findChild<ElidedLabel*>(QStringLiteral("screenHeaderTitle"));
    auto* subtitle = header->findChild<QLabel*>(QStringLiteral("screenHeaderSubtitle"));
    ASSERT_TRUE(title && subtitle);
    EXPECT_EQ(header->title(), name);
    EXPECT_TRUE(title->shownText().contains(QChar(0x2026))) << title->shownText().toStdString();
    EXPECT_LE(title->geometry().right(), header->width());
    // A minimum width below the column's width shows that the full title does not feed the
    // header's minimum size.
    EXPECT_LT(header->minimumSizeHint().width(), 560) << "the title's text sets no minimum width";
    // heightForWidth at the label's current width is the height that all wrapped lines need, so
    // the label must be at least that tall.
    EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width())) << "every line of the subtitle shows";
    // A height of more than two lines means the subtitle wrapped into at least three lines.
    EXPECT_GT(subtitle->height(), 2 * subtitle->fontMetrics().height()) << "wrapped";
    saveScreenshot(column, QStringLiteral("screen-header-long"));
}

} // namespace
