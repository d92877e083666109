/*
 * Tests the preview dialog for a catalogue entry: how it loads details from the test HTTP server,
 * how it shows facts read from the installed bundle, which action buttons it offers for each
 * install state, and how it closes. PreviewFixture builds a model with Homebrew present and opens
 * previews. It can also write an app bundle with an Info.plist version into the home's
 * Applications folder and change the installed state. Widgets are found by object name through the
 * part, shown and buttonText helpers, and cardTitles lists the fact-card sections. Several tests
 * loop over tables of rows, building a fresh fixture for each row.
 */
#include "Screenshots.h"
#include "UrlCatcher.h"
#include "WindowTestHome.h"

#include "ui/common/ConsoleView.h"
#include "ui/common/Pill.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/items/AppPreview.h"
#include "ui/items/FactCard.h"
#include "ui/items/ListingView.h"
#include "ui/items/Screenshots.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A preview over a real model with the stand-in brew as its Homebrew.
struct PreviewFixture {
    PreviewFixture() { home.useHomebrew(true); }

    WindowTestHome home;
    TestModel& model = home.m();

    // The caller owns the preview. Destroying it early is how the closing tests drop a sheet while
    // a request is still out.
    std::unique_ptr<AppPreview> open(const CatalogEntry& entry)
    {
        auto preview = std::make_unique<AppPreview>(model, entry);
        preview->show();
        return preview;
    }

    // Polls for up to 10 seconds until the state leaves loading, so it returns true for both
    // loaded and failed.
    bool waitForDetails(const AppPreview& preview)
    {
        return QTest::qWaitFor([&] { return preview.detailsState() != AppPreview::DetailsState::loading; }, 10000);
    }

    // An app bundle in the application folder with a version in its Info.plist.
    void addBundle(const QString& name, const QString& version)
    {
        // The bundle goes under the test home's Applications folder, where the preview looks up
        // facts for the entry's appBundleName.
        const QString contents = home.modelHome.home.path(QStringLiteral("Applications/") + name + "/Contents");
        QDir().mkpath(contents);
        QFile plist(contents + QStringLiteral("/Info.plist"));
        // ASSERT_TRUE in a void helper only returns from the helper, so the calling test goes on
        // after a failed open.
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        // Only the short version string is read back later: the FactsOfThisMacFollowTheDetails
        // test expects it as the first local fact.
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                    "\t<key>CFBundleShortVersionString</key>\n\t<string>"
                    + version.toUtf8()
                    + "</string>\n\t<key>CFBundleIdentifier</key>\n\t<string>org.example.preview</string>\n"
                      "</dict>\n</plist>\n");
    }

    void setInstalled(const std::function<void(InstalledState&)>& change)
    {
        // Copies the installed state, edits it and sets it back in one call, so the model sees a
        // single change.
        InstalledState installed = model.installed();
        change(installed);
        model.setInstalled(installed);
    }
};

// Finds a descendant by object name. It returns nullptr when no such child exists, which callers
// use to tell an absent widget from a hidden one.
template <typename T = QWidget>
T* part(const QWidget& preview, const char* name)
{
    return preview.findChild<T*>(QString::fromLatin1(name));
}

bool shown(const QWidget& preview, const char* name)
{
    const QWidget* widget = part(preview, name);
    // isVisibleTo checks visibility relative to the preview, so the answer does not depend on
    // whether the window itself is on screen.
    return widget && widget->isVisibleTo(&preview);
}

QString buttonText(const QWidget& preview, const char* name)
{
    const auto* button = part<QPushButton>(preview, name);
    // A missing or hidden button gives an empty string, so the table rows can use an empty text to
    // mean "no button".
    return button && button->isVisibleTo(&preview) ? button->text() : QString();
}

QStringList cardTitles(const QWidget& preview)
{
    QStringList titles;
    // Lists the section titles of the left column and then the right one. It gives an empty list
    // when no FactCardColumns exists yet, as while loading or after a failure.
    if (const auto* columns = preview.findChild<FactCardColumns*>()) {
        for (const auto* column : {&columns->columns().left, &columns->columns().right}) {
            for (const AppDetails::Section& section : *column)
                titles.append(section.title);
        }
    }
    return titles;
}

const Item quarry = formula(QStringLiteral("quarry"));

