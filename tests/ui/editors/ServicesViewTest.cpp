/*
 * Exercises ServicesView, the editor of a setup's service policies, against a test home with its
 * own model and files. Its rows merge the setup's entries with the services this Mac reports. The
 * add menu offers formulae of the setup that have no row, each row has a state picker, and a
 * button takes over this Mac's services. Each edit must reach the setups file: storedServices
 * decodes setups.json again so checks cover what is persisted, not just the view's memory. Later
 * tests cover large lists, reading the Mac on show, and keyboard use, including that keys after a
 * closed picker never store a choice.
 */
#include "../Screenshots.h"
#include "../WindowTestHome.h"

#include "TestItems.h"
#include "WaitUntil.h"

#include "model/Json.h"
#include "ui/common/MenuButton.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/editors/ListBar.h"
#include "ui/editors/ServicesView.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Services = std::optional<QList<ServicePolicy>>;

// Parses the formula text into a Ref, so a tapped name such as "owner/tools/mysql" keeps its tap
// while the row shows only "mysql".
ServicePolicy policy(const QString& formula, ServiceState state)
{
    return ServicePolicy{Ref::parse(formula), state};
}

QString stateText(std::optional<ServiceState> state)
{
    // A missing choice is the row's "Don't Change" state, the first entry of every picker.
    return state ? displayName(*state) : QStringLiteral("Don't Change");
}

// Each row as "name | status line | choice".
QStringList rowTexts(const ServicesView& view)
{
    QStringList texts;
    for (const ServicesView::Row& row : view.rows())
        texts.append(row.name + QStringLiteral(" | ") + row.status + QStringLiteral(" | ") + stateText(row.choice));
    return texts;
}

QStringList policyTexts(const Services& services)
{
    // A missing list prints "(no list)" so it stays distinct from an empty list, which prints as
    // no strings at all.
    if (!services)
        return {QStringLiteral("(no list)")};
    QStringList texts;
    for (const ServicePolicy& entry : *services)
        texts.append(entry.formula.text() + QStringLiteral(" ") + toString(entry.state));
    return texts;
}

// The setup's services as the setups file holds them.
Services storedServices(const QUuid& id)
{
    // Decodes the whole file on each call, so every check sees what the last edit actually wrote.
    const QByteArray bytes = readFile(AppModel::defaultLocalDataDirectory() + QStringLiteral("/setups.json"));
    for (const SavedSetup& setup : SavedSetup::decodeList(json::parse(bytes))) {
        if (setup.id == id)
            return setup.services;
    }
    // The failure is non-fatal; returning nullopt makes the caller's comparison print "(no list)"
    // as well.
    ADD_FAILURE() << "the setup is not in the file";
    return std::nullopt;
}

QStringList menuTexts(const MenuButton& button)
{
    QStringList texts;
    // A button without a menu yields no candidates, matching the rows that expect an empty
    // candidate list.
    if (button.menu()) {
        for (const QAction* action : button.menu()->actions())
            texts.append(action->text());
    }
    return texts;
}

void addFromMenu(ServicesView& view, const QString& text)
{
    // The ASSERTs return from this void helper on failure, so a missing menu or entry never
    // triggers anything.
    QMenu* menu = view.addServiceButton()->menu();
    ASSERT_NE(menu, nullptr);
    QAction* action = findAction(*menu, text);
    ASSERT_NE(action, nullptr) << text.toStdString();
    // Triggering the action adds that formula the way a click on the menu entry would.
    action->trigger();
}

