/*
 * Checks the sidebar: its rows for places, setups with their sections, taps, kits, headers and
 * commands; its badges; how clicks, the window's destination, reveals and rebuilds choose and open
 * rows; and each row's context menu, alone and inside the main window. SidebarFixture builds a
 * model with two built-in kits and shows a Sidebar over it. Tests click row centres as a user
 * would and read the view's selection and the sidebar's destination separately, since the two can
 * differ. followReveals plays the window's part, passing the model's reveal requests to
 * setDestination and clearing them.
 */
#include "RootViewFixture.h"
#include "ScriptedFilePanel.h"
#include "Screenshots.h"
#include "TestItems.h"
#include "WindowTestHome.h"

#include "model/Brewfile.h"
#include "model/Json.h"
#include "model/SetupFile.h"
#include "ui/common/EmptyStateView.h"
#include "ui/common/Style.h"
#include "ui/window/PlaceholderScreen.h"
#include "ui/window/Sidebar.h"
#include "ui/window/SidebarDelegate.h"
#include "ui/window/StatusFooter.h"
#include "ui/window/WindowPresenter.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Command = SidebarRow::Command;

// The slug of the custom kit used across these tests.
const QString studioKit = QStringLiteral("my-00000000-0000-4000-8000-00000000a001");

// Clicks the middle of a row's text, as the user does.
void click(Sidebar& sidebar, const QModelIndex& index)
{
    // An invalid index would click nothing, so the helper stops at once; ASSERT here returns only
    // from this helper.
    ASSERT_TRUE(index.isValid());
    // Scrolls first so the row's rectangle lies inside the viewport.
    sidebar.view()->scrollTo(index);
    QTest::mouseClick(sidebar.view()->viewport(), Qt::LeftButton, {}, sidebar.view()->visualRect(index).center());
}

// The destination of the chosen row; none when no row is chosen.
std::optional<Destination> chosenRow(const Sidebar& sidebar)
{
    // Read from the view's selection model, independent of Sidebar::destination.
    const QModelIndexList selected = sidebar.view()->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    return sidebar.rows()->rowAt(selected.first()).destination;
}

Kit builtIn(const QString& slug, const QString& title, const QString& symbol)
{
    // Every built-in kit holds git and the same description; only slug, title and symbol vary,
    // passed as slug, symbol, title.
    return Kit{slug, symbol, title, QStringLiteral("A kit that ships"), {formula(QStringLiteral("git"))}};
}

// A shown sidebar over a model with two built-in kits, and a file panel
// that answers from its script.
struct SidebarFixture {
    SidebarFixture()
    {
        // The model is rebuilt with the two built-in kits before the sidebar is made, so the Kits
        // group lists Developer and Design.
        home.model = home.modelHome.build({builtIn(QStringLiteral("developer"), QStringLiteral("Developer"),
                                                   QStringLiteral("hammer")),
                                           builtIn(QStringLiteral("design"), QStringLiteral("Design"),
                                                   QStringLiteral("paintbrush"))});
        // The sidebar is made after the model, over the model's final form.
        sidebar = std::make_unique<Sidebar>(model(), panel);
        sidebar->resize(260, 900);
        sidebar->show();
    }

    TestModel& model() { return home.m(); }
    QTreeView& view() { return *sidebar->view(); }
    QModelIndex indexOf(const Destination& destination) const { return sidebar->rows()->indexOf(destination); }

    // The rows on show, top to bottom: "# " before a header, "> " before a
    // command, two spaces before a section of a setup, a count in brackets.
    QStringList shownRows() const
    {
        QStringList shown;
        const SidebarModel& rows = *sidebar->rows();
        for (int row = 0; row < rows.rowCount(); ++row) {
            const QModelIndex index = rows.index(row, 0);
            shown.append(describe(rows.rowAt(index), false));
            // Children are listed only under expanded rows, matching what is on screen; a
            // collapsed group's sections are skipped.
            if (sidebar->view()->isExpanded(index)) {
                for (int child = 0; child < rows.rowCount(index); ++child)
                    shown.append(describe(rows.rowAt(rows.index(child, 0, index)), true));
            }
        }
        return shown;
    }

    static QString describe(const SidebarRow& row, bool child)
    {
        QString text = row.title;
        // A badge shows only when positive; zero adds no brackets.
        if (row.badge > 0)
            text += QStringLiteral(" (%1)").arg(row.badge);
        if (row.kind == SidebarRow::Kind::header)
            return QStringLiteral("# ") + text;
        if (row.kind == SidebarRow::Kind::command)
            return QStringLiteral("> ") + text;
        // Only children get the two-space indent; headers and commands never do.
        return child ? QStringLiteral("  ") + text : text;
    }

    // ::click reaches the free helper, which this member hides by name.
    void click(const QModelIndex& index) { ::click(*sidebar, index); }

    // The row whose title (as describe() gives it) is `text`.
    QModelIndex rowTitled(const QString& text) const
    {
        const SidebarModel& rows = *sidebar->rows();
        for (int row = 0; row < rows.rowCount(); ++row) {
            const QModelIndex index = rows.index(row, 0);
            // Compares the bare title of top-level rows, so callers pass text without a '# ' or '>
            // ' prefix or a badge; no match gives an invalid index.
            if (rows.rowAt(index).title == text)
                return index;
        }
        return {};
    }

    std::optional<Destination> selectedDestination() const { return chosenRow(*sidebar); }

    // Acts as the main window does with the model's navigation requests.
    void followReveals()
    {
        // The sidebar is the connection's context, so the connection ends with the sidebar.
        QObject::connect(&model(), &AppModel::revealChanged, sidebar.get(), [this] {
            if (const std::optional<Destination> requested = model().reveal()) {
                sidebar->setDestination(requested);
                // The request is cleared once handled, so no reveal stays pending in the model.
                model().setReveal(std::nullopt);
            }
        });
    }