TEST(AppPreview, ShowsTheDetailsOnceLoaded)
{
    PreviewFixture f;
    TestHttpServer::Response document{200, readFile(fixturePath(QStringLiteral("details/formula-quarry.json")))};
    // The 300 ms delay keeps the preview in the loading state long enough to check the spinner and
    // the header before the details arrive.
    document.delayMilliseconds = 300;
    f.home.server.route("GET", QStringLiteral("/api/formula/quarry.json"), document);
    CatalogEntry entry = WindowTestHome::entry(quarry, QStringLiteral("quarry"), QStringLiteral("Search tool for logs"));
    auto preview = f.open(entry);

    // While loading: the header, a spinner and the whole action bar.
    EXPECT_EQ(preview->detailsState(), AppPreview::DetailsState::loading);
    EXPECT_TRUE(shown(*preview, "previewLoading"));
    EXPECT_EQ(part<QLabel>(*preview, "previewKind")->text(), QStringLiteral("Command-line tool \u00b7 \u2068quarry\u2069"));
    EXPECT_EQ(buttonText(*preview, "previewInstall"), QStringLiteral("Install"));
    EXPECT_EQ(buttonText(*preview, "previewToggleSelection"), QStringLiteral("Add to Selection"));
    EXPECT_EQ(buttonText(*preview, "previewClose"), QStringLiteral("Close"));
    EXPECT_EQ(preview->size(), QSize(880, 760));
    saveScreenshot(*preview, QStringLiteral("preview-loading"));

    ASSERT_TRUE(f.waitForDetails(*preview));
    EXPECT_EQ(preview->detailsState(), AppPreview::DetailsState::loaded);
    EXPECT_FALSE(shown(*preview, "previewLoading"));
    // The formula fixture yields exactly these two cards, with the commands listing first among
    // the three listings.
    EXPECT_EQ(cardTitles(*preview), (QStringList{QStringLiteral("Overview"), QStringLiteral("Popularity")}));
    const QList<ListingView*> listings = preview->findChildren<ListingView*>();
    ASSERT_EQ(listings.size(), 3);
    EXPECT_EQ(listings[0]->listing().title, QStringLiteral("Commands"));
    const auto* console = preview->findChild<ConsoleView*>();
    ASSERT_TRUE(console);
    EXPECT_EQ(console->lines(), (QStringList{QStringLiteral("To index logs at login, run:"),
                                             QStringLiteral("  brew services start quarry")}));
    EXPECT_EQ(console->height(), 120);
    settle();
    saveScreenshot(*preview, QStringLiteral("preview-formula"));
}

TEST(AppPreview, AnAppStoreAppShowsItsGalleryAndTexts)
{
    PreviewFixture f;
    QByteArray lookup = readFile(fixturePath(QStringLiteral("details/appstore-lookup-tallyboard.json")));
    // The fixture's image addresses are swapped for images served by the test server, so the
    // gallery can actually load its two screenshots.
    lookup.replace("https://is1-ssl.mzstatic.example/image/thumb/Purple/v4/aa/bb/source/800x500bb.jpg",
                   f.home.serveImage(QStringLiteral("/shot-1.png"), QColor(70, 120, 200), 200).toEncoded());
    lookup.replace("https://is2-ssl.mzstatic.example/image/thumb/Purple/v4/cc/dd/source/800x500bb.jpg",
                   f.home.serveImage(QStringLiteral("/shot-2.png"), QColor(200, 120, 70), 200).toEncoded());
    f.home.server.get(QStringLiteral("/lookup?id=900000123"), {200, lookup});
    CatalogEntry entry = WindowTestHome::entry(app(900000123, QStringLiteral("Tallyboard")), QStringLiteral("Tallyboard"),
                                               QStringLiteral("Keeps score for teams"));
    entry.homepage = QUrl(QStringLiteral("https://apps.example.com/app/id900000123"));
    auto preview = f.open(entry);
    ASSERT_TRUE(f.waitForDetails(*preview));
    auto* gallery = preview->findChild<Screenshots*>();
    ASSERT_TRUE(gallery);
    // The screenshot is taken only after both images have loaded, otherwise it would show
    // placeholders.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<Screenshots::Image*> images = gallery->images();
            return images.size() == 2 && images[0]->isLoaded() && images[1]->isLoaded();
        },
        10000));
    settle();

    // Sections in their order: gallery, About, What's New, the cards.
    const QList<QWidget*> sections = part(*preview, "previewDetails")->findChildren<QWidget*>(
        QString(), Qt::FindDirectChildrenOnly);
    QStringList kinds;
    for (const QWidget* section : sections) {
        if (section->isVisibleTo(preview.get()))
            kinds.append(section->objectName());
    }
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("screenshots"), QStringLiteral("expandableText"),
                                  QStringLiteral("expandableText"), QStringLiteral("previewFacts")}));
    EXPECT_EQ(cardTitles(*preview), (QStringList{QStringLiteral("Overview"), QStringLiteral("Requirements")}));
    EXPECT_EQ(buttonText(*preview, "previewLink"), QStringLiteral("View in App Store"));
    saveScreenshot(*preview, QStringLiteral("preview-app-store"));
}