// One setup against one Mac: what the editor shows, and what the setups file
// holds after one edit (read back, and shown again from the stored setup).
TEST(ServicesView, RowsChoicesAndEditsFollowTheStoredSetup)
{
    // The add button's tooltip when there are no candidates; the next string is expected whenever
    // there is at least one.
    const QString none = QStringLiteral("Add command-line tools to this setup first");
    const QString some = QStringLiteral("A tool in this setup that runs a background service");
    SavedSetup onlyRemoved = setupNamed(QStringLiteral("Removed"), {formula(QStringLiteral("redis"))});
    // Ruling redis as removed leaves the setup's only formula out of the candidates, so the last
    // table row expects an empty menu.
    onlyRemoved.setRule(PackagePolicy::Rule::remove, formula(QStringLiteral("redis")));

    // Each case gives this Mac's services, the setup and its stored services, what the editor
    // shows before an edit, one edit, and then the stored list and rows that must follow.
    const struct {
        const char* row;
        QMap<QString, ServiceState> mac;
        SavedSetup setup;
        Services services;
        QStringList rows;
        QStringList candidates;
        QString count;
        std::function<void(ServicesView&)> edit;
        QStringList stored; // after the edit
        QStringList rowsAfter;
    } rows[] = {
        {"nothing anywhere", {}, setupNamed(QStringLiteral("Empty"), {}), std::nullopt, {}, {}, "0 services",
         [](ServicesView& v) { v.useThisMacsServices(); }, {"(no list)"}, {}},
        {"an entry this Mac lacks; Don't Change removes it and its row", {}, setupNamed(QStringLiteral("A"), {}),
         QList<ServicePolicy>{policy("redis", ServiceState::atLogin)}, {"redis | Not installed yet | Run at Login"}, {},
         "1 service", [](ServicesView& v) { v.choose(QStringLiteral("redis"), std::nullopt); }, {"(no list)"}, {}},
        {"a service of this Mac; choosing adds it without a tap", {{"redis", ServiceState::stopped}},
         setupNamed(QStringLiteral("B"), {}), std::nullopt, {"redis | Now: Stopped | Don't Change"}, {}, "0 services",
         [](ServicesView& v) { v.choose(QStringLiteral("redis"), ServiceState::running); }, {"redis running"},
         {"redis | Now: Stopped | Run Now Only"}},
        {"Don't Change on this Mac's service keeps the row", {{"redis", ServiceState::atLogin}},
         setupNamed(QStringLiteral("B2"), {}), QList<ServicePolicy>{policy("redis", ServiceState::stopped)},
         {"redis | Now: Run at Login | Stopped"}, {}, "1 service",
         [](ServicesView& v) { v.choose(QStringLiteral("redis"), std::nullopt); }, {"(no list)"},
         {"redis | Now: Run at Login | Don't Change"}},
        {"a tapped entry shows its name and keeps its tap", {}, setupNamed(QStringLiteral("C"), {}),
         QList<ServicePolicy>{policy("owner/tools/mysql", ServiceState::stopped), policy("redis", ServiceState::running)},
         {"mysql | Not installed yet | Stopped", "redis | Not installed yet | Run Now Only"}, {}, "2 services",
         [](ServicesView& v) { v.choose(QStringLiteral("mysql"), ServiceState::atLogin); },
         {"redis running", "owner/tools/mysql atLogin"},
         {"mysql | Not installed yet | Run at Login", "redis | Not installed yet | Run Now Only"}},
        {"two taps of one name: the first shows and changes", {}, setupNamed(QStringLiteral("D"), {}),
         QList<ServicePolicy>{policy("a/b/redis", ServiceState::stopped), policy("redis", ServiceState::running)},
         {"redis | Not installed yet | Stopped"}, {}, "2 services",
         [](ServicesView& v) { v.choose(QStringLiteral("redis"), ServiceState::atLogin); },
         {"redis running", "a/b/redis atLogin"}, {"redis | Not installed yet | Run Now Only"}},
        {"rows in code-point order; candidates are formulae without a row",
         {{"postgresql@16", ServiceState::running}, {"redis", ServiceState::stopped}},
         setupNamed(QStringLiteral("E"), {formula(QStringLiteral("redis")), cask(QStringLiteral("firefox")),
                                           formula(QStringLiteral("owner/tools/thing")), formula(QStringLiteral("mysql"))}),
         QList<ServicePolicy>{policy("postgresql", ServiceState::atLogin), policy("mysql", ServiceState::stopped)},
         {"mysql | Not installed yet | Stopped", "postgresql | Not installed yet | Run at Login",
          "postgresql@16 | Now: Run Now Only | Don't Change", "redis | Now: Stopped | Don't Change"},
         {"owner/tools/thing"}, "2 services",
         [](ServicesView& v) { addFromMenu(v, QStringLiteral("owner/tools/thing")); },
         {"postgresql atLogin", "mysql stopped", "owner/tools/thing atLogin"},
         {"mysql | Not installed yet | Stopped", "postgresql | Not installed yet | Run at Login",
          "postgresql@16 | Now: Run Now Only | Don't Change", "redis | Now: Stopped | Don't Change",
          "thing | Not installed yet | Run at Login"}},
        {"this Mac's services replace the list", {{"redis", ServiceState::stopped}, {"postgresql", ServiceState::atLogin}},
         setupNamed(QStringLiteral("F"), {}), QList<ServicePolicy>{policy("mysql", ServiceState::running)},
         {"mysql | Not installed yet | Run Now Only", "postgresql | Now: Run at Login | Don't Change",
          "redis | Now: Stopped | Don't Change"},
         {}, "1 service", [](ServicesView& v) { v.useThisMacsServices(); }, {"postgresql atLogin", "redis stopped"},
         {"postgresql | Now: Run at Login | Run at Login", "redis | Now: Stopped | Stopped"}},
        {"a name that is no package can't be chosen nor taken",
         {{"bad name", ServiceState::running}, {"redis", ServiceState::stopped}}, setupNamed(QStringLiteral("G"), {}),
         QList<ServicePolicy>{policy("mysql", ServiceState::running)},
         {"bad name | Now: Run Now Only | Don't Change", "mysql | Not installed yet | Run Now Only",
          "redis | Now: Stopped | Don't Change"},
         {}, "1 service",
         [](ServicesView& v) {
             // Choosing a row that is no package writes nothing; useThisMacsServices then stores
             // redis but not "bad name", so only "redis stopped" is kept.
             v.choose(QStringLiteral("bad name"), ServiceState::atLogin);
             v.useThisMacsServices();
         },
         {"redis stopped"}, {"bad name | Now: Run Now Only | Don't Change", "redis | Now: Stopped | Stopped"}},
        {"only formulae ruled remove: nothing to add", {}, onlyRemoved, std::nullopt, {}, {}, "0 services",
         [](ServicesView&) {}, {"(no list)"}, {}},
    };
    // Each case builds a fresh WindowTestHome, so the setups file and model state of one case
    // never reach the next.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        WindowTestHome home;
        SavedSetup setup = row.setup;
        // The services are set before addSetup, so the file already holds them when the view is
        // built.
        setup.services = row.services;
        home.m().addSetup(setup);
        DeveloperState mac;
        mac.services = row.mac;
        home.m().setDeveloperState(mac);

        ServicesView view(home.m(), setup);
        EXPECT_EQ(rowTexts(view), row.rows);
        EXPECT_EQ(menuTexts(*view.addServiceButton()), row.candidates);
        // The add button is enabled exactly when the menu has candidates; the Mac button is
        // enabled exactly when this Mac reports any service.
        EXPECT_EQ(view.addServiceButton()->isEnabled(), !row.candidates.isEmpty());
        EXPECT_EQ(view.addServiceButton()->toolTip(), row.candidates.isEmpty() ? none : some);
        EXPECT_EQ(view.useThisMacButton()->isEnabled(), !row.mac.isEmpty());
        // The count is of the setup's entries, not of rows: the code-point case shows four rows
        // yet "2 services", because two rows come only from this Mac.
        EXPECT_EQ(view.listBar()->countLabel()->text(), row.count);
        EXPECT_EQ(view.emptyLabel()->isHidden(), !row.rows.isEmpty());
        EXPECT_EQ(view.list()->model()->rowCount(), row.rows.size());

        // After the edit the file, the view's own setup and its rows must agree, and no alert may
        // be raised.
        row.edit(view);
        EXPECT_EQ(policyTexts(storedServices(setup.id)), row.stored);
        EXPECT_EQ(policyTexts(view.setup().services), row.stored) << "the view reads the stored setup";
        EXPECT_EQ(rowTexts(view), row.rowsAfter);
        EXPECT_EQ(home.m().alertMessage(), std::nullopt);
    }
}

