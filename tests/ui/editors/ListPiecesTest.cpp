/*
 * Tests the pieces that the setup list screens are built from. These are the list bar's count and
 * reading indicator, the filter field, the scope picker, the error strip, a directory row's texts
 * and layout, and directory icons loaded over HTTP. WindowTestHome supplies the model and a local
 * test server, whose routes and request counts drive the icon tests. Most checks walk a table of
 * rows with SCOPED_TRACE naming each one. Several tests save screenshots once the widget is sized
 * and shown.
 */
#include "../Screenshots.h"
#include "../WindowTestHome.h"

#include "ui/common/ProgressIndicator.h"
#include "ui/common/Style.h"
#include "ui/editors/DirectoryIcon.h"
#include "ui/editors/DirectoryRow.h"
#include "ui/editors/ErrorStrip.h"
#include "ui/editors/FilterBar.h"
#include "ui/editors/ListBar.h"
#include "ui/editors/SetupLists.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Builds a directory entry with only id, title and the optional summary and version set, leaving
// every other field at its default.
DirectoryEntry registryEntry(const QString& id, const QString& title, std::optional<QString> summary = {},
                             std::optional<QString> version = {})
{
    DirectoryEntry entry;
    entry.id = id;
    entry.title = title;
    entry.summary = std::move(summary);
    entry.version = std::move(version);
    return entry;
}

// The count names the setup's own entries, with the noun as given; the
// reading indicator follows the model.
TEST(ListBar, CountsAndShowsWhileThisMacIsRead)
{
    WindowTestHome home;
    ListBar bar(home.m(), QStringLiteral("package"));
    auto* action = new QPushButton(QStringLiteral("Act"));
    // Adding the button to the bar makes the bar its parent widget, so the bar deletes it.
    bar.addAction(action);
    EXPECT_EQ(action->parentWidget(), &bar);

    const struct {
        int count;
        const char* text;
    } rows[] = {{0, "0 packages"}, {1, "1 package"}, {2, "2 packages"}, {12, "12 packages"}};
    // A count of exactly 1 keeps the noun as given, and every other count adds "s". For example, 0
    // gives "0 packages" and 12 gives "12 packages".
    for (const auto& row : rows) {
        bar.setCount(row.count);
        EXPECT_EQ(bar.countLabel()->text(), QString::fromUtf8(row.text));
    }
    EXPECT_EQ(ListBar::countText(1, QStringLiteral("service")), QStringLiteral("1 service"));

    bar.resize(500, bar.sizeHint().height());
    bar.show();
    EXPECT_FALSE(bar.readingIndicator()->isVisible());
    // The indicator follows the model's reading flag at once, while the count and the added action
    // stay visible either way.
    home.m().setIsReadingDeveloperState(true);
    EXPECT_TRUE(bar.readingIndicator()->isVisible());
    EXPECT_EQ(bar.readingIndicator()->text(), QStringLiteral("Reading this Mac…"));
    EXPECT_TRUE(bar.countLabel()->isVisible());
    saveScreenshot(bar, QStringLiteral("list-bar-reading"));
    home.m().setIsReadingDeveloperState(false);
    EXPECT_FALSE(bar.readingIndicator()->isVisible());
    EXPECT_TRUE(bar.countLabel()->isVisible());
    EXPECT_TRUE(action->isVisible());
}

// Every keystroke reaches the caller; the field keeps its width however
// wide the bar is.
TEST(FilterBar, ReportsEveryKeystrokeAtAFixedWidth)
{
    auto* scope = new QComboBox;
    scope->addItems({QStringLiteral("All"), QStringLiteral("npm")});
    // The combo box given here becomes the bar's scope and sits inside it, left of the search box,
    // as the geometry checks below require.
    FilterBar bar(QStringLiteral("Filter <b>packages</b>"), scope);
    EXPECT_EQ(bar.scope(), scope);
    // The placeholder keeps the markup characters literally.
    EXPECT_EQ(bar.searchField()->placeholderText(), QStringLiteral("Filter <b>packages</b>"));
    QSignalSpy changed(&bar, &FilterBar::filterChanged);
    bar.resize(900, bar.sizeHint().height());
    bar.show();
    // Three keystrokes emit three signals, each carrying the whole text so far: "r", "ri", then
    // "rip".
    QTest::keyClicks(bar.searchField(), QStringLiteral("rip"));
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("r"));
    EXPECT_EQ(changed.at(2).at(0).toString(), QStringLiteral("rip"));
    EXPECT_EQ(bar.filter(), QStringLiteral("rip"));
    // At 500 and at 1400 points the search box keeps exactly the fixed field width and stays right
    // of the scope box.
    for (const int width : {500, 1400}) {
        bar.resize(width, bar.height());
        settle();
        EXPECT_EQ(bar.searchBox()->width(), style::points(FilterBar::fieldWidth)) << width;
        EXPECT_GT(bar.searchBox()->x(), scope->geometry().right()) << width;
    }
    saveScreenshot(bar, QStringLiteral("filter-bar"));
}