TEST(AppPreview, AFailedLoadShowsTheMessageAndNoCards)
{
    PreviewFixture f;
    // No route is set up for this cask's details, so the test server answers 404, which the
    // preview shows as its error text.
    const Item lumen = cask(QStringLiteral("preview-missing"));
    CatalogEntry entry = WindowTestHome::entry(lumen, QStringLiteral("Missing"));
    entry.appBundleName = QStringLiteral("Missing.app");
    f.addBundle(QStringLiteral("Missing.app"), QStringLiteral("1.0"));
    // The bundle exists and the cask is installed, so local facts are read even though the details
    // fail.
    f.setInstalled([&](InstalledState& installed) { installed.casks.insert(QStringLiteral("preview-missing")); });
    auto preview = f.open(entry);
    ASSERT_TRUE(f.waitForDetails(*preview));
    // The facts of this Mac arrive too, and still show nowhere.
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->local().has_value(); }, 5000));
    settle();

    EXPECT_EQ(preview->detailsState(), AppPreview::DetailsState::failed);
    EXPECT_EQ(part<QLabel>(*preview, "previewErrorText")->text(),
              QStringLiteral("\u2068Couldn't load details: 127.0.0.1 returned 404\u2069"));
    EXPECT_TRUE(cardTitles(*preview).isEmpty());
    EXPECT_FALSE(shown(*preview, "previewReadingFacts"));
    saveScreenshot(*preview, QStringLiteral("preview-failed"));
}

// Section 4 while the details have no cards of their own: a package of an
// added tap, whose details come from its homepage only (none here).
TEST(AppPreview, FactsOfThisMacFollowTheDetails)
{
    // Each row sets up whether a bundle name is known (cask or formula), whether that bundle
    // exists on disk, and whether the item is installed. readingLine is the expected state of the
    // "Reading…" line just after the details load, and cards are the card titles expected at the
    // end.
    const struct {
        const char* name;
        const char* item;
        std::optional<QString> bundle;
        bool bundleExists;
        bool installed;
        bool readingLine; // once the details are in, before any facts
        QStringList cards; // in the end
    } rows[] = {
        {"an installed app", "owner/tools/preview-fake", QStringLiteral("Fake.app"), true, true, true, {"On This Mac"}},
        {"its bundle missing keeps reading", "owner/tools/preview-gone", QStringLiteral("Gone.app"), false, true, true,
         {}},
        {"an installed formula has no bundle", "owner/tools/preview-cli", std::nullopt, false, true, false, {}},
        {"not installed: nothing", "owner/tools/preview-absent", QStringLiteral("Absent.app"), false, false, false, {}},
    };
    for (const auto& row : rows) {
        PreviewFixture f;
        // Codesign answers slowly, so the facts come well after the details.
        f.home.tools.add(QStringLiteral("codesign")).otherwise({{}, {}, 1, 0.6});
        f.home.tools.write();
        TestHome::changeSettings([&](Settings& settings) {
            settings.codesign = f.home.tools.path(QStringLiteral("codesign"));
        });
        const QString name = QString::fromLatin1(row.item);
        // A bundle name makes the item a cask and none makes it a formula. The title is the last
        // path section, for example "preview-fake".
        const Item item = row.bundle ? cask(name) : formula(name);
        CatalogEntry entry = WindowTestHome::entry(item, name.section(u'/', -1));
        entry.appBundleName = row.bundle;
        if (row.bundleExists)
            f.addBundle(*row.bundle, QStringLiteral("2.5"));
        if (row.installed) {
            f.setInstalled([&](InstalledState& installed) {
                (row.bundle ? installed.casks : installed.formulae).insert(name);
            });
        }
        auto preview = f.open(entry);
        ASSERT_TRUE(f.waitForDetails(*preview)) << row.name;
        EXPECT_EQ(shown(*preview, "previewReadingFacts"), row.readingLine) << row.name;
        if (row.readingLine && row.bundleExists) {
            EXPECT_EQ(part<ProgressIndicator>(*preview, "previewReadingFacts")->text(),
                      QStringLiteral("Reading the app on this Mac\u2026"));
            saveScreenshot(*preview, QStringLiteral("preview-reading-this-mac"));
        }
        if (row.bundleExists) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return preview->local().has_value(); }, 10000)) << row.name;
            settle();
            EXPECT_FALSE(shown(*preview, "previewReadingFacts")) << row.name;
            ASSERT_FALSE(preview->local()->isEmpty());
            EXPECT_EQ(preview->local()->first().value, QStringLiteral("2.5")) << row.name;
            saveScreenshot(*preview, QStringLiteral("preview-on-this-mac"));
        } else {
            // No facts are expected, so a short wait just checks that the reading line stays as it
            // was after the details loaded.
            QTest::qWait(50);
            EXPECT_EQ(shown(*preview, "previewReadingFacts"), row.readingLine) << row.name;
        }
        EXPECT_EQ(cardTitles(*preview), row.cards) << row.name;
    }
}