// The row's picker offers "Don't Change", a separator and the three states,
// starts at the row's choice, and choosing writes at once.
TEST(ServicesView, ThePickerOfARow)
{
    WindowTestHome home;
    SavedSetup setup = setupNamed(QStringLiteral("Work"), {});
    setup.services = QList<ServicePolicy>{policy("redis", ServiceState::running)};
    home.m().addSetup(setup);
    ServicesView view(home.m(), setup);
    view.resize(640, 400);

    // openPicker returns the combo box of the named row, or nullptr when no row has that name, as
    // the last check shows.
    QComboBox* picker = view.openPicker(QStringLiteral("redis"));
    ASSERT_NE(picker, nullptr);
    QStringList items;
    for (int index = 0; index < picker->count(); ++index)
        items.append(picker->itemText(index));
    // Index 1 is the separator, with empty text, so the three states sit at indexes 2 to 4.
    EXPECT_EQ(items, (QStringList{"Don't Change", "", "Run at Login", "Run Now Only", "Stopped"}));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Run Now Only"));
    // Emitting activated stands for a user's pick; index 4 is "Stopped", which must be written at
    // once.
    emit picker->activated(4);
    EXPECT_EQ(policyTexts(storedServices(setup.id)), QStringList{"redis stopped"});
    EXPECT_EQ(rowTexts(view), QStringList{"redis | Not installed yet | Stopped"});
    EXPECT_EQ(view.openPicker(QStringLiteral("nobody")), nullptr);
}