    // A setup, a tap and a kit of the user's own, every group open; the
    // setup is returned.
    SavedSetup fillLibrary()
    {
        const SavedSetup work = setupNamed(QStringLiteral("Work"));
        model().setSetups({work});
        model().setTaps({tapNamed(QStringLiteral("owner/tools"))});
        model().setCustomKits({kitNamed(studioKit, QStringLiteral("Studio"))});
        // Opens every group so the setup's section rows have rectangles to click.
        view().expandAll();
        return work;
    }

    // contextMenu returns a menu the caller owns, or null; the unique_ptr deletes it after each
    // check.
    std::unique_ptr<QMenu> menuOf(const QModelIndex& index) { return std::unique_ptr<QMenu>(sidebar->contextMenu(index)); }

    WindowTestHome home;
    ScriptedFilePanel panel;
    std::unique_ptr<Sidebar> sidebar;
};

// Headers can't be chosen, so the view paints them with its disabled
// colours unless they ask for others; they must read like the commands
// beside them. Also a setup with a hostile name keeps its row's text whole.
TEST(Sidebar, HeadersAndNamesAreReadable)
{
    SidebarFixture f;
    // The setup's name has a control character in the middle.
    f.model().setSetups({setupNamed(QStringLiteral("Work\u009cHIDDEN PART"))});
    // Lets pending layout and painting finish before the viewport is grabbed.
    settle();
    const QImage image = f.view().viewport()->grab().toImage();
    // The darkest pixel in a row's band.
    const auto darkest = [&](const QModelIndex& index) {
        const QRect band = f.view().visualRect(index).intersected(image.rect());
        // Starts from white, 255, and keeps the lowest gray over the row's rectangle clipped to
        // the image.
        int gray = 255;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x)
                gray = std::min(gray, qGray(image.pixel(x, y)));
        }
        return gray;
    };
    for (const QString& header : {QStringLiteral("My Setups"), QStringLiteral("Taps"), QStringLiteral("Kits")}) {
        const QModelIndex index = f.rowTitled(header);
        ASSERT_TRUE(index.isValid());
        // Each header's text must be darker than 150.
        EXPECT_LT(darkest(index), 150) << header.toStdString() << ": as dark as the secondary text";
    }
    // The part after U+009C is drawn too: ink reaches well past "Work".
    const QModelIndex work = f.sidebar->rows()->index(6, 0);
    ASSERT_EQ(f.sidebar->rows()->rowAt(work).title, QStringLiteral("Work\u009cHIDDEN PART"));
    const QRect band = f.view().visualRect(work);
    // Finds the rightmost pixel darker than 160 in the row, where the drawn text ends.
    int right = -1;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 160)
                right = std::max(right, x);
        }
    }
    const QFontMetrics metrics(style::font(style::TextStyle::body));
    // The ink must reach past the row's left edge plus 20 plus the width of "Work HIDDEN" in the
    // body font, so the part after the control character was drawn.
    EXPECT_GT(right, band.left() + 20 + metrics.horizontalAdvance(QStringLiteral("Work HIDDEN")));
    saveScreenshot(*f.sidebar, QStringLiteral("sidebar-readable"));
}

TEST(Sidebar, EmptySectionsHoldTheirCommandsOnly)
{
    SidebarFixture f;
    // With nothing in the model each group holds its commands only; the built-in kits still list.
    EXPECT_EQ(f.shownRows(), (QStringList{"Browse", "Selected", "Updates", "Installed", "History", "# My Setups",
                                          "> Save This Mac…", "> Import Setup…", "# Taps", "> Add Tap…", "# My Kits",
                                          "> New Kit…", "# Kits", "Developer", "Design"}));
    // The window starts on Browse.
    EXPECT_EQ(f.selectedDestination(), Destination::browse());
}