TEST(AppPreview, ActionsFollowTheItemsState)
{
    const Item item = cask(QStringLiteral("preview-actions"));
    using Prepare = std::function<void(PreviewFixture&)>;
    const auto installedByHomebrew = [item](PreviewFixture& f) {
        f.setInstalled([&](InstalledState& installed) { installed.casks.insert(item.ref()->text()); });
    };
    const struct {
        const char* name;
        Prepare prepare;
        QString pill;                  // empty: none
        // Buttons are read in the fixed order of the names list further down, not in the order
        // they appear on screen.
        QStringList buttons;           // shown, "!" when disabled
    } rows[] = {
        {"not installed", {}, {}, {"Add to Selection", "Install", "Close"}},
        {"not installed, without Homebrew", [](PreviewFixture& f) { f.home.useHomebrew(false); }, {},
         {"Add to Selection", "!Install", "Close"}},
        {"installed by Homebrew", installedByHomebrew, "Installed", {"Uninstall\u2026", "Add to Selection", "Close"}},
        {"installed, during a run",
         [&](PreviewFixture& f) {
             installedByHomebrew(f);
             f.model.setIsInstalling(true);
         },
         "Installed", {"!Uninstall\u2026", "Add to Selection", "Close"}},
        {"selected", [item](PreviewFixture& f) { f.model.setSelection({item}); }, {},
         {"Remove from Selection", "Install", "Close"}},
        {"a managed update, without Homebrew",
         [&](PreviewFixture& f) {
             installedByHomebrew(f);
             // The fourth field set to true marks the update as managed. Compare
             // AnUnmanagedUpdateOffersHomebrewsCopy, where false gives "Update with Homebrew".
             f.model.setUpdates({{item, AvailableUpdate{item, "1.0", "1.1", true, false}}});
             f.home.useHomebrew(false);
         },
         "Update 1.0 \u2192 1.1", {"!Uninstall\u2026", "Add to Selection", "Update", "Close"}},
        {"installed outside Homebrew without update",
         [item](PreviewFixture& f) {
             // The model knows the bundle's name from the catalogue.
             CatalogEntry known = WindowTestHome::entry(item, QStringLiteral("Actions"));
             known.appBundleName = QStringLiteral("Actions.app");
             f.model.setCatalogState(AppModel::CatalogState::ready(Catalog({known})));
             // The installed bundle is recorded in lower case while the entry names "Actions.app",
             // and the row still expects "Installed", so the bundle lookup must ignore case.
             f.setInstalled([](InstalledState& installed) { installed.appBundles.insert(QStringLiteral("actions.app")); });
         },
         "Installed", {"Add to Selection", "Close"}},
    };
    for (const auto& row : rows) {
        PreviewFixture f;
        if (row.prepare)
            row.prepare(f);
        CatalogEntry entry = WindowTestHome::entry(item, QStringLiteral("Actions"));
        entry.appBundleName = QStringLiteral("Actions.app");
        auto preview = f.open(entry);
        const auto* pill = part<PillLabel>(*preview, "previewStatusPill");
        // A hidden pill counts as an empty text, so rows with no pill can use an empty string.
        EXPECT_EQ(pill->isVisibleTo(preview.get()) ? pill->pill().text : QString(), row.pill) << row.name;
        QStringList buttons;
        for (const char* name : {"previewUninstall", "previewToggleSelection", "previewUpdate", "previewInstall",
                                 "previewClose"}) {
            const auto* button = part<QPushButton>(*preview, name);
            if (button->isVisibleTo(preview.get()))
                buttons.append((button->isEnabled() ? QString() : QStringLiteral("!")) + button->text());
        }
        EXPECT_EQ(buttons, row.buttons) << row.name;
    }
}