// Edits of a setup deleted meanwhile change nothing; while the setups
// failed to load nothing is written.
TEST(ServicesView, EditsOfAGoneOrUnreadableSetupWriteNothing)
{
    WindowTestHome home;
    SavedSetup setup = setupNamed(QStringLiteral("Work"), {});
    home.m().addSetup(setup);
    ServicesView view(home.m(), setup);
    const QString file = AppModel::defaultLocalDataDirectory() + QStringLiteral("/setups.json");

    // With a load error set, a choice updates the view's copy of the setup but must leave the file
    // byte for byte unchanged.
    home.m().setSetupsLoadError(QStringLiteral("Couldn't read it"));
    const QByteArray before = readFile(file);
    view.choose(QStringLiteral("redis"), ServiceState::atLogin);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(policyTexts(view.setup().services), QStringList{"redis atLogin"}) << "kept in memory";

    home.m().setSetupsLoadError(std::nullopt);
    // After the setup is deleted, a choice must not recreate it in the file or the model, nor
    // raise an alert.
    home.m().deleteSetup(setup.id);
    const QByteArray afterDelete = readFile(file);
    view.choose(QStringLiteral("mysql"), ServiceState::stopped);
    EXPECT_EQ(readFile(file), afterDelete);
    EXPECT_TRUE(home.m().setups().isEmpty());
    EXPECT_EQ(home.m().alertMessage(), std::nullopt);
}

// Shown, the editor reads this Mac again: its services appear as rows.
TEST(ServicesView, ReadsThisMacWhenShown)
{
    WindowTestHome home;
    // The fake brew answers the services query with two services; running and registered shows as
    // "Run at Login", neither shows as "Stopped".
    home.tools.add(QStringLiteral("brew"))
        .prints(QStringLiteral("services info --all --json"),
                R"([{"name":"redis","running":false,"registered":false},
                    {"name":"postgresql","running":true,"registered":true}])");
    home.tools.write();
    home.useHomebrew(true);
    SavedSetup setup = setupNamed(QStringLiteral("Work"), {formula(QStringLiteral("mysql"))});
    home.m().addSetup(setup);

    ServicesView view(home.m(), setup);
    view.resize(720, 480);
    // Before the view is shown this Mac has not been read, so the screenshot shows no rows.
    saveScreenshot(view, QStringLiteral("services-empty"));
    EXPECT_TRUE(view.rows().isEmpty());
    view.show();
    // Showing starts the read; the test waits for both rows and then for the read to finish before
    // comparing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.rows().size() == 2; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.m().isReadingDeveloperState(); }));
    EXPECT_EQ(rowTexts(view), (QStringList{"postgresql | Now: Run at Login | Don't Change",
                                           "redis | Now: Stopped | Don't Change"}));
    view.choose(QStringLiteral("redis"), ServiceState::atLogin);
    saveScreenshot(view, QStringLiteral("services-rows"));
    // Once the read is done, the list bar's reading indicator is hidden.
    EXPECT_FALSE(view.listBar()->readingIndicator()->isVisible());
}

