/*
 * Tests ItemRow, the model of one catalogue row, through its public fields and queries. Each test
 * builds a CatalogEntry with WindowTestHome::entry and wraps it in a fresh ItemRow. It then sets
 * fields such as update, isInstalled and isSelected, and asks for pills, tooltips, geometry or hit
 * areas. The painting tests render a row into a white QImage against a host widget's palette and
 * judge the result by counting pixels. The last test also saves a screenshot of three painted
 * rows.
 */
#include "Screenshots.h"
#include "TestItems.h"
#include "WindowTestHome.h"

#include "ui/common/PlainText.h"
#include "ui/items/ItemRow.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Wraps an entry in an ItemRow so each case can adjust the row's public fields before querying it.
ItemRow rowOf(const CatalogEntry& entry)
{
    return ItemRow{entry};
}

// The fourth field is always true here, and only the held flag varies between callers.
AvailableUpdate updateOf(const Item& item, const QString& installed, const QString& latest, bool held = false)
{
    return AvailableUpdate{item, installed, latest, true, held};
}

// The table's rows run in precedence order: a held update wins even with versions shown, versions
// beat the plain Update pill, and Installed appears only without an update.
TEST(ItemRow, StatusPillChoosesHeldThenVersionsThenUpdateThenInstalled)
{
    const Item firefox = cask(QStringLiteral("firefox"));
    const struct {
        const char* name;
        std::optional<AvailableUpdate> update;
        bool showsUpdateVersions;
        bool isInstalled;
        std::optional<QString> text; // none: no pill
        const char* symbol;
    } rows[] = {
        {"held update with versions shown", updateOf(firefox, "1", "2", true), true, true, "On hold", "pause.fill"},
        {"held update", updateOf(firefox, "1", "2", true), false, false, "On hold", "pause.fill"},
        {"versions of a cask with builds", updateOf(firefox, "128.0,20240701", "129.0.1,20240801"), true, true,
         QStringLiteral("128.0 \u2192 129.0.1"), "arrow.down"},
        {"versions without builds", updateOf(firefox, "1.2", "1.3"), true, false, QStringLiteral("1.2 \u2192 1.3"),
         "arrow.down"},
        {"plain update", updateOf(firefox, "1", "2"), false, true, "Update", "arrow.down"},
        {"installed without update", std::nullopt, false, true, "Installed", "checkmark"},
        {"installed but not marked", std::nullopt, true, false, std::nullopt, ""},
        {"nothing", std::nullopt, false, false, std::nullopt, ""},
    };
    // Each case starts from a freshly built row, so flags set by one case cannot leak into the
    // next.
    for (const auto& row : rows) {
        ItemRow itemRow = rowOf(WindowTestHome::entry(firefox, QStringLiteral("Firefox")));
        itemRow.update = row.update;
        itemRow.showsUpdateVersions = row.showsUpdateVersions;
        itemRow.isInstalled = row.isInstalled;
        const std::optional<Pill> pill = itemRow.statusPill();
        // ASSERT rather than EXPECT, so a missing pill never reaches the dereference of an absent
        // expected text.
        ASSERT_EQ(pill.has_value(), row.text.has_value()) << row.name;
        if (!pill)
            continue;
        EXPECT_EQ(pill->text, *row.text) << row.name;
        EXPECT_EQ(pill->symbol, QString::fromUtf8(row.symbol)) << row.name;
    }
    // The versions pill is the accent one, like the update pill.
    ItemRow versions = rowOf(WindowTestHome::entry(firefox, QStringLiteral("Firefox")));
    versions.update = updateOf(firefox, "1", "2");
    versions.showsUpdateVersions = true;
    // statusPill() is dereferenced unchecked because the versions case above already proved a pill
    // exists.
    EXPECT_EQ(versions.statusPill()->tint, style::SystemColor::accent);
}