TEST(AppPreview, AnUnmanagedUpdateOffersHomebrewsCopy)
{
    PreviewFixture f;
    const Item item = cask(QStringLiteral("preview-unmanaged"));
    f.setInstalled([](InstalledState& installed) { installed.appBundles.insert(QStringLiteral("unmanaged.app")); });
    // The versions carry a comma suffix. The pill drops it ("1.2 → 1.3"), while the tooltip keeps
    // the full "1.3,400".
    f.model.setUpdates({{item, AvailableUpdate{item, "1.2,345", "1.3,400", false, false}}});
    CatalogEntry entry = WindowTestHome::entry(item, QStringLiteral("Unmanaged"));
    entry.appBundleName = QStringLiteral("Unmanaged.app");
    entry.needsAdmin = true;
    auto preview = f.open(entry);

    EXPECT_EQ(part<PillLabel>(*preview, "previewStatusPill")->pill().text, QStringLiteral("Update 1.2 \u2192 1.3"));
    // needsAdmin on the entry makes the admin notice show.
    EXPECT_TRUE(shown(*preview, "previewNeedsAdmin"));
    const auto* update = part<QPushButton>(*preview, "previewUpdate");
    EXPECT_EQ(update->text(), QStringLiteral("Update with Homebrew"));
    EXPECT_TRUE(update->toolTip().contains(QStringLiteral("Homebrew replaces it with 1.3,400 and keeps it updated")));
    EXPECT_FALSE(shown(*preview, "previewUninstall"));
    EXPECT_FALSE(shown(*preview, "previewInstall"));

    // A run that starts elsewhere disables it at once.
    f.model.setIsInstalling(true);
    EXPECT_FALSE(update->isEnabled());
    f.model.setIsInstalling(false);
    // Swapping in a managed update while the preview is open must change the button text and clear
    // the tooltip.
    f.model.setUpdates({{item, AvailableUpdate{item, "1.2", "1.3", true, false}}});
    EXPECT_EQ(update->text(), QStringLiteral("Update"));
    EXPECT_TRUE(update->toolTip().isEmpty());
    saveScreenshot(*preview, QStringLiteral("preview-unmanaged-update"));
}

TEST(AppPreview, HomepageLinksOnlyForWebAddresses)
{
    const struct {
        const char* name;
        Item item;
        std::optional<QUrl> homepage;
        QString link; // empty: no link
    } rows[] = {
        {"an App Store app", app(4242, QStringLiteral("Preview Store")),
         QUrl(QStringLiteral("https://apps.example.com/app/id4242")), "View in App Store"},
        {"a cask", cask(QStringLiteral("preview-link")), QUrl(QStringLiteral("http://example.org/")), "Website"},
        {"a formula without homepage", formula(QStringLiteral("preview-nolink")), std::nullopt, {}},
        {"a file address", cask(QStringLiteral("preview-file")), QUrl(QStringLiteral("file:///etc/passwd")), {}},
        {"an application's scheme", cask(QStringLiteral("preview-scheme")),
         QUrl(QStringLiteral("someapp://open?x=1")), {}},
    };
    // UrlCatcher is built with all four schemes, so any address the preview tried to open would be
    // recorded, whether or not a link was offered.
    for (const auto& row : rows) {
        PreviewFixture f;
        UrlCatcher catcher({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                            QStringLiteral("someapp")});
        CatalogEntry entry = WindowTestHome::entry(row.item, QStringLiteral("Link"));
        entry.homepage = row.homepage;
        auto preview = f.open(entry);
        EXPECT_EQ(buttonText(*preview, "previewLink"), row.link) << row.name;
        // The click runs only when the link button exists, and it must open exactly the entry's
        // homepage.
        if (auto* link = part<QPushButton>(*preview, "previewLink")) {
            link->click();
            EXPECT_EQ(catcher.opened, QList<QUrl>{*row.homepage}) << row.name;
        }
        preview->reject();
        // This ties the two together: a link is shown exactly when an address was opened, so file
        // and custom schemes open nothing.
        EXPECT_TRUE(row.link.isEmpty() == catcher.opened.isEmpty()) << row.name;
    }
}