// Every option, "All" included, is chosen by a click or in code and left
// again, each change reported once with the option's own id.
TEST(ScopePicker, EveryOptionRoundTripsAllIncluded)
{
    // Options pair an id with a text; ScopePicker::all is the id of "All", and the picker starts
    // on it.
    ScopePicker picker(QStringLiteral("Editor"),
                       {{ScopePicker::all, QStringLiteral("All")}, {0, QStringLiteral("VS Code")}, {1, QStringLiteral("Cursor")}},
                       ScopePicker::all);
    QSignalSpy changed(&picker, &ScopePicker::chosenChanged);
    const struct {
        const char* text;
        int id;
        bool click;
    } steps[] = {
        {"Cursor", 1, true}, {"All", ScopePicker::all, true}, {"VS Code", 0, true}, {"All", ScopePicker::all, true},
        {"Cursor", 1, false}, {"All", ScopePicker::all, false}, {"VS Code", 0, false}, {"All", ScopePicker::all, false},
    };
    // Each step, whether a click or choose(), must check the matching button and emit exactly one
    // chosenChanged carrying that option's id.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        SCOPED_TRACE(step.click ? "clicked" : "chosen");
        QAbstractButton* button = picker.button(QString::fromUtf8(step.text));
        ASSERT_NE(button, nullptr);
        if (step.click)
            button->click();
        else
            picker.choose(step.id);
        EXPECT_EQ(picker.chosen(), step.id);
        EXPECT_TRUE(button->isChecked());
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_EQ(changed.takeLast().at(0).toInt(), step.id);
        EXPECT_TRUE(changed.isEmpty());
    }
    // The option already chosen, or one that isn't offered, changes nothing.
    picker.button(QStringLiteral("All"))->click();
    picker.choose(ScopePicker::all);
    picker.choose(7);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(picker.chosen(), ScopePicker::all);
    EXPECT_EQ(picker.texts(), (QStringList{"All", "VS Code", "Cursor"}));
}