TEST(ItemRow, TitleMarksAndKindLabels)
{
    CatalogEntry plain = WindowTestHome::entry(cask(QStringLiteral("plain")), QStringLiteral("Plain"));
    EXPECT_TRUE(rowOf(plain).titlePills().isEmpty());
    // An explicit retired = false must behave like the default and add no pill.
    plain.retired = false;
    EXPECT_TRUE(rowOf(plain).titlePills().isEmpty());

    CatalogEntry both = plain;
    both.needsAdmin = true;
    both.retired = true;
    // Marks come out in a fixed order, with needsAdmin first and Deprecated second, whatever order
    // the flags were set in.
    const auto pills = rowOf(both).titlePills();
    ASSERT_EQ(pills.size(), 2);
    EXPECT_EQ(pills[0].second, Pill::needsAdmin());
    EXPECT_EQ(pills[1].second.text, QStringLiteral("Deprecated"));
    EXPECT_EQ(pills[1].second.symbol, QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(pills[1].second.tint, style::SystemColor::orange);
    // toolTip is keyed by the first member of each pill pair, not by the pill's text.
    EXPECT_EQ(rowOf(both).toolTip(pills[0].first),
              QStringLiteral("Installs with the system installer, so macOS asks for Touch ID or your password."));
    EXPECT_EQ(rowOf(both).toolTip(pills[1].first),
              QStringLiteral("Homebrew no longer maintains this. It keeps working, but gets no more updates."));

    EXPECT_EQ(ItemRow::kindLabel(formula(QStringLiteral("wget"))), QStringLiteral("Command-line tool"));
    EXPECT_EQ(ItemRow::kindLabel(cask(QStringLiteral("firefox"))), QStringLiteral("App"));
    EXPECT_EQ(ItemRow::kindLabel(app(1, QStringLiteral("Pages"))), QStringLiteral("App Store"));
}

// The parts sit where a click finds them, in a 52-point row, and the marks
// keep their size when the title must give way.
TEST(ItemRow, PartsAreLaidOutFromBothEnds)
{
    // The long title leaves too little room, forcing the layout to shrink the title instead of the
    // marks.
    CatalogEntry entry = WindowTestHome::entry(
        cask(QStringLiteral("long")), QStringLiteral("A title far too long for the room this row leaves for it"),
        QStringLiteral("A summary"));
    entry.needsAdmin = true;
    ItemRow row = rowOf(entry);
    row.isInstalled = true;
    row.accessory = setupRuleMenu::face(std::nullopt);
    // The rect starts at y = 52, in effect a second row, so every part must be offset by the
    // rect's top to stay inside it.
    const QRect rect(0, 52, 640, ItemRow::height);
    const ItemRow::Geometry g = row.geometry(rect);

    // Leading: checkbox, icon, text; trailing: Quick Look, kind, menu, pill.
    EXPECT_LT(g.checkbox.right(), g.icon.left());
    EXPECT_LT(g.icon.right(), g.text.left());
    EXPECT_EQ(g.icon.size(), QSize(32, 32));
    ASSERT_TRUE(g.quickLook && g.accessory && g.statusPill && g.summary);
    EXPECT_LT(g.kind.right(), g.quickLook->left());
    // The kind column keeps a fixed width of 112 regardless of its label.
    EXPECT_EQ(g.kind.width(), 112);
    EXPECT_LT(g.accessory->right(), g.kind.left());
    EXPECT_LT(g.statusPill->right(), g.accessory->left());
    // At least 16 points must separate the title text from the status pill.
    EXPECT_LE(g.text.right() + 16, g.statusPill->left());
    for (const QRect& part : {g.checkbox, g.icon, g.text, g.kind, *g.quickLook, *g.accessory, *g.statusPill})
        EXPECT_TRUE(rect.contains(part)) << part.x() << "," << part.y();

    ASSERT_EQ(g.titlePills.size(), 1);
    EXPECT_EQ(g.titlePills[0].second.size(), Pill::needsAdmin().sizeHint());
    // The admin mark may end at most one pixel past the text area's right edge.
    EXPECT_LE(g.titlePills[0].second.right(), g.text.right() + 1);
    EXPECT_EQ(g.statusPill->size(), Pill::installed().sizeHint());

    // Hit testing probes the centre of each laid-out part against the same rect the geometry came
    // from.
    const auto areaAt = [&](const QRect& part) { return row.areaAt(rect, part.center()); };
    EXPECT_EQ(areaAt(g.checkbox), ItemRow::Area::checkbox);
    EXPECT_EQ(areaAt(*g.quickLook), ItemRow::Area::quickLook);
    EXPECT_EQ(areaAt(*g.accessory), ItemRow::Area::accessory);
    EXPECT_EQ(areaAt(g.titlePills[0].second), ItemRow::Area::needsAdmin);
    // The title and kind label are not clickable, so a click there reports no area.
    EXPECT_EQ(areaAt(g.title), ItemRow::Area::none);
    EXPECT_EQ(areaAt(g.kind), ItemRow::Area::none);

    // Without a preview action there is no Quick Look button.
    row.hasPreview = false;
    // quickLook is optional and disappears when hasPreview is cleared, although nothing else
    // changed.
    EXPECT_FALSE(row.geometry(rect).quickLook);
}

// What a painted row shows: the ticked box in the accent colour.
TEST(ItemRow, TickedRowsPaintTheAccentCheckbox)
{
    // The host widget supplies the palette and style the row paints with, and the expected accent
    // colour is resolved from it too.
    QWidget host;
    host.resize(640, ItemRow::height);
    const auto paint = [&host](bool selected) {
        ItemRow row = rowOf(WindowTestHome::entry(formula(QStringLiteral("wget")), QStringLiteral("wget")));
        row.isSelected = selected;
        QImage image(640, ItemRow::height, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(&host);
        option.rect = image.rect();
        option.widget = &host;
        row.paint(painter, option, false);
        painter.end();
        // Only pixels inside the checkbox rect are examined, so accent elsewhere in the row cannot
        // count.
        const QRect box = row.geometry(image.rect()).checkbox;
        int accent = 0;
        const QColor wanted = style::color(style::SystemColor::accent, host.palette());
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // A tolerance of 30 per channel lets blended edge pixels near the accent still
                // count.
                accent += std::abs(pixel.red() - wanted.red()) < 30 && std::abs(pixel.green() - wanted.green()) < 30
                    && std::abs(pixel.blue() - wanted.blue()) < 30;
            }
        }
        return accent;
    };
    // A ticked box must show more than 20 accent pixels, and an unticked one none.
    EXPECT_GT(paint(true), 20);
    EXPECT_EQ(paint(false), 0);
}