TEST(Sidebar, RowsOfSetupsTapsAndKitsInTheModelsOrder)
{
    SidebarFixture f;
    TestModel& model = f.model();
    // Markup in a name shows as plain text.
    const SavedSetup work = setupNamed(QStringLiteral("Work <b>&</b>"));
    const SavedSetup home = setupNamed(QStringLiteral("Home"));
    model.setSetups({work, home});
    model.setTaps({tapNamed(QStringLiteral("owner/tools")), tapNamed(QStringLiteral("acme/apps"))});
    Kit studio = kitNamed(studioKit, QStringLiteral("Studio"));
    studio.symbol = QStringLiteral("camera");
    model.setCustomKits({studio});
    // Choosing a section opens its setup's group, so Home's five sections show while Work stays
    // closed.
    f.sidebar->setDestination(Destination::setup(home.id, SetupSection::services));

    EXPECT_EQ(f.shownRows(),
              (QStringList{"Browse", "Selected", "Updates", "Installed", "History", "# My Setups", "Work <b>&</b>",
                           "Home", "  Services", "  Extensions", "  Packages", "  Dotfiles", "  Preferences",
                           "> Save This Mac…", "> Import Setup…", "# Taps", "owner/tools", "acme/apps", "> Add Tap…",
                           "# My Kits", "Studio", "> New Kit…", "# Kits", "Developer", "Design"}));
    // Each row's symbol, a kit's being its own.
    const struct {
        Destination destination;
        const char* symbol;
    } symbols[] = {
        {Destination::browse(), "square.grid.2x2"},
        {Destination::selection(), "checklist"},
        {Destination::updates(), "arrow.down.circle"},
        {Destination::installed(), "internaldrive"},
        {Destination::history(), "clock.arrow.circlepath"},
        {Destination::setup(home.id, SetupSection::packages), "square.stack"},
        {Destination::setup(home.id, SetupSection::services), "gearshape.2"},
        {Destination::setup(home.id, SetupSection::extensions), "puzzlepiece.extension"},
        {Destination::setup(home.id, SetupSection::globalPackages), "shippingbox"},
        {Destination::setup(home.id, SetupSection::dotfiles), "doc.text"},
        {Destination::setup(home.id, SetupSection::preferences), "slider.horizontal.3"},
        {Destination::tap(QStringLiteral("owner/tools")), "shippingbox"},
        {Destination::kit(studioKit), "camera"},
        {Destination::kit(QStringLiteral("design")), "paintbrush"},
    };
    // Each place and section has its own symbol; a kit shows the symbol it carries, camera for
    // Studio and paintbrush for Design.
    for (const auto& row : symbols)
        EXPECT_EQ(f.sidebar->rows()->rowAt(f.indexOf(row.destination)).symbol, QString::fromUtf8(row.symbol))
            << row.symbol;
    const struct {
        Command command;
        const char* symbol;
    } commands[] = {{Command::saveThisMac, "plus"},
                    {Command::importSetup, "square.and.arrow.down"},
                    {Command::addTap, "plus"},
                    {Command::newKit, "plus"}};
    // Command rows are found by command, not by destination.
    for (const auto& row : commands)
        EXPECT_EQ(f.sidebar->rows()->rowAt(f.sidebar->rows()->indexOf(row.command)).symbol,
                  QString::fromUtf8(row.symbol));

    // Setups, taps and kits with their footer rows.
    f.home.useHomebrew(true);
    // This state (Homebrew, a taps error, a refreshing catalogue, a selection and an update)
    // serves only the screenshot; nothing here checks it.
    model.setTapsLoadError(QStringLiteral("taps.json is damaged"));
    model.setCatalogState(AppModel::CatalogState::ready(Catalog(QList<CatalogEntry>{})));
    model.setIsRefreshingCatalog(true);
    model.setSelection({formula(QStringLiteral("wget")), cask(QStringLiteral("firefox"))});
    model.setUpdates({{formula(QStringLiteral("wget")),
                       AvailableUpdate{formula(QStringLiteral("wget")), QStringLiteral("1.0"), QStringLiteral("1.1")}}});
    f.sidebar->resize(240, 720);
    saveScreenshot(*f.sidebar, QStringLiteral("sidebar"));
}

TEST(Sidebar, BadgesCountTheModel)
{
    const Item wget = formula(QStringLiteral("wget"));
    const Item git = formula(QStringLiteral("git"));
    const Item firefox = cask(QStringLiteral("firefox"));
    const Item pages = app(409201541, QStringLiteral("Pages"));
    // The Installed badge counts requested formulae, casks and App Store apps: wget, firefox and
    // Pages give 3, while openssl@3 is left out.
    InstalledState installed;
    installed.formulae = {QStringLiteral("wget"), QStringLiteral("openssl@3")};
    installed.requestedFormulae = {QStringLiteral("wget")}; // openssl@3 came as a dependency
    installed.casks = {QStringLiteral("firefox")};
    installed.masApps = {{409201541, QStringLiteral("Pages")}};

    const struct {
        const char* name;
        std::function<void(TestModel&)> change;
        QStringList places;
    } rows[] = {
        {"nothing", [](TestModel&) {}, {"Browse", "Selected", "Updates", "Installed", "History"}},
        {"three selected", [&](TestModel& model) { model.setSelection({wget, git, pages}); },
         {"Browse", "Selected (3)", "Updates", "Installed", "History"}},
        {"an update on hold counts",
         [&](TestModel& model) {
             // The second update sets its two trailing flags, which the row's name calls on hold;
             // it still counts, making 2.
             model.setUpdates({{wget, AvailableUpdate{wget, QStringLiteral("1"), QStringLiteral("2")}},
                               {firefox, AvailableUpdate{firefox, QStringLiteral("1"), QStringLiteral("2"), true, true}}});
         },
         {"Browse", "Selected", "Updates (2)", "Installed", "History"}},
        {"requested formulae, casks and App Store apps",
         [&](TestModel& model) { model.setInstalled(installed); },
         {"Browse", "Selected", "Updates", "Installed (3)", "History"}},
    };
    for (const auto& row : rows) {
        // A fresh fixture per row so counts don't carry over.
        SidebarFixture f;
        row.change(f.model());
        // Only the first five rows, the places, are compared.
        EXPECT_EQ(f.shownRows().mid(0, 5), row.places) << row.name;
    }

    // A count follows at once, in place: the choice stays.
    SidebarFixture f;
    f.sidebar->setDestination(Destination::history());
    // Counting model resets shows that a badge changes its row in place rather than rebuilding the
    // list.
    QSignalSpy resets(f.sidebar->rows(), &QAbstractItemModel::modelReset);
    f.model().toggleSelection(wget);
    EXPECT_EQ(f.shownRows()[1], QStringLiteral("Selected (1)"));
    f.model().toggleSelection(wget);
    EXPECT_EQ(f.shownRows()[1], QStringLiteral("Selected"));
    // No reset and the History choice kept, although Selected's badge went to 1 and back.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(f.selectedDestination(), Destination::history());
}