// Thousands of services are rows of one list, not widgets.
TEST(ServicesView, ManyServicesAreOneList)
{
    WindowTestHome home;
    SavedSetup setup = setupNamed(QStringLiteral("Big"), {});
    QList<ServicePolicy> many;
    // Zero-padding to four digits makes code-point order match numeric order, so "service-4999" is
    // the last row.
    for (int index = 0; index < 5000; ++index)
        many.append(policy(QStringLiteral("service-%1").arg(index, 4, 10, QLatin1Char('0')), ServiceState::stopped));
    setup.services = many;
    home.m().addSetup(setup);
    ServicesView view(home.m(), setup);
    view.resize(640, 480);
    EXPECT_EQ(view.list()->model()->rowCount(), 5000);
    EXPECT_EQ(view.listBar()->countLabel()->text(), QStringLiteral("5000 services"));
    // At most one combo box exists among 5000 rows, so pickers are not built as per-row widgets.
    EXPECT_LT(view.findChildren<QComboBox*>().size(), 2);
    saveScreenshot(view, QStringLiteral("services-many"));
    // Of the 480-pixel view, the list must get more than half, not a fixed small height.
    EXPECT_GT(view.list()->height(), 240) << "the list takes the room there is";
    view.list()->scrollToBottom();
    // Choosing on the last row after scrolling updates that row in place, without adding or
    // dropping rows.
    view.choose(QStringLiteral("service-4999"), ServiceState::running);
    EXPECT_EQ(view.rows().size(), 5000);
    EXPECT_EQ(view.rows().last().choice, ServiceState::running);
}

} // namespace

namespace {

// A setup of `count` formulae, "tool-0000" on, and its editor shown.
struct ManyToolsFixture {
    // None of the formulae has a row, so all `count` of them become add-menu candidates; the
    // constructor waits until the read started by showing has finished.
    explicit ManyToolsFixture(int count)
    {
        QList<Item> tools;
        for (int index = 0; index < count; ++index)
            tools.append(formula(QStringLiteral("tool-%1").arg(index, 4, 10, QLatin1Char('0'))));
        setup = setupNamed(QStringLiteral("Tools"), tools);
        home.m().addSetup(setup);
        view = std::make_unique<ServicesView>(home.m(), setup);
        view->resize(640, 480);
        view->show();
        EXPECT_TRUE(waitUntil([this] { return !home.m().isReadingDeveloperState(); })) << "this Mac read";
    }

    WindowTestHome home;
    SavedSetup setup;
    std::unique_ptr<ServicesView> view;
};

} // namespace

// Thousands of candidates stay one column within the screen that scrolls to
// each of them.
TEST(ServicesView, EveryCandidateOfALongAddMenuIsReachable)
{
    // 3000 candidates must all appear in the add menu.
    ManyToolsFixture f(3000);
    MenuButton* button = f.view->addServiceButton();
    QMenu* menu = button->menu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3000);

    // The menu opens below the button, then must fit the screen's available area.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    const QRect available = button->screen()->availableGeometry();
    ASSERT_TRUE(waitUntil([menu] { return menu->isVisible(); }));
    EXPECT_TRUE(available.contains(menu->geometry())) << "within the screen";
    // Every action must share the first action's left edge, so the menu never splits into columns.
    const int column = menu->actionGeometry(actions.first()).left();
    const auto outside = std::count_if(actions.cbegin(), actions.cend(), [menu, column](QAction* action) {
        return menu->actionGeometry(action).left() != column;
    });
    EXPECT_EQ(outside, 0) << "one column";
    saveScreenshot(*menu, QStringLiteral("services-add-menu-long"));

    // This Mac read again with the same candidates: the open menu stays.
    const QPointer<QMenu> shown(menu);
    // A new developer state that leaves the candidates unchanged must keep the same open menu.
    DeveloperState mac;
    mac.services.insert(QStringLiteral("postgresql"), ServiceState::running);
    f.home.m().setDeveloperState(mac);
    // Flushes pending deleteLater calls, so a replaced menu would really be destroyed and the
    // QPointer would become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(shown);
    EXPECT_EQ(button->menu(), menu);
    EXPECT_TRUE(menu->isVisible());

    // The last one scrolls into view from the keyboard, and the first back.
    for (const auto& [key, target] :
         {std::pair(Qt::Key_End, actions.last()), std::pair(Qt::Key_Home, actions.first())}) {
        QTest::keyClick(menu, key);
        EXPECT_EQ(menu->activeAction(), target);
        EXPECT_TRUE(menu->rect().contains(menu->actionGeometry(target))) << target->text().toStdString();
    }
    // Choosing it replaces the menu.
    QTest::keyClick(menu, Qt::Key_End);
    // Choosing the last entry stores it as "Run at Login", the state an added service gets, and
    // the menu then closes or is destroyed.
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&shown] { return !shown || !shown->isVisible(); }));
    EXPECT_EQ(policyTexts(storedServices(f.setup.id)), QStringList{"tool-2999 atLogin"});
}

