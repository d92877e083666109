#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/ScreenHeader.h"
#include "ui/common/Style.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

TEST(ScreenHeader, LaysOutSymbolTextsAndTrailingControls)
{
    ScreenHeader header(QStringLiteral("internaldrive"), QStringLiteral("<i>Installed</i>"));
    header.setSubtitle(QStringLiteral("3 apps & tools"));
    QPushButton* other = header.addButton(QStringLiteral("Check Again"));
    QPushButton* main = header.addButton(QStringLiteral("Update All"), true);
    header.resize(700, header.sizeHint().height());
    header.show();
    settle();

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
    EXPECT_EQ(title->x(), symbol->geometry().right() + 1 + 16);
    EXPECT_EQ(subtitle->y(), title->geometry().bottom() + 1 + 4);
    EXPECT_EQ(main->geometry().right(), header.width() - 1 - 24);
    EXPECT_EQ(main->x(), other->geometry().right() + 1 + 16);
    EXPECT_TRUE(main->property("prominent").toBool());
    EXPECT_FALSE(other->property("prominent").toBool());
    EXPECT_EQ(main->palette().color(QPalette::Active, QPalette::Button),
              header.palette().color(QPalette::Highlight));
    saveScreenshot(header, QStringLiteral("screen-header"));
}

} // namespace