// Clicking each selectable row shows its place; together they reach every
// place the window has.
TEST(Sidebar, EveryPlaceIsReachable)
{
    SidebarFixture f;
    // fillLibrary opens every group so that each section row can be clicked.
    const SavedSetup work = f.fillLibrary();
    QSignalSpy chosen(f.sidebar.get(), &Sidebar::destinationChanged);

    QList<Destination> expected{Destination::browse(), Destination::selection(), Destination::updates(),
                                Destination::installed(), Destination::history()};
    // Every section of Work, in allSetupSections order.
    for (SetupSection section : allSetupSections())
        expected.append(Destination::setup(work.id, section));
    expected += {Destination::tap(QStringLiteral("owner/tools")), Destination::kit(studioKit),
                 Destination::kit(QStringLiteral("developer")), Destination::kit(QStringLiteral("design"))};
    // From the bottom up, so that Browse, chosen already, is chosen anew.
    QList<Destination> reached;
    // Each click must emit destinationChanged; reached is filled from the front, so it ends in
    // expected's order.
    for (auto it = expected.crbegin(); it != expected.crend(); ++it) {
        f.click(f.indexOf(*it));
        ASSERT_FALSE(chosen.isEmpty()) << "no signal";
        // The signal's one argument holds an optional destination; takeLast removes it, so the
        // next click is checked on its own.
        reached.prepend(*chosen.takeLast().first().value<std::optional<Destination>>());
        EXPECT_EQ(f.sidebar->destination(), *it);
    }
    EXPECT_EQ(reached, expected);
    QSet<Destination::Kind> kinds;
    for (const Destination& destination : reached)
        kinds.insert(destination.kind());
    // Browse, Selected, Updates, Installed, History, setup, tap and kit make eight kinds of
    // destination.
    EXPECT_EQ(kinds.size(), 8);
}

// Headers can't be chosen; command rows run their command and leave the
// choice where it was.
TEST(Sidebar, HeadersAndCommandsAreNotChosen)
{
    // Each row's shown text with its prefix, and a check of what clicking it did.
    const struct {
        const char* row;
        std::function<void(SidebarFixture&)> check;
    } rows[] = {
        {"# My Setups", [](SidebarFixture& f) { EXPECT_FALSE(f.model().namePrompt()); }},
        {"> Add Tap…",
         [](SidebarFixture& f) {
             ASSERT_TRUE(f.model().namePrompt());
             EXPECT_EQ(f.model().namePrompt()->kind(), AppModel::NamePrompt::Kind::addTap);
         }},
        {"> New Kit…",
         [](SidebarFixture& f) {
             ASSERT_TRUE(f.model().namePrompt());
             ASSERT_EQ(f.model().namePrompt()->kind(), AppModel::NamePrompt::Kind::newKit);
             EXPECT_TRUE(std::get<AppModel::NamePrompt::NewKit>(f.model().namePrompt()->value).items.isEmpty());
         }},
        {"> Save This Mac…",
         [](SidebarFixture& f) {
             // No Homebrew: the model says so.
             EXPECT_EQ(f.model().alertMessage(),
                       QStringLiteral("Tolva needs Homebrew to see what's installed on this Mac."));
         }},
        {"> Import Setup…",
         [](SidebarFixture& f) {
             EXPECT_EQ(f.panel.requests,
                       QList<ScriptedFilePanel::Request>{ScriptedFilePanel::open(QStringLiteral("Import Setup"))});
         }},
    };
    for (const auto& row : rows) {
        SidebarFixture f;
        // Starts on Updates, so a move anywhere else would be noticed.
        f.sidebar->setDestination(Destination::updates());
        QSignalSpy chosen(f.sidebar.get(), &Sidebar::destinationChanged);
        // mid(2) strips the '# ' or '> ' prefix, since rowTitled matches bare titles.
        const QString text = QString::fromUtf8(row.row).mid(2);
        f.click(f.rowTitled(text));
        settle();
        row.check(f);
        // No signal, the same row chosen and the same destination: these rows don't take the
        // choice.
        EXPECT_EQ(chosen.count(), 0) << row.row;
        EXPECT_EQ(f.selectedDestination(), Destination::updates()) << row.row;
        EXPECT_EQ(f.sidebar->destination(), Destination::updates()) << row.row;
    }
}

// An imported setup is added, revealed and its row chosen: its group opens.
TEST(Sidebar, ImportSetupRevealsTheImportedSetup)
{
    SidebarFixture f;
    f.followReveals();
    const QString path
        = f.home.modelHome.home.writeFile(QStringLiteral("laptop.tolva.json"), SetupFile::write(setupNamed("Laptop")));
    f.panel.answers = {path};
    // Runs the command directly instead of clicking its row.
    f.sidebar->runCommand(Command::importSetup);
    settle();

    ASSERT_EQ(f.model().setups().size(), 1);
    const QUuid id = f.model().setups().first().id;
    // The reveal, passed on by followReveals, chooses the new setup's packages row and opens its
    // group, which the sidebar records in expanded().
    EXPECT_EQ(f.selectedDestination(), Destination::setup(id, SetupSection::packages));
    EXPECT_TRUE(f.sidebar->expanded().contains(id));
    EXPECT_TRUE(f.view().isExpanded(f.indexOf(Destination::setup(id, SetupSection::packages))));
}

