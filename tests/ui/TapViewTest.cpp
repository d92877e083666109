/*
 * Tests the screen that shows one tap: its header summary, the rows it lists, the empty case, and
 * a refresh that reads the tap again from the local test server. TapFixture builds the view over a
 * test model, a filter text and a scripted file panel, and adds the tap to the model before
 * opening, so the view finds it by name. The summary test calls TapView::summary directly, without
 * a widget. The refresh test scripts the server's answers for the tap's Formula and Casks
 * directories before it clicks Refresh.
 */
#include "ItemListFixture.h"
#include "ScriptedFilePanel.h"
#include "Screenshots.h"
#include "TestItems.h"
#include "WindowTestHome.h"

#include "model/Settings.h"
#include "ui/common/ScreenHeader.h"
#include "ui/items/ItemList.h"
#include "ui/window/CollectionView.h"
#include "ui/window/ListFilterText.h"
#include "ui/window/TapView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Makes count names numbered from 1: named("tool", 3) gives tool-1, tool-2 and tool-3, and a count
// of 0 gives an empty list.
QStringList named(const QString& prefix, int count)
{
    QStringList names;
    for (int number = 1; number <= count; ++number)
        names.append(QStringLiteral("%1-%2").arg(prefix).arg(number));
    return names;
}

struct TapFixture {
    // useHomebrew is switched on before any view is built.
    TapFixture() { home.useHomebrew(true); }

    TapView& open(const TapListing& tap)
    {
        // The tap is appended to the model's existing taps, and only then is the view opened at
        // the tap's destination by name.
        model.setTaps(model.taps() + QList<TapListing>{tap});
        view = std::make_unique<TapView>(model, filter, panel, ScreenArguments{Destination::tap(tap.name)});
        view->resize(820, 480);
        view->show();
        return *view;
    }

    // Read fresh on each call, so later changes to the model show up.
    QStringList rowTitles() const { return shownTitles(*view->collection()->list()); }

    WindowTestHome home;
    TestModel& model = home.m();
    ListFilterText filter;
    ScriptedFilePanel panel;
    // Held by pointer so that open can build the view after the model has the tap.
    std::unique_ptr<TapView> view;
};

// The counts of the stored names, plainly, then the repository's host and
// path; a name without an address has the counts alone.
TEST(TapView, SubtitleCountsTheNamesAndNamesTheRepository)
{
    WindowTestHome home; // the GitHub web address on the local server
    // The host is read rather than written out, so the rows stay right whatever address the test
    // home sets.
    const QString host = Settings::current().githubWeb.host();
    const struct {
        TapListing tap;
        QString summary;
    } rows[] = {
        {{QStringLiteral("owner/repo"), named(QStringLiteral("tool"), 12), named(QStringLiteral("app"), 3)},
         QStringLiteral("12 command-line tools, 3 apps \u00b7 ") + host + QStringLiteral("/owner/homebrew-repo")},
        {{QStringLiteral("owner/one"), {QStringLiteral("tool")}, {}},
         QStringLiteral("1 command-line tools, 0 apps \u00b7 ") + host + QStringLiteral("/owner/homebrew-one")},
        {{QStringLiteral("own er/r%20e"), {}, {}}, QStringLiteral("0 command-line tools, 0 apps")},
        {{QStringLiteral("evil/<b>tap</b>"), {}, {}}, QStringLiteral("0 command-line tools, 0 apps")},
        {{QStringLiteral("owner/repo/extra"), {}, {}}, QStringLiteral("0 command-line tools, 0 apps")},
        {{QStringLiteral("loner"), named(QStringLiteral("tool"), 12), named(QStringLiteral("app"), 3)},
         QStringLiteral("12 command-line tools, 3 apps")},
    };
    // In these rows only well-formed owner/repo names get the repository part: a space, a percent
    // sign, markup, a third segment or no slash leaves the counts alone. Counts are never made
    // singular ("1 command-line tools"), and the path puts "homebrew-" before the repo part.
    for (const auto& row : rows)
        EXPECT_EQ(TapView::summary(row.tap), row.summary) << row.tap.name.toStdString();
}

