/*
 * Checks small display pieces: the version text trimmed for display, the four Pill presets, how a
 * PillLabel sizes and paints itself, and how ConnectionBanner follows AppModel's connection state.
 * The pill tests build or grab a widget and read its geometry or pixels. The banner tests build a
 * model from ModelHome, change its connection and then poll with QTest::qWaitFor, because the
 * banner's height and the content's position settle after setConnection returns, not at once.
 * Screenshots are saved in the offline and back-online states.
 */
#include "AppModelHarness.h"
#include "Screenshots.h"

#include "ui/common/DisplayVersion.h"
#include "ui/common/Pill.h"
#include "ui/common/Style.h"
#include "ui/window/ConnectionBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// The rows pin the rule: the first non-empty comma-separated piece is kept (",,7,8" gives "7"),
// and an input with no non-empty piece, such as "," or ",,,", comes back unchanged.
TEST(Presentation, DisplayVersionKeepsWhatComesBeforeTheFirstComma)
{
    const struct {
        const char* version;
        const char* shown;
    } rows[] = {
        {"1.2.3", "1.2.3"},
        {"4.5,1234", "4.5"},
        {"4.5,1234,extra", "4.5"},
        {",1234", "1234"},
        {",,7,8", "7"},
        {"", ""},
        {",", ","},
        {",,,", ",,,"},
        {"latest", "latest"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(displayVersion(QString::fromUtf8(row.version)), QString::fromUtf8(row.shown)) << row.version;
}

TEST(Presentation, PillPresetsCarryTheirTextSymbolAndTint)
{
    using style::SystemColor;
    // Holding each preset by reference is only sound because a preset returns the same long-lived
    // object on every call, which the address check at the end confirms.
    const struct {
        const Pill& pill;
        const char* text;
        const char* symbol;
        SystemColor tint;
    } rows[] = {
        {Pill::installed(), "Installed", "checkmark", SystemColor::green},
        {Pill::update(), "Update", "arrow.down", SystemColor::accent},
        {Pill::onHold(), "On hold", "pause.fill", SystemColor::orange},
        {Pill::needsAdmin(), "Needs admin", "lock.fill", SystemColor::secondary},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.pill.text, QString::fromUtf8(row.text));
        EXPECT_EQ(row.pill.symbol, QString::fromUtf8(row.symbol)) << row.text;
        EXPECT_EQ(row.pill.tint, row.tint) << row.text;
    }
    // Built once: every use is the same object.
    EXPECT_EQ(&Pill::installed(), &Pill::installed());
}

// A pill in a row too narrow for it keeps its whole text and width.
TEST(Presentation, PillKeepsItsIdealSizeInANarrowRow)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("A rather long title that wants all the room"), &row);
    title->setMinimumWidth(0);
    // An ignored horizontal policy with no minimum width lets the title shrink to nothing, so any
    // squeeze in the 60-pixel row can only come from the pill.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* pill = new PillLabel(Pill::needsAdmin(), &row);
    layout->addWidget(title, 1);
    layout->addWidget(pill);
    row.resize(60, 30);
    row.show();
    // Processing events lets the layout run on the shown row before sizes are read.
    QCoreApplication::processEvents();

    const QSize ideal = Pill::needsAdmin().sizeHint();
    EXPECT_EQ(pill->size(), ideal);
    // Room for the symbol, the text and the margins.
    const QFontMetrics metrics(style::font(style::TextStyle::caption, QFont::Medium));
    // Only a lower bound: the caption-font advance of "Needs admin" plus 2 * 8 plus 4. The exact
    // width is left free.
    EXPECT_GE(ideal.width(), metrics.horizontalAdvance(QStringLiteral("Needs admin")) + 2 * 8 + 4);
}