// The window's destination selects its row without being reported back;
// a section of a closed setup opens the setup's group.
TEST(Sidebar, TheWindowsDestinationSelectsItsRow)
{
    SidebarFixture f;
    const SavedSetup work = setupNamed(QStringLiteral("Work"));
    const SavedSetup home = setupNamed(QStringLiteral("Home"));
    f.model().setSetups({work, home});
    f.followReveals();
    // Watches for reports; setting the destination must not emit any, checked at the end.
    QSignalSpy chosen(f.sidebar.get(), &Sidebar::destinationChanged);

    f.sidebar->setDestination(Destination::installed());
    EXPECT_EQ(f.selectedDestination(), Destination::installed());

    // The setup screen's link to Dotfiles, through the model.
    const QModelIndex group = f.indexOf(Destination::setup(home.id, SetupSection::packages));
    EXPECT_FALSE(f.view().isExpanded(group));
    // Revealing a section of the closed Home group opens that group and records it; Work stays
    // closed.
    f.model().setReveal(Destination::setup(home.id, SetupSection::dotfiles));
    EXPECT_TRUE(f.view().isExpanded(group));
    EXPECT_EQ(f.sidebar->expanded(), QSet<QUuid>{home.id});
    EXPECT_EQ(f.selectedDestination(), Destination::setup(home.id, SetupSection::dotfiles));
    EXPECT_FALSE(f.view().isExpanded(f.indexOf(Destination::setup(work.id, SetupSection::packages))));

    // A place no row carries clears the choice but stays the destination.
    f.sidebar->setDestination(Destination::tap(QStringLiteral("gone/tap")));
    EXPECT_FALSE(f.selectedDestination());
    EXPECT_EQ(f.sidebar->destination(), Destination::tap(QStringLiteral("gone/tap")));
    EXPECT_EQ(chosen.count(), 0);
}

// Choosing a setup's own row shows Apps & Tools; closing a group whose
// section is chosen leaves the choice alone.
TEST(Sidebar, ClosingAGroupKeepsItsChosenSection)
{
    SidebarFixture f;
    const SavedSetup work = setupNamed(QStringLiteral("Work"));
    f.model().setSetups({work});
    QSignalSpy chosen(f.sidebar.get(), &Sidebar::destinationChanged);
    const QModelIndex group = f.indexOf(Destination::setup(work.id, SetupSection::packages));

    // Clicking a setup's own row chooses its packages section and opens the group.
    f.click(group);
    EXPECT_EQ(f.sidebar->destination(), Destination::setup(work.id, SetupSection::packages));
    EXPECT_TRUE(f.view().isExpanded(group));
    f.click(f.indexOf(Destination::setup(work.id, SetupSection::dotfiles)));
    // Two clicks, two signals.
    EXPECT_EQ(chosen.count(), 2);

    // Collapsing drops the setup from expanded() but emits nothing and keeps the dotfiles
    // destination, though its row is now hidden.
    f.view().collapse(group);
    settle();
    EXPECT_FALSE(f.sidebar->expanded().contains(work.id));
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(f.sidebar->destination(), Destination::setup(work.id, SetupSection::dotfiles));
}

// Rows that come and go rebuild the list: open groups stay open, closed
// ones closed, and the chosen row chosen, without a report.
TEST(Sidebar, ARebuildKeepsOpenGroupsAndTheChoice)
{
    SidebarFixture f;
    TestModel& model = f.model();
    const SavedSetup work = setupNamed(QStringLiteral("Work"));
    const SavedSetup home = setupNamed(QStringLiteral("Home"));
    const SavedSetup spare = setupNamed(QStringLiteral("Spare")); // open, but holds no choice
    model.setSetups({work, home, spare});
    // Work is open with Services chosen, Home was opened then closed, and Spare is open.
    f.click(f.indexOf(Destination::setup(work.id, SetupSection::packages)));
    f.click(f.indexOf(Destination::setup(work.id, SetupSection::services)));
    f.view().expand(f.indexOf(Destination::setup(home.id, SetupSection::packages)));
    f.view().collapse(f.indexOf(Destination::setup(home.id, SetupSection::packages)));
    f.view().expand(f.indexOf(Destination::setup(spare.id, SetupSection::packages)));
    QSignalSpy chosen(f.sidebar.get(), &Sidebar::destinationChanged);
    QSignalSpy resets(f.sidebar->rows(), &QAbstractItemModel::modelReset);

    // Each change goes through the model; open groups and the choice must survive every rebuild.
    const std::function<void()> changes[] = {
        [&] { model.createSetup(QStringLiteral("New"), {}); },
        [&] { model.setTaps({tapNamed(QStringLiteral("owner/tools"))}); },
        [&] { model.createKit(QStringLiteral("Mine"), {}); },
        [&] { model.renameSetup(work.id, QStringLiteral("Work Renamed")); },
    };
    for (const auto& change : changes)
        change();

    EXPECT_EQ(resets.count(), 3); // the rename is made in place
    EXPECT_EQ(chosen.count(), 0);
    // The choice, Work's and Spare's open groups and Home's closed one all stay as they were.
    EXPECT_EQ(f.selectedDestination(), Destination::setup(work.id, SetupSection::services));
    EXPECT_TRUE(f.view().isExpanded(f.indexOf(Destination::setup(work.id, SetupSection::packages))));
    EXPECT_FALSE(f.view().isExpanded(f.indexOf(Destination::setup(home.id, SetupSection::packages))));
    EXPECT_TRUE(f.view().isExpanded(f.indexOf(Destination::setup(spare.id, SetupSection::packages))));
    // The renamed title shows on the same row.
    EXPECT_EQ(f.sidebar->rows()->rowAt(f.indexOf(Destination::setup(work.id, SetupSection::packages))).title,
              QStringLiteral("Work Renamed"));
}