// Names come from other people. U+009C once hid the rest of a title (Qt
// reads it as the separator of length variants), other controls drew as
// boxes that pushed the marks away from the title, and U+202E reversed what
// followed ("gnp.exe" drew as "exe.png"). The row draws each of them as
// U+FFFD, isolated.
TEST(ItemRow, HostileTitlesDrawWholeWithTheirMarksBesideThem)
{
    QWidget host;
    host.resize(640, ItemRow::height);
    const auto paint = [&host](const QString& title, const QString& summary) {
        CatalogEntry entry = WindowTestHome::entry(cask(QStringLiteral("hostile")), title, summary);
        entry.needsAdmin = true;
        const ItemRow row = rowOf(entry);
        QImage image(640, ItemRow::height, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(&host);
        option.rect = image.rect();
        option.widget = &host;
        row.paint(painter, option, false);
        painter.end();
        // Returns the image together with the geometry the row used, so ink can be measured within
        // its parts.
        return std::pair(image, row.geometry(image.rect()));
    };
    // The rightmost column holding ink in a rectangle of the image.
    const auto inkRight = [](const QImage& image, const QRect& area) {
        int right = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                // Any pixel with grey level below 160 counts as ink on the white background.
                if (qGray(image.pixel(x, y)) < 160)
                    right = std::max(right, x);
            }
        }
        return right;
    };

    const QString hidden = QStringLiteral("Safe App\u009cEVIL TWIN");
    const auto [whole, wholeGeometry] = paint(hidden, hidden);
    const auto [cut, cutGeometry] = paint(QStringLiteral("Safe App"), QStringLiteral("Safe App"));
    // The whole title must reach more than 20 pixels past the version cut at "Safe App".
    EXPECT_GT(inkRight(whole, wholeGeometry.title), inkRight(cut, cutGeometry.title) + 20)
        << "the title goes on past U+009C";
    EXPECT_GT(inkRight(whole, *wholeGeometry.summary), inkRight(cut, *cutGeometry.summary) + 20)
        << "so does the summary";

    // Eleven control characters sit between A and B, then U+202E before "gnp.exe".
    const QString controls = QStringLiteral("A\u0001\u0002\u0003\u0004\u0005\u0006\u0007\u0008\u001b\u0085\u009bB\u202Egnp.exe");
    const auto [boxed, boxedGeometry] = paint(controls, {});
    ASSERT_EQ(boxedGeometry.titlePills.size(), 1);
    const QRect pill = boxedGeometry.titlePills[0].second;
    // Ink is measured only left of the mark, so the mark's own drawing is ignored.
    const int textEnd = inkRight(boxed, QRect(boxedGeometry.title.left(), boxedGeometry.title.top(),
                                              pill.left() - boxedGeometry.title.left(), boxedGeometry.title.height()));
    // The title's ink must end within 12 pixels of the mark's left edge, so no wide boxes push the
    // mark away.
    EXPECT_GE(textEnd, pill.left() - 8 - 4) << "the mark follows the drawn title";
    // forLine wraps the text in U+2068 and U+2069 and turns each control, U+202E included, into
    // U+FFFD, giving eleven replacements before B.
    EXPECT_EQ(plainText::forLine(controls),
              QStringLiteral("\u2068A\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd\ufffdB\ufffdgnp.exe\u2069"));

    // The three rendered rows are stacked, whole, cut, then boxed, one row height apart, into a
    // single image for the screenshot.
    QImage grab(640, 3 * ItemRow::height, QImage::Format_ARGB32);
    grab.fill(Qt::white);
    QPainter painter(&grab);
    painter.drawImage(0, 0, whole);
    painter.drawImage(0, ItemRow::height, cut);
    painter.drawImage(0, 2 * ItemRow::height, boxed);
    painter.end();
    QLabel shown;
    shown.setPixmap(QPixmap::fromImage(grab));
    saveScreenshot(shown, QStringLiteral("item-row-hostile"));
}

} // namespace
