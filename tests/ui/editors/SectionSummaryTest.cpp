/*
 * Checks that the extensions and packages sections turn a setup's records into name/value rows.
 * Each row is valued with its editor or package manager, and " · on this Mac" is added when the
 * Mac's developer state holds that record under the same editor or manager. A PackagesView built
 * from the model shows an empty-state label until it has rows. It then follows both setSetup and
 * later changes to the model's developer state.
 */
#include "TestItems.h"
#include "../WindowTestHome.h"

#include "ui/editors/ExtensionsView.h"
#include "ui/editors/PackagesView.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Row = SectionSummary::Row;

// Flattens rows to "name = value" strings so a whole section compares in one EXPECT_EQ and a
// mismatch prints readably.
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
    setup.extensions = QList<EditorExtension>{{Editor::vscode, QStringLiteral("ms-python.python")},
                                              {Editor::cursor, QStringLiteral("esbenp.prettier-vscode")}};
    setup.packages = QList<GlobalPackage>{{PackageManager::npm, QStringLiteral("typescript")},
                                          {PackageManager::cargo, QStringLiteral("ripgrep")}};

    DeveloperState mac;
    // Only the vscode extension and the cargo package are on this Mac, so exactly those two
    // expected rows carry the " · on this Mac" suffix.
    mac.extensions[Editor::vscode].insert(QStringLiteral("ms-python.python"));
    mac.packages[PackageManager::cargo].insert(QStringLiteral("ripgrep"));

    // Each entry pairs a section with the rows its view's static rowsFor builds; the section name
    // is streamed into the failure message to tell the two apart.
    const struct {
        const char* section;
        QList<Row> rows;
        QStringList expected;
    } rows[] = {
        {"extensions", ExtensionsView::rowsFor(setup, mac),
         {"ms-python.python = " + displayName(Editor::vscode) + " \u00b7 on this Mac",
          "esbenp.prettier-vscode = " + displayName(Editor::cursor)}},
        {"packages", PackagesView::rowsFor(setup, mac),
         {"typescript = " + displayName(PackageManager::npm),
          "ripgrep = " + displayName(PackageManager::cargo) + " \u00b7 on this Mac"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(texts(row.rows), row.expected) << row.section;

    // A setup with no packages yields no rows even though the Mac has cargo's ripgrep: rows come
    // from the setup's records only.
    const SavedSetup bare = setupNamed(QStringLiteral("Bare"));
    EXPECT_TRUE(PackagesView::rowsFor(bare, mac).isEmpty());
}

// Without records a section says so; the ones built from the model follow
// the setup they are given and the Mac's state.
TEST(SectionSummary, SaysWhenTheSetupHasNoneAndFollowsTheSetup)
{
    WindowTestHome home;
    SavedSetup setup = setupNamed(QStringLiteral("Work"));
    PackagesView packages(home.m(), setup);
    EXPECT_EQ(packages.setupId(), setup.id);
    EXPECT_TRUE(packages.rows().isEmpty());
    // The empty-state label is found by object name; its absence later shows it is removed once
    // rows exist, not merely hidden.
    auto* empty = packages.findChild<QLabel*>(QStringLiteral("sectionSummaryEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No packages in this setup"));

    setup.packages = QList<GlobalPackage>{{PackageManager::npm, QStringLiteral("typescript")}};
    packages.setSetup(setup);
    // The value is the manager's display name, here "npm", with no suffix while the model's state
    // lacks typescript.
    EXPECT_EQ(texts(packages.rows()), QStringList{"typescript = npm"});
    DeveloperState mac;
    mac.packages[PackageManager::npm].insert(QStringLiteral("typescript"));
    // Changing only the model's developer state updates the existing view's rows, with no new
    // setSetup call.
    home.m().setDeveloperState(mac);
    EXPECT_EQ(texts(packages.rows()), QStringList{"typescript = npm \u00b7 on this Mac"});
    EXPECT_EQ(packages.findChild<QLabel*>(QStringLiteral("sectionSummaryEmpty")), nullptr);
}

} // namespace