TEST(AppPreview, SelectionKeepsItOpenAndEscapeClosesIt)
{
    PreviewFixture f;
    auto preview = f.open(WindowTestHome::entry(quarry, QStringLiteral("quarry")));
    QSignalSpy finished(preview.get(), &QDialog::finished);
    auto* toggle = part<QPushButton>(*preview, "previewToggleSelection");
    // Toggling the selection updates the model and the button text but must not finish the dialog.
    toggle->click();
    EXPECT_EQ(f.model.selection(), QList<Item>{quarry});
    EXPECT_EQ(toggle->text(), QStringLiteral("Remove from Selection"));
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(finished.isEmpty());

    // Escape finishes the dialog once and hides it.
    QTest::keyClick(preview.get(), Qt::Key_Escape);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(preview->isVisible());
}

TEST(AppPreview, UninstallAsksAfterTheSheetHasClosed)
{
    PreviewFixture f;
    const Item item = cask(QStringLiteral("preview-remove"));
    f.setInstalled([&](InstalledState& installed) { installed.casks.insert(item.ref()->text()); });
    auto preview = f.open(WindowTestHome::entry(item, QStringLiteral("Remove")));
    QSignalSpy finished(preview.get(), &QDialog::finished);
    QSignalSpy asked(&f.model, &AppModel::itemsToRemoveChanged);
    part<QPushButton>(*preview, "previewUninstall")->click();
    // The dialog finishes at the click itself, before any removal is requested.
    EXPECT_EQ(finished.size(), 1);
    // The presenter drops the sheet at once; the wait belongs to the model.
    preview.reset();
    // Halfway through the delay the model must not have asked yet. The request then arrives within
    // two seconds even though the preview has already been destroyed.
    QTest::qWait(AppPreview::uninstallDelayMilliseconds / 2);
    EXPECT_EQ(f.model.itemsToRemove(), std::nullopt);
    ASSERT_TRUE(asked.wait(2000));
    EXPECT_EQ(f.model.itemsToRemove(), QList<Item>{item});
}

TEST(AppPreview, ClosingWhileTheDetailsLoadDropsThem)
{
    PreviewFixture f;
    TestHttpServer::Response slow{200, readFile(fixturePath(QStringLiteral("details/formula-quarry.json")))};
    slow.delayMilliseconds = 500;
    f.home.server.route("GET", QStringLiteral("/api/formula/quarry.json"), slow);
    auto preview = f.open(WindowTestHome::entry(quarry, QStringLiteral("quarry")));
    QSignalSpy changed(preview.get(), &AppPreview::contentChanged);
    // Waits until the server has seen the request, so the close happens while the response is
    // still on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.home.server.requestCount(QStringLiteral("/api/formula/quarry.json")); },
                                5000));
    preview->reject();
    // Waiting 700 ms covers the 500 ms delay, so the response has come back. The closed preview
    // must ignore it, stay in loading and emit no contentChanged.
    QTest::qWait(700);
    settle();
    EXPECT_EQ(preview->detailsState(), AppPreview::DetailsState::loading);
    EXPECT_TRUE(changed.isEmpty());

    // And when the sheet itself goes while the request is out.
    auto second = f.open(WindowTestHome::entry(quarry, QStringLiteral("quarry")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.home.server.requestCount(QStringLiteral("/api/formula/quarry.json")) == 2; }, 5000));
    second.reset();
    QTest::qWait(700);
    settle();
}

TEST(AppPreview, CaveatsKeepTheirLastEmptyLine)
{
    // A trailing newline gives a trailing empty line, as a split on "\n" would, while text without
    // a newline stays a single line.
    EXPECT_EQ(AppPreview::caveatLines(QStringLiteral("one\ntwo\n")),
              (QStringList{QStringLiteral("one"), QStringLiteral("two"), QString()}));
    EXPECT_EQ(AppPreview::caveatLines(QStringLiteral("alone")), QStringList{QStringLiteral("alone")});
}

} // namespace