TEST(Presentation, PillsPaintTheirTintOnAFaintCapsule)
{
    PillLabel pill(Pill::onHold());
    pill.resize(pill.sizeHint());
    const QImage image = pill.grab().toImage();
    const QColor orange = style::color(style::SystemColor::orange, pill.palette());
    // The capsule's middle, left of the symbol: the tint at 0.14 over the
    // background.
    const QColor background = pill.palette().color(QPalette::Window);
    // x = 4 at half height falls inside the capsule and left of the symbol, so only the faint fill
    // is sampled there.
    const QColor capsule = image.pixelColor(4, image.height() / 2);
    // Expected channel = under + (over - under) * 0.14. For example, under 240 and over 100 give
    // 240 - 19.6 = 220.4. Each channel may differ from this by up to 4.
    const auto blend = [](int under, int over) { return under + (over - under) * 0.14; };
    EXPECT_NEAR(capsule.red(), blend(background.red(), orange.red()), 4);
    EXPECT_NEAR(capsule.green(), blend(background.green(), orange.green()), 4);
    EXPECT_NEAR(capsule.blue(), blend(background.blue(), orange.blue()), 4);
    // Somewhere the text or symbol is drawn in the tint itself.
    bool solidTint = false;
    // Both loops stop at the first pixel that is nearly opaque (alpha above 200), within 12
    // degrees of orange's hue and saturated above 150. The faint capsule fill should fail the
    // saturation test, so a match must be solid tint.
    for (int x = 0; x < image.width() && !solidTint; ++x) {
        for (int y = 0; y < image.height() && !solidTint; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            solidTint = pixel.alpha() > 200 && std::abs(pixel.hue() - orange.hue()) < 12 && pixel.saturation() > 150;
        }
    }
    EXPECT_TRUE(solidTint);
}

TEST(Presentation, ConnectionBannerFollowsTheConnection)
{
    ModelHome home;
    const auto model = home.build();

    QWidget column;
    // Zero margins and spacing make the content's y equal to the banner's height exactly, which
    // the waits below rely on.
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* banner = new ConnectionBanner(*model, &column);
    auto* content = new QLabel(QStringLiteral("Detail"), &column);
    layout->addWidget(banner);
    layout->addWidget(content, 1);
    column.resize(640, 200);
    column.show();
    QCoreApplication::processEvents();

    // The label is looked up by its object name on every call, so renaming "connectionBannerText"
    // breaks this test.
    const auto text = [banner] { return banner->findChild<QLabel*>(QStringLiteral("connectionBannerText"))->text(); };

    // Online: no strip, and the detail starts at the top.
    EXPECT_FALSE(banner->current());
    EXPECT_EQ(content->y(), 0);

    model->setConnection(AppModel::Connection::offline);
    ASSERT_TRUE(banner->current());
    EXPECT_EQ(banner->current()->tint, style::SystemColor::orange);
    EXPECT_EQ(banner->current()->symbol, QStringLiteral("wifi.slash"));
    EXPECT_EQ(text(),
              QStringLiteral("You're offline. Browsing uses what Tolva already has; installs, updates and App Store "
                             "search wait until you're back."));
    // The banner grows after the state change, so this polls until the banner has height, the
    // content sits directly below it and the maximum height has gone past 1000.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return banner->height() > 0 && content->y() == banner->height() && banner->maximumHeight() > 1000; }));
    saveScreenshot(column, QStringLiteral("connection-banner-offline"));

    model->setConnection(AppModel::Connection::backOnline);
    ASSERT_TRUE(banner->current());
    EXPECT_EQ(banner->current()->tint, style::SystemColor::green);
    EXPECT_EQ(banner->current()->symbol, QStringLiteral("wifi"));
    EXPECT_EQ(text(), QStringLiteral("Back online."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->height() > 0 && banner->maximumHeight() > 1000; }));
    saveScreenshot(column, QStringLiteral("connection-banner-back-online"));

    // current() clears at once, but the banner hiding and the content moving back to the top are
    // waited for separately.
    model->setConnection(AppModel::Connection::online);
    EXPECT_FALSE(banner->current());
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isHidden(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->y() == 0; }));
}

// A banner made while offline shows at once, without sliding in.
TEST(Presentation, ConnectionBannerStartsInTheModelsState)
{
    ModelHome home;
    const auto model = home.build();
    model->setConnection(AppModel::Connection::offline);
    ConnectionBanner banner(*model);
    // The size hint is read before show(), so a banner made offline already reports a non-zero
    // height.
    banner.resize(500, banner.sizeHint().height());
    banner.show();
    EXPECT_TRUE(banner.current());
    EXPECT_GT(banner.sizeHint().height(), 0);
    EXPECT_TRUE(banner.isVisible());
}

} // namespace