// Formulae, then casks, under their names when the catalogue doesn't know
// them; names that aren't package names are left out but still counted.
TEST(TapView, ListsTheTapsFormulaeThenCasks)
{
    TapFixture f;
    // Three formula names and one cask; "Bad Name" is not a package name, so the subtitle counts
    // three formulae while only two formula rows appear.
    const TapListing tap{QStringLiteral("owner/tv-tools"), {QStringLiteral("zeta"), QStringLiteral("alpha"),
                                                            QStringLiteral("Bad Name")},
                         {QStringLiteral("viewer")}};
    TapView& view = f.open(tap);
    EXPECT_EQ(view.title(), QStringLiteral("owner/tv-tools"));
    const ScreenHeader& header = *view.collection()->header();
    EXPECT_EQ(header.symbol(), QStringLiteral("shippingbox"));
    EXPECT_EQ(header.title(), QStringLiteral("owner/tv-tools"));
    EXPECT_TRUE(header.subtitle().startsWith(QStringLiteral("3 command-line tools, 1 apps \u00b7 ")));
    // Rows keep the listing's order, zeta before alpha, unsorted; the items carry the full
    // tap-qualified names.
    EXPECT_EQ(f.rowTitles(), (QStringList{"zeta", "alpha", "viewer"}));
    EXPECT_EQ(view.collection()->items(),
              (QList<Item>{formula(QStringLiteral("owner/tv-tools/zeta")), formula(QStringLiteral("owner/tv-tools/alpha")),
                           cask(QStringLiteral("owner/tv-tools/viewer"))}));
    EXPECT_EQ(view.collection()->installButton()->text(), QStringLiteral("Install Now"));
    EXPECT_EQ(view.refreshButton()->text(), QStringLiteral("Refresh"));
    EXPECT_TRUE(view.refreshButton()->isEnabled());
    saveScreenshot(view, QStringLiteral("tap"));

    // A new listing of the same name shows at once.
    f.model.setTaps({TapListing{tap.name, {QStringLiteral("omega")}, {}}});
    // setTaps replaced the whole list with a listing of the same name, and the open view shows it
    // without being reopened.
    EXPECT_EQ(f.rowTitles(), QStringList{"omega"});
    EXPECT_TRUE(view.collection()->header()->subtitle().startsWith(QStringLiteral("1 command-line tools, 0 apps")));
}

TEST(TapView, AnEmptyTapHasNothingToSelectOrInstall)
{
    TapFixture f;
    TapView& view = f.open(TapListing{QStringLiteral("owner/tv-empty"), {}, {}});
    EXPECT_TRUE(f.rowTitles().isEmpty());
    // With no rows the toggle stays at Select All but is disabled, and the install button reads
    // All Installed, also disabled.
    EXPECT_EQ(view.collection()->selectToggle()->text(), QStringLiteral("Select All"));
    EXPECT_FALSE(view.collection()->selectToggle()->isEnabled());
    EXPECT_EQ(view.collection()->installButton()->text(), QStringLiteral("All Installed"));
    EXPECT_FALSE(view.collection()->installButton()->isEnabled());
}

// Refresh lists the tap again and the screen shows the new listing.
TEST(TapView, RefreshListsTheTapAgain)
{
    TapFixture f;
    // The Formula directory answers with two .rb file entries, and the Casks directory with 404,
    // which the refresh must take as no casks.
    QJsonArray entries;
    for (const QString& name : {QStringLiteral("fresh"), QStringLiteral("newer")})
        entries.append(QJsonObject{{QStringLiteral("name"), name + QStringLiteral(".rb")},
                                   {QStringLiteral("type"), QStringLiteral("file")}});
    // The repository path again puts "homebrew-" before the repo part of owner/tv-fresh.
    const QString formulae = QStringLiteral("/repos/owner/homebrew-tv-fresh/contents/Formula");
    f.home.server.get(formulae, {200, QJsonDocument(entries).toJson()});
    f.home.server.get(QStringLiteral("/repos/owner/homebrew-tv-fresh/contents/Casks"), {404, "{}"});
    TapView& view = f.open(TapListing{QStringLiteral("owner/tv-fresh"), {QStringLiteral("stale")}, {}});
    EXPECT_EQ(f.rowTitles(), QStringList{"stale"});

    QTest::mouseClick(view.refreshButton(), Qt::LeftButton);
    // Waits up to 10 seconds for the new rows; on a timeout the model's alert, if any, is printed
    // to show why.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.rowTitles() == QStringList{"fresh", "newer"}; }, 10000))
        << f.model.alertMessage().value_or(QString()).toStdString();
    // One request to the Formula directory, and the model still holds one tap: the refresh
    // replaced the listing rather than adding a second one.
    EXPECT_EQ(f.home.server.requestCount(formulae), 1);
    EXPECT_EQ(f.model.taps().size(), 1);
}

} // namespace
