#include "TestItems.h"
#include "../WindowTestHome.h"

#include "ui/editors/ExtensionsView.h"
#include "ui/editors/PackagesView.h"
#include "ui/editors/ServicesView.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Row = SectionSummary::Row;

QStringList texts(const QList<Row>& rows)
{
    QStringList texts;
    for (const Row& row : rows)
        texts.append(row.name + QStringLiteral(" = ") + row.value);
    return texts;
}

// Each section lists its records with what the setup wants, and what this
// Mac has where the section reads it.
TEST(SectionSummary, EachSectionListsItsRecords)
{
    SavedSetup setup = setupNamed(QStringLiteral("Work"));
    setup.services = QList<ServicePolicy>{{Ref::parse(QStringLiteral("redis")), ServiceState::atLogin},
                                          {Ref::parse(QStringLiteral("postgresql@16")), ServiceState::stopped}};
    setup.extensions = QList<EditorExtension>{{Editor::vscode, QStringLiteral("ms-python.python")},
                                              {Editor::cursor, QStringLiteral("esbenp.prettier-vscode")}};
    setup.packages = QList<GlobalPackage>{{PackageManager::npm, QStringLiteral("typescript")},
                                          {PackageManager::cargo, QStringLiteral("ripgrep")}};

    DeveloperState mac;
    mac.services.insert(QStringLiteral("redis"), ServiceState::stopped);
    mac.services.insert(QStringLiteral("postgresql@16"), ServiceState::stopped);
    mac.extensions[Editor::vscode].insert(QStringLiteral("ms-python.python"));
    mac.packages[PackageManager::cargo].insert(QStringLiteral("ripgrep"));

    const struct {
        const char* section;
        QList<Row> rows;
        QStringList expected;
    } rows[] = {
        {"services", ServicesView::rowsFor(setup, mac), {"redis = Run at Login \u00b7 now Stopped", "postgresql@16 = Stopped"}},
        {"extensions", ExtensionsView::rowsFor(setup, mac),
         {"ms-python.python = " + displayName(Editor::vscode) + " \u00b7 on this Mac",
          "esbenp.prettier-vscode = " + displayName(Editor::cursor)}},
        {"packages", PackagesView::rowsFor(setup, mac),
         {"typescript = " + displayName(PackageManager::npm),
          "ripgrep = " + displayName(PackageManager::cargo) + " \u00b7 on this Mac"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(texts(row.rows), row.expected) << row.section;

    const SavedSetup bare = setupNamed(QStringLiteral("Bare"));
    EXPECT_TRUE(ServicesView::rowsFor(bare, mac).isEmpty());
}

// Without records a section says so; the ones built from the model follow
// the setup they are given and the Mac's state.
TEST(SectionSummary, SaysWhenTheSetupHasNoneAndFollowsTheSetup)
{
    WindowTestHome home;
    SavedSetup setup = setupNamed(QStringLiteral("Work"));
    ServicesView services(home.m(), setup);
    EXPECT_EQ(services.setupId(), setup.id);
    EXPECT_TRUE(services.rows().isEmpty());
    auto* empty = services.findChild<QLabel*>(QStringLiteral("sectionSummaryEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No services in this setup"));

    setup.services = QList<ServicePolicy>{{Ref::parse(QStringLiteral("redis")), ServiceState::running}};
    services.setSetup(setup);
    EXPECT_EQ(texts(services.rows()), QStringList{"redis = Run Now Only"});
    DeveloperState mac;
    mac.services.insert(QStringLiteral("redis"), ServiceState::atLogin);
    home.m().setDeveloperState(mac);
    EXPECT_EQ(texts(services.rows()), QStringList{"redis = Run Now Only \u00b7 now Run at Login"});
    EXPECT_EQ(services.findChild<QLabel*>(QStringLiteral("sectionSummaryEmpty")), nullptr);
}

} // namespace