// The list takes focus; the arrows go from row to row, and Space, Return,
// Enter or F2 open the current row's picker, whose choice is written.
TEST(ServicesView, ThePickersAreReachedFromTheKeyboard)
{
    WindowTestHome home;
    SavedSetup setup = setupNamed(QStringLiteral("Keys"), {});
    setup.services
        = QList<ServicePolicy>{policy("mysql", ServiceState::stopped), policy("redis", ServiceState::running)};
    home.m().addSetup(setup);
    ServicesView view(home.m(), setup);
    view.resize(640, 400);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QListView* list = view.list();
    // The list must accept Tab focus, since the pickers are reached only through the current row.
    EXPECT_TRUE(list->focusPolicy() & Qt::TabFocus);
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([list] { return list->hasFocus(); }));
    EXPECT_EQ(list->currentIndex().row(), 0) << "the first row is current";
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 1);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    saveScreenshot(view, QStringLiteral("services-keyboard-current"));

    // Each of the four keys must open the current row's picker as an index widget, already popped
    // up and set to the stored state; closing it with Escape must store nothing.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}) {
        SCOPED_TRACE(QTest::toString(key));
        QTest::keyClick(list, key);
        auto* picker = qobject_cast<QComboBox*>(list->indexWidget(list->currentIndex()));
        ASSERT_NE(picker, nullptr) << "the current row's picker is open";
        EXPECT_TRUE(waitUntil([picker] { return picker->view()->isVisible(); })) << "with its choices shown";
        EXPECT_EQ(picker->currentText(), QStringLiteral("Run Now Only"));
        picker->hidePopup();
        QTest::keyClick(picker, Qt::Key_Escape);
        // The picker must be gone and the focus back on the list before the next key is tried.
        ASSERT_TRUE(waitUntil([list] { return !list->indexWidget(list->currentIndex()) && list->hasFocus(); }));
        EXPECT_EQ(policyTexts(storedServices(setup.id)), (QStringList{"mysql stopped", "redis running"}));
    }

    // Chosen from the keyboard: "Stopped" is the last entry.
    QTest::keyClick(list, Qt::Key_Space);
    auto* picker = qobject_cast<QComboBox*>(list->indexWidget(list->currentIndex()));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([picker] { return picker->view()->isVisible(); }));
    // End then Return picks "Stopped", the last entry, and only this pick is written.
    QTest::keyClick(picker->view(), Qt::Key_End);
    QTest::keyClick(picker->view(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([list] { return list->hasFocus(); }));
    EXPECT_EQ(policyTexts(storedServices(setup.id)), (QStringList{"mysql stopped", "redis stopped"}));
    EXPECT_EQ(list->currentIndex().row(), 1) << "the row stays current";
}

namespace {

// A setup of three services with its editor shown, the list focused on the
// middle row, mysql, stored `running`: every key that moves a closed combo
// box would change it.
struct KeyboardFixture {
    // After focusing the list, Down moves from the first row to mysql, so every case starts on the
    // middle row.
    KeyboardFixture()
    {
        setup = setupNamed(QStringLiteral("Keys"), {});
        setup.services = QList<ServicePolicy>{policy("anvil", ServiceState::atLogin),
                                              policy("mysql", ServiceState::running),
                                              policy("redis", ServiceState::stopped)};
        home.m().addSetup(setup);
        view = std::make_unique<ServicesView>(home.m(), setup);
        view->resize(640, 400);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        list()->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(waitUntil([this] { return list()->hasFocus(); }));
        QTest::keyClick(list(), Qt::Key_Down);
        EXPECT_EQ(list()->currentIndex().row(), 1);
    }

    QListView* list() const { return view->list(); }
    // Returns the current row's open picker, or nullptr once it has closed.
    QComboBox* openEditor() const { return qobject_cast<QComboBox*>(list()->indexWidget(list()->currentIndex())); }