TEST(ErrorStrip, ShowsThePlainMessageSelectable)
{
    // Plain text format shows the tags literally, and mouse selection lets the message be copied.
    ErrorStrip strip(QStringLiteral("npm failed: <b>E404</b>"));
    EXPECT_EQ(strip.message(), QStringLiteral("npm failed: <b>E404</b>"));
    EXPECT_EQ(strip.label()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(strip.label()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    strip.setMessage(QStringLiteral("Another"));
    EXPECT_EQ(strip.message(), QStringLiteral("Another"));
    strip.resize(480, strip.sizeHint().height());
    saveScreenshot(strip, QStringLiteral("error-strip"));
}

// Which title, version and second line a row shows, from the override down
// to the bare fallback.
TEST(DirectoryRow, ChoosesItsTexts)
{
    using Content = DirectoryRow::Content;
    // The rows show the fallback order. An override wins for the title, then the entry's title,
    // then the second Content value. Version comes only from the entry. The second line is the
    // entry's summary, else the third Content value.
    const DirectoryEntry withSummary = registryEntry("ruff", "Ruff", QStringLiteral("A fast linter"), QStringLiteral("0.5.1"));
    const DirectoryEntry bare = registryEntry("ripgrep", "ripgrep");
    const struct {
        const char* row;
        Content content;
        QString title;
        std::optional<QString> version;
        QString second;
    } rows[] = {
        {"no entry", Content{std::nullopt, "typescript", "npm", "shippingbox", std::nullopt}, "typescript",
         std::nullopt, "npm"},
        {"entry with summary and version", Content{withSummary, "ruff", "pipx", "shippingbox", std::nullopt}, "Ruff",
         QStringLiteral("0.5.1"), "A fast linter"},
        {"entry without summary", Content{bare, "ripgrep", "Cargo", "shippingbox", std::nullopt}, "ripgrep",
         std::nullopt, "Cargo"},
        {"override wins over the entry", Content{withSummary, "ruff", "pipx", "shippingbox", QStringLiteral("Mine")},
         "Mine", QStringLiteral("0.5.1"), "A fast linter"},
        {"override without entry", Content{std::nullopt, "x", "npm", "shippingbox", QStringLiteral("Mine")}, "Mine",
         std::nullopt, "npm"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        EXPECT_EQ(DirectoryRow::title(row.content), row.title);
        EXPECT_EQ(DirectoryRow::version(row.content), row.version);
        EXPECT_EQ(DirectoryRow::secondLine(row.content), row.second);
    }
}

// Long texts stay on their line; the detail never grows past 220 points
// and the caller's trailing content keeps its room.
TEST(DirectoryRow, KeepsTheDetailNarrowAndTheTrailingRoom)
{
    // Thirty repeats of a 15-character piece give a 450-character text, far wider than the
    // 700-point row.
    const QString longText = QString(QStringLiteral("very-long-name-")).repeated(30);
    DirectoryRow::Content content{registryEntry("x", longText, longText, QStringLiteral("1.0")), "x", longText,
                                  "shippingbox", std::nullopt};
    auto* trailing = new QPushButton(QStringLiteral("Remove"));
    DirectoryRow row(content, trailing);
    row.resize(700, row.sizeHint().height());
    row.show();
    settle();
    // The static layout, given the trailing widget's width, must match where the live row placed
    // its icon and trailing button.
    const DirectoryRow::Layout parts = DirectoryRow::layout(row.rect(), content, trailing->sizeHint().width());
    EXPECT_LE(parts.detail.width(), style::points(DirectoryRow::detailWidth));
    EXPECT_EQ(parts.detail.right(), row.rect().right());
    EXPECT_LT(parts.texts.right(), parts.trailing.left());
    EXPECT_LT(parts.trailing.right(), parts.detail.left());
    EXPECT_EQ(trailing->geometry().left(), parts.trailing.left());
    EXPECT_EQ(row.icon()->geometry(), parts.icon);
    EXPECT_EQ(row.height(), DirectoryRow::rowHeight());

    // Without an entry: the placeholder tile, the fallback title.
    DirectoryRow bare(DirectoryRow::Content{std::nullopt, "typescript", "npm", "shippingbox", std::nullopt});
    // With no entry the icon has no address, so no image loads and the placeholder tile stays.
    EXPECT_EQ(bare.icon()->url(), std::nullopt);
    EXPECT_FALSE(bare.icon()->image());

    // The rows are children of the page, so deleting the page frees them.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(new DirectoryRow(content, new QPushButton(QStringLiteral("Remove"))));
    column->addWidget(new DirectoryRow(DirectoryRow::Content{std::nullopt, "typescript", "npm", "shippingbox", std::nullopt}));
    page->resize(640, page->sizeHint().height());
    saveScreenshot(*page, QStringLiteral("directory-rows"));
    delete page;
}

// Encodes a solid-colour image of the given size as PNG bytes in memory, for the test server to
// return.
QByteArray pngOf(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "PNG").write(image);
    return buffer.data();
}

// A wide image is fitted into the tile without stretching; an address that
// is not the web, a 404 and an answer over the cap keep the placeholder.
TEST(DirectoryIcon, LoadsWebImagesFittedAndKeepsThePlaceholderOtherwise)
{
    WindowTestHome home;
    home.server.get(QStringLiteral("/dir-icon/wide.png"), {200, pngOf(200, 100, QColor(0, 0, 200)), "image/png"});
    home.server.get(QStringLiteral("/dir-icon/missing.png"), {404, "no", "text/plain"});
    TestHttpServer::Response huge{200, {}, "image/png"};
    // This body is 10 bytes over IconStore::iconByteLimit, so the image must be refused.
    huge.fillerBytes = IconStore::iconByteLimit + 10;
    home.server.get(QStringLiteral("/dir-icon/huge.png"), huge);

    DirectoryIcon wide(home.server.url(QStringLiteral("/dir-icon/wide.png")), QStringLiteral("puzzlepiece.extension"));
    QSignalSpy changed(&wide, &DirectoryIcon::imageChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wide.image().has_value(); }));
    // A 200 by 100 image is scaled to pixelSize wide and half as high, keeping its 2:1 shape.
    EXPECT_EQ(wide.image()->size(), QSize(DirectoryIcon::pixelSize, DirectoryIcon::pixelSize / 2));
    EXPECT_GE(changed.size(), 1);
    // A 2:1 image in a 28-point tile is 28 wide and 14 high, centred with (28 − 14) / 2 = 7 above
    // it.
    const QRectF fitted = DirectoryIcon::fittedRect(wide.image()->size(), QRectF(0, 0, 28, 28));
    EXPECT_EQ(fitted, QRectF(0, 7, 28, 14));
    const QImage grab = wide.grab().toImage();
    // The centre is the image's blue; row 3 lies above the 7-point margin, so it must not be blue.
    EXPECT_EQ(grab.pixelColor(14, 14), QColor(0, 0, 200));
    EXPECT_NE(grab.pixelColor(14, 3), QColor(0, 0, 200)) << "not stretched to the top";

    // A second icon with the same address shows it at once.
    DirectoryIcon again(home.server.url(QStringLiteral("/dir-icon/wide.png")), QStringLiteral("shippingbox"));
    // The image loaded for the first icon is reused at once for the same address, without waiting.
    EXPECT_TRUE(again.image().has_value());

    const struct {
        const char* row;
        QUrl url;
    } misses[] = {
        {"404", home.server.url(QStringLiteral("/dir-icon/missing.png"))},
        {"over the cap", home.server.url(QStringLiteral("/dir-icon/huge.png"))},
        {"ftp", QUrl(QStringLiteral("ftp://127.0.0.1/icon.png"))},
        {"file", QUrl(QStringLiteral("file:///etc/hosts"))},
    };
    for (const auto& row : misses) {
        SCOPED_TRACE(row.row);
        DirectoryIcon icon(row.url, QStringLiteral("shippingbox"));
        // Each failed address is still remembered, yet the icon shows no image. Waiting on
        // remembered() tells when the attempt is over.
        ASSERT_TRUE(QTest::qWaitFor([&] { return DirectoryIcon::remembered(row.url).has_value(); }));
        EXPECT_FALSE(icon.image());
    }
    // The ftp address names the same host, but it never reaches the test server.
    EXPECT_EQ(home.server.requestCount(QStringLiteral("/icon.png")), 0);

    // The placeholder is the symbol on a faint tile.
    DirectoryIcon placeholder(std::nullopt, QStringLiteral("shippingbox"));
    const QImage tile = placeholder.grab().toImage();
    // The tile's pixel at (14, 2) differs from the corner pixel at (0, 0), showing that the fill
    // stops inside the rounded corner.
    EXPECT_NE(tile.pixelColor(14, 2), tile.pixelColor(0, 0)) << "the fill inside the rounded corner";
    saveScreenshot(wide, QStringLiteral("directory-icon-wide"));
}

// The loader of a painting delegate asks once per address and says when it
// has the image.
TEST(DirectoryIcon, LoaderLoadsEachAddressOnce)
{
    WindowTestHome home;
    home.server.get(QStringLiteral("/dir-icon/loader.png"), {200, pngOf(40, 40, QColor(200, 0, 0)), "image/png"});
    const QUrl url = home.server.url(QStringLiteral("/dir-icon/loader.png"));
    DirectoryIconLoader loader;
    QSignalSpy loaded(&loader, &DirectoryIconLoader::loaded);
    // Asking twice before the load completes returns nothing both times, and asking with no
    // address returns nothing at all.
    EXPECT_FALSE(loader.image(url));
    EXPECT_FALSE(loader.image(url));
    EXPECT_FALSE(loader.image(std::nullopt));
    ASSERT_TRUE(loaded.wait());
    EXPECT_EQ(loaded.at(0).at(0).toUrl(), url);
    ASSERT_TRUE(loader.image(url).has_value());
    EXPECT_EQ(loader.image(url)->pixelColor(5, 5), QColor(200, 0, 0));
    // Two asks for one address made a single request.
    EXPECT_EQ(home.server.requestCount(QStringLiteral("/dir-icon/loader.png")), 1);
}

} // namespace