TEST(Sidebar, ContextMenusByRow)
{
    SidebarFixture f;
    const SavedSetup work = f.fillLibrary();

    // A setup, a tap and a custom kit have menus, a built-in kit offers only duplication, and
    // places, sections, headers and commands have none.
    const struct {
        QModelIndex index;
        std::optional<QStringList> entries; // none: no menu
    } rows[] = {
        {f.indexOf(Destination::setup(work.id, SetupSection::packages)),
         QStringList{"Rename…", "Export Setup…", "Export Brewfile…", "-", "Delete Setup"}},
        {f.indexOf(Destination::tap(QStringLiteral("owner/tools"))), QStringList{"Refresh", "-", "Remove Tap"}},
        {f.indexOf(Destination::kit(studioKit)), QStringList{"Rename…", "Change Icon…", "-", "Delete Kit"}},
        {f.indexOf(Destination::kit(QStringLiteral("design"))), QStringList{"Duplicate as My Kit"}},
        {f.indexOf(Destination::browse()), std::nullopt},
        {f.indexOf(Destination::selection()), std::nullopt},
        {f.indexOf(Destination::setup(work.id, SetupSection::dotfiles)), std::nullopt},
        {f.rowTitled(QStringLiteral("Taps")), std::nullopt},
        {f.sidebar->rows()->indexOf(Command::newKit), std::nullopt},
    };
    for (const auto& row : rows) {
        // The row's display text labels any failure.
        const QString title = row.index.data().toString();
        const std::unique_ptr<QMenu> menu = f.menuOf(row.index);
        // Stops here if a menu's presence is wrong, since the checks below need it.
        ASSERT_EQ(menu != nullptr, row.entries.has_value()) << title.toStdString();
        if (!menu)
            continue;
        EXPECT_EQ(menuEntries(*menu), *row.entries) << title.toStdString();
        // Entries that delete or remove stand apart from the rest.
        for (const QAction* action : menu->actions()) {
            // An action is destructive exactly when its text starts with Delete or Remove, and
            // exactly those actions carry an icon.
            const bool removes = action->text().startsWith(QStringLiteral("Delete"))
                || action->text().startsWith(QStringLiteral("Remove"));
            EXPECT_EQ(action->property("destructive").toBool(), removes) << action->text().toStdString();
            EXPECT_EQ(!action->icon().isNull(), removes) << action->text().toStdString();
        }
    }
}

TEST(Sidebar, SetupMenuRenamesExportsAndDeletes)
{
    SidebarFixture f;
    TestModel& model = f.model();
    SavedSetup work = setupNamed(QStringLiteral("Work Laptop"), {formula(QStringLiteral("wget")),
                                                                 cask(QStringLiteral("firefox"))});
    model.setSetups({work});
    const QModelIndex row = f.indexOf(Destination::setup(work.id, SetupSection::packages));

    // Rename opens the model's name prompt, of the rename kind, for this setup.
    findAction(*f.menuOf(row), QStringLiteral("Rename…"))->trigger();
    ASSERT_TRUE(model.namePrompt());
    ASSERT_EQ(model.namePrompt()->kind(), AppModel::NamePrompt::Kind::rename);
    EXPECT_EQ(std::get<AppModel::NamePrompt::Rename>(model.namePrompt()->value).setup, work);

    const QString setupFile = f.home.modelHome.home.path(QStringLiteral("work-laptop.tolva.json"));
    const QString brewfile = f.home.modelHome.home.path(QStringLiteral("Brewfile"));
    // Three answers for three panels: the setup file's path, the Brewfile's path, then none, which
    // cancels.
    f.panel.answers = {setupFile, brewfile, std::nullopt};
    findAction(*f.menuOf(row), QStringLiteral("Export Setup…"))->trigger();
    settle();
    findAction(*f.menuOf(row), QStringLiteral("Export Brewfile…"))->trigger();
    settle();
    // Cancelled.
    findAction(*f.menuOf(row), QStringLiteral("Export Brewfile…"))->trigger();
    settle();
    // The default file name comes from the setup's name: "Work Laptop" gives
    // work-laptop.tolva.json.
    EXPECT_EQ(f.panel.requests,
              (QList<ScriptedFilePanel::Request>{
                  ScriptedFilePanel::save(QStringLiteral("Export Setup"), QStringLiteral("work-laptop.tolva.json")),
                  ScriptedFilePanel::save(QStringLiteral("Export Brewfile"), QStringLiteral("Brewfile")),
                  ScriptedFilePanel::save(QStringLiteral("Export Brewfile"), QStringLiteral("Brewfile"))}));
    // The exported file matches the setup written directly, ignoring surrounding whitespace.
    EXPECT_EQ(readFile(setupFile).trimmed(), SetupFile::write(work).trimmed());
    // The cancelled export leaves the first Brewfile as written.
    EXPECT_EQ(QString::fromUtf8(readFile(brewfile)), Brewfile::exportText(work.items));
    EXPECT_FALSE(model.alertMessage());
}

// Deleting the setup on show (or removing the tap on show) asks nothing and
// leaves the window's destination where it was.
TEST(Sidebar, DeletingWhatIsShownKeepsTheDestination)
{
    SidebarFixture f;
    TestModel& model = f.model();
    const SavedSetup work = setupNamed(QStringLiteral("Work"));
    model.setSetups({work, setupNamed(QStringLiteral("Home"))});
    model.setTaps({tapNamed(QStringLiteral("owner/tools"))});
    QSignalSpy chosen(f.sidebar.get(), &Sidebar::destinationChanged);

    // Each row shows a place, takes its row's removing entry and checks that the thing is gone
    // from the model.
    const struct {
        Destination shown;
        const char* entry;
        std::function<bool()> gone;
    } rows[] = {
        {Destination::setup(work.id, SetupSection::packages), "Delete Setup",
         [&] { return model.setups().size() == 1; }},
        {Destination::tap(QStringLiteral("owner/tools")), "Remove Tap", [&] { return model.taps().isEmpty(); }},
    };
    for (const auto& row : rows) {
        // The destination stays on what was removed; nothing is chosen and its row is gone.
        f.sidebar->setDestination(row.shown);
        findAction(*f.menuOf(f.indexOf(row.shown)), QString::fromUtf8(row.entry))->trigger();
        EXPECT_TRUE(row.gone()) << row.entry;
        EXPECT_EQ(f.sidebar->destination(), row.shown) << row.entry;
        EXPECT_FALSE(f.selectedDestination()) << row.entry;
        EXPECT_FALSE(f.indexOf(row.shown).isValid()) << row.entry;
    }
    // No report and no alert across both removals.
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_FALSE(model.alertMessage());
}