    WindowTestHome home;
    SavedSetup setup;
    std::unique_ptr<ServicesView> view;
};

// A turn of the wheel over the current row's picker, whatever is there.
void wheelOverPicker(QListView& list)
{
    // Aims 40 pixels left of the row's right edge and sends the event to whichever child is there,
    // or to the viewport if none is.
    const QRect row = list.visualRect(list.currentIndex());
    const QPoint at(row.right() - 40, row.center().y());
    QWidget* target = list.viewport()->childAt(at);
    if (!target)
        target = list.viewport();
    const QPointF local = target->mapFrom(list.viewport(), at);
    // An angle delta of -120 is one notch of the wheel turned down, with no buttons or modifiers.
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

// Space opens the current row's picker; however its list closes, a key or a
// wheel turn after it is the list's, at once and once the picker is gone:
// only an entry picked in the open list is stored.
TEST(ServicesView, KeysAfterAClosedPickerNeverStoreAChoice)
{
    const QStringList asStored{"anvil atLogin", "mysql running", "redis stopped"};
    // After a pick, mysql is listed last in the stored list, behind the untouched entries.
    const QStringList picked{"anvil atLogin", "redis stopped", "mysql atLogin"};
    const struct {
        const char* name;
        std::function<void(KeyboardFixture&, QComboBox&)> close;
        QStringList stored;
    } closes[] = {
        {"Escape", [](KeyboardFixture&, QComboBox& p) { QTest::keyClick(p.view(), Qt::Key_Escape); }, asStored},
        {"a click outside",
         [](KeyboardFixture& f, QComboBox&) {
             // Through the window, so that the open list has it first.
             QLabel* footer = f.view->footerLabel();
             // Sent through the window at the footer's centre, so the open list sees the click
             // before the footer does.
             QTest::mouseClick(f.view->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                               footer->mapTo(f.view.get(), footer->rect().center()));
         },
         asStored},
        {"Return on Run at Login",
         [](KeyboardFixture&, QComboBox& p) {
             // Up from the current "Run Now Only" lands on "Run at Login".
             QTest::keyClick(p.view(), Qt::Key_Up);
             QTest::keyClick(p.view(), Qt::Key_Return);
         },
         picked},
    };
    // Sends to whatever widget holds the focus, so the first send may still reach the closed
    // picker.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return std::function<void(KeyboardFixture&)>(
            [k, modifiers](KeyboardFixture& f) { QTest::keyClick(f.view->focusWidget(), k, modifiers); });
    };
    const struct {
        const char* name;
        std::function<void(KeyboardFixture&)> send;
    } afters[] = {
        {"the letter d, as in Don't Change", key(Qt::Key_D)},
        {"Up", key(Qt::Key_Up)},
        {"Down", key(Qt::Key_Down)},
        {"keypad Up", key(Qt::Key_Up, Qt::KeypadModifier)},
        {"Home", key(Qt::Key_Home)},
        {"End", key(Qt::Key_End)},
        {"Page Up", key(Qt::Key_PageUp)},
        {"Page Down", key(Qt::Key_PageDown)},
        {"the letter s, as in Stopped", key(Qt::Key_S)},
        {"the letter d, as in Don't Change", key(Qt::Key_D)},
        {"the wheel over the picker", [](KeyboardFixture& f) { wheelOverPicker(*f.list()); }},
    };
    // Every way of closing is paired with every later key or wheel turn, each on a fresh fixture
    // with the original three services.
    for (const auto& close : closes) {
        for (const auto& after : afters) {
            SCOPED_TRACE(std::string(close.name) + ", then " + after.name);
            KeyboardFixture f;
            QTest::keyClick(f.list(), Qt::Key_Space);
            QComboBox* picker = f.openEditor();
            ASSERT_NE(picker, nullptr);
            ASSERT_TRUE(waitUntil([picker] { return picker->view()->isVisible(); }));
            close.close(f, *picker);
            ASSERT_TRUE(waitUntil([picker] { return !picker->view()->isVisible(); }));

            // At once, while the closed picker may still hold the focus.
            after.send(f);
            // Right after closing, the key must not change the stored list: Escape and the outside
            // click keep it as stored, and Return keeps only the pick.
            EXPECT_EQ(policyTexts(storedServices(f.setup.id)), close.stored);
            // And once the picker has given the focus back to the list.
            ASSERT_TRUE(waitUntil([&f] { return !f.openEditor() && f.view->focusWidget() == f.list(); }))
                << "the list has the keys again";
            after.send(f);
            EXPECT_EQ(policyTexts(storedServices(f.setup.id)), close.stored);
            EXPECT_EQ(policyTexts(f.view->setup().services), close.stored);
            // No key may add or remove a row: there are still three.
            EXPECT_EQ(f.view->rows().size(), 3);
        }
    }
}