TEST(Sidebar, RefreshListsTheTapAgain)
{
    SidebarFixture f;
    TestModel& model = f.model();
    model.setTaps({tapNamed(QStringLiteral("acme/apps")), tapNamed(QStringLiteral("owner/tools"))});
    QJsonArray folder;
    // The server lists two .rb files in the tap's Formula folder; owner/tools is read from the
    // owner/homebrew-tools repository.
    for (const char* name : {"alpha", "beta"})
        folder.append(QJsonObject{{QStringLiteral("name"), QString::fromUtf8(name) + QStringLiteral(".rb")},
                                  {QStringLiteral("type"), QStringLiteral("file")}});
    const QString formulae = QStringLiteral("/repos/owner/homebrew-tools/contents/Formula");
    f.home.server.get(formulae, {200, json::writeCompact(folder)});

    findAction(*f.menuOf(f.indexOf(Destination::tap(QStringLiteral("owner/tools")))), QStringLiteral("Refresh"))
        ->trigger();
    // Waits until the second tap, owner/tools, lists two formulae.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.taps()[1].formulae.size() == 2; }));
    // Names lose the .rb suffix, and the first tap is untouched.
    EXPECT_EQ(model.taps()[1], (TapListing{QStringLiteral("owner/tools"), {"alpha", "beta"}, {}}));
    EXPECT_EQ(model.taps()[0], tapNamed(QStringLiteral("acme/apps")));
    // Exactly one request for the folder.
    EXPECT_EQ(f.home.server.requestCount(formulae), 1);
    EXPECT_FALSE(model.alertMessage());
}

// The copy goes first among the user's kits and, revealed, is chosen.
TEST(Sidebar, DuplicateAsMyKitAddsTheFirstRowAndChoosesIt)
{
    SidebarFixture f;
    TestModel& model = f.model();
    model.setCustomKits({kitNamed(studioKit, QStringLiteral("Studio"))});
    f.followReveals();
    QSignalSpy chosen(f.sidebar.get(), &Sidebar::destinationChanged);

    findAction(*f.menuOf(f.indexOf(Destination::kit(QStringLiteral("design")))), QStringLiteral("Duplicate as My Kit"))
        ->trigger();

    // The copy takes the built-in kit's title with " Copy" and its symbol, and goes before Studio.
    ASSERT_EQ(model.customKits().size(), 2);
    const Kit copy = model.customKits().first();
    EXPECT_EQ(copy.title, QStringLiteral("Design Copy"));
    EXPECT_EQ(copy.symbol, QStringLiteral("paintbrush"));
    const QStringList shown = f.shownRows();
    const qsizetype myKits = shown.indexOf(QStringLiteral("# My Kits"));
    EXPECT_EQ(shown.mid(myKits, 4), (QStringList{"# My Kits", "Design Copy", "Studio", "> New Kit…"}));
    // The copy's row is chosen through the reveal, with no report from the sidebar.
    EXPECT_EQ(f.selectedDestination(), Destination::kit(copy.slug));
    EXPECT_EQ(chosen.count(), 0); // the window chose it
}

// In the main window: a row chosen is the place shown, and the place the
// window goes to by other ways is the row chosen.
TEST(SidebarInWindow, RowsAndTheWindowsPlaceFollowEachOther)
{
    RootViewFixture test;
    const SavedSetup work = setupNamed(QStringLiteral("Work"));
    const SavedSetup home = setupNamed(QStringLiteral("Home"));
    test.model.setSetups({work, home});
    test.model.setTaps({tapNamed(QStringLiteral("owner/tools"))});
    // createKit returns the new kit's slug, used below as a destination.
    const QString studio = test.model.createKit(QStringLiteral("Studio"), {});
    // Any pending reveal is cleared before the window is built, so it starts on Browse.
    test.model.setReveal(std::nullopt);
    RootView& root = test.build();
    Sidebar* sidebar = root.sidebar();
    ASSERT_TRUE(sidebar);
    // The sidebar sits in the window's sidebar column and holds its footer.
    EXPECT_TRUE(root.sidebarColumn()->isAncestorOf(sidebar));
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_TRUE(sidebar->isAncestorOf(sidebar->footer()));
    EXPECT_EQ(chosenRow(*sidebar), Destination::browse());

    // Each place with the window's expected title and subtitle; only sections other than packages
    // give a subtitle.
    const struct {
        Destination place;
        const char* title;
        const char* subtitle;
    } rows[] = {
        {Destination::history(), "History", ""},
        {Destination::updates(), "Updates", ""},
        {Destination::installed(), "Installed", ""},
        {Destination::selection(), "Selected", ""},
        {Destination::setup(work.id, SetupSection::packages), "Work", ""},
        {Destination::setup(work.id, SetupSection::services), "Work", "Services"},
        {Destination::setup(work.id, SetupSection::preferences), "Work", "Preferences"},
        {Destination::tap(QStringLiteral("owner/tools")), "owner/tools", ""},
        {Destination::kit(studio), "Studio", ""},
        {Destination::browse(), "Browse", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        // The free click helper, since there is no fixture here.
        click(*sidebar, sidebar->rows()->indexOf(row.place));
        EXPECT_EQ(root.destination(), row.place);
        EXPECT_EQ(root.title(), QString::fromUtf8(row.title));
        EXPECT_EQ(root.subtitle(), QString::fromUtf8(row.subtitle));
        EXPECT_EQ(chosenRow(*sidebar), row.place);
    }

    // The window's own moves: set directly, by typing a search on a place
    // without a list, and by a request that opens a closed setup's group.
    root.setDestination(Destination::history());
    EXPECT_EQ(chosenRow(*sidebar), Destination::history());
    // Typing a search on History, which has no list, moves the window to Browse, and the sidebar
    // follows.
    test.type(QStringLiteral("wget"));
    EXPECT_EQ(root.destination(), Destination::browse());
    EXPECT_EQ(chosenRow(*sidebar), Destination::browse());
    const QModelIndex homeGroup = sidebar->rows()->indexOf(Destination::setup(home.id, SetupSection::packages));
    EXPECT_FALSE(sidebar->view()->isExpanded(homeGroup));
    // Through the model's reveal the window moves and the sidebar opens Home's group.
    test.model.setReveal(Destination::setup(home.id, SetupSection::dotfiles));
    EXPECT_EQ(root.destination(), Destination::setup(home.id, SetupSection::dotfiles));
    EXPECT_TRUE(sidebar->view()->isExpanded(homeGroup));
    EXPECT_EQ(chosenRow(*sidebar), Destination::setup(home.id, SetupSection::dotfiles));
    EXPECT_EQ(root.subtitle(), QStringLiteral("Dotfiles"));

    // The footer under the list, as wide as the column.
    test.model.setTapsLoadError(QStringLiteral("taps.json is damaged"));
    settle();
    EXPECT_TRUE(sidebar->footer()->isVisible());
    EXPECT_EQ(sidebar->footer()->width(), root.sidebarColumn()->width());
    // QRect::bottom() is the last row of pixels, so the footer starts one below it.
    EXPECT_EQ(sidebar->footer()->geometry().top(), sidebar->view()->geometry().bottom() + 1);
    saveScreenshot(root, QStringLiteral("sidebar-in-window"));
}

// Deleting the setup or removing the tap on show from its row's menu keeps
// the place, which shows why it is empty.
TEST(SidebarInWindow, DeletingWhatIsShownShowsItsPlaceholder)
{
    RootViewFixture test;
    const SavedSetup work = setupNamed(QStringLiteral("Work"));
    test.model.setSetups({work});
    test.model.setTaps({tapNamed(QStringLiteral("owner/tools"))});
    RootView& root = test.build();
    Sidebar& sidebar = *root.sidebar();

    const struct {
        Destination shown;
        const char* entry;
        const char* placeholder;
    } rows[] = {
        {Destination::setup(work.id, SetupSection::packages), "Delete Setup", "This setup was deleted"},
        {Destination::tap(QStringLiteral("owner/tools")), "Remove Tap", "This tap was removed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        click(sidebar, sidebar.rows()->indexOf(row.shown));
        ASSERT_EQ(root.destination(), row.shown);
        // The menu is taken while the row still exists.
        const std::unique_ptr<QMenu> menu(sidebar.contextMenu(sidebar.rows()->indexOf(row.shown)));
        ASSERT_TRUE(menu);
        findAction(*menu, QString::fromUtf8(row.entry))->trigger();
        EXPECT_EQ(root.destination(), row.shown);
        EXPECT_FALSE(chosenRow(sidebar));
        // The screen becomes a placeholder whose body is an empty-state view titled for what was
        // removed.
        auto* placeholder = qobject_cast<PlaceholderScreen*>(root.screen());
        ASSERT_TRUE(placeholder && placeholder->body());
        auto* empty = qobject_cast<EmptyStateView*>(placeholder->body());
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->title(), QString::fromUtf8(row.placeholder));
    }
    settle();
    // Nothing is left on the presenter, so no removal asked a question.
    EXPECT_EQ(root.presenter().top(), nullptr) << "nothing asked";
}

// "Import Setup…" in the window: the file its panel names becomes a setup,
// shown on its Apps & Tools section with its group open.
TEST(SidebarInWindow, AnImportedSetupIsShown)
{
    RootViewFixture test;
    RootView& root = test.build();
    Sidebar& sidebar = *root.sidebar();
    // The panel's one answer is a written setup file.
    test.panel.answers = {test.home.modelHome.home.writeFile(QStringLiteral("studio.tolva.json"),
                                                           SetupFile::write(setupNamed(QStringLiteral("Studio"))))};

    // Clicking the command row starts the import; the setup appears asynchronously.
    click(sidebar, sidebar.rows()->indexOf(Command::importSetup));
    ASSERT_TRUE(QTest::qWaitFor([&] { return test.model.setups().size() == 1; }));
    settle();

    const QUuid id = test.model.setups().first().id;
    EXPECT_EQ(test.panel.requests,
              QList<ScriptedFilePanel::Request>{ScriptedFilePanel::open(QStringLiteral("Import Setup"))});
    // The window shows the new setup's packages section under its name, with its row chosen and
    // its group open.
    EXPECT_EQ(root.destination(), Destination::setup(id, SetupSection::packages));
    EXPECT_EQ(root.title(), QStringLiteral("Studio"));
    EXPECT_EQ(chosenRow(sidebar), Destination::setup(id, SetupSection::packages));
    EXPECT_TRUE(sidebar.view()->isExpanded(sidebar.rows()->indexOf(Destination::setup(id, SetupSection::packages))));
}

} // namespace
