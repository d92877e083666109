#include "../Screenshots.h"
#include "SetupListFixture.h"

#include "ui/editors/AddPackagesSheet.h"
#include "ui/editors/AddRow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace tolva;
using namespace tolva::testing;

namespace {

struct SheetFixture : SetupListFixture {
    QPointer<AddPackagesSheet> sheet;

    AddPackagesSheet& open()
    {
        sheet = new AddPackagesSheet(model, id, nullptr, directory);
        QObject::connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
        sheet->open();
        return *sheet;
    }
    ~SheetFixture() { delete sheet.data(); }

    QStringList rowIds() const
    {
        QStringList ids;
        for (QWidget* row : sheet->rows())
            ids.append(static_cast<AddRow*>(row)->entry().id);
        return ids;
    }
    QList<GlobalPackage> storedPackages() const { return stored().packages.value_or(QList<GlobalPackage>{}); }
};

int index(PackageManager manager)
{
    return int(allPackageManagers().indexOf(manager));
}

} // namespace

// Results add to the end of the setup's list under the chosen manager, once
// each; "Added" counts that manager's packages only.
TEST(AddPackagesSheet, AddsResultsUnderTheChosenManager)
{
    SheetFixture f;
    f.change([](SavedSetup& setup) {
        setup.packages = QList<GlobalPackage>{{PackageManager::npm, QStringLiteral("ripgrep")}};
    });
    f.home.server.get(QStringLiteral("/api/v1/crates"),
                      {200, SetupListFixture::crates({SetupListFixture::crate(QStringLiteral("ripgrep"),
                                                                              QStringLiteral("Fast grep."), 1234),
                                                      SetupListFixture::crate(QStringLiteral("fd-find"),
                                                                              QStringLiteral("Find files."))})});
    AddPackagesSheet& sheet = f.open();
    EXPECT_EQ(sheet.manager(), PackageManager::npm);
    EXPECT_EQ(sheet.scopePicker()->texts(), (QStringList{"npm", "pipx", "uv", "Cargo"}));
    EXPECT_EQ(sheet.searchField()->placeholderText(), QStringLiteral("Search"));
    sheet.setKind(index(PackageManager::cargo));
    QTest::keyClicks(sheet.searchField(), QStringLiteral("rg"));
    WAIT_FOR(sheet.results().size() == 2);
    EXPECT_EQ(f.rowIds(), (QStringList{"ripgrep", "fd-find"}));
    EXPECT_FALSE(sheet.row(QStringLiteral("ripgrep"))->isAdded()) << "npm's ripgrep is another package";
    ASSERT_NE(sheet.row(QStringLiteral("ripgrep"))->popularityLabel(), nullptr);
    saveScreenshot(sheet, QStringLiteral("add-packages-sheet"));

    sheet.row(QStringLiteral("ripgrep"))->addButton()->click();
    sheet.row(QStringLiteral("fd-find"))->addButton()->click();
    sheet.add(QStringLiteral("ripgrep"));
    EXPECT_EQ(f.storedPackages(),
              (QList<GlobalPackage>{{PackageManager::npm, QStringLiteral("ripgrep")},
                                    {PackageManager::cargo, QStringLiteral("ripgrep")},
                                    {PackageManager::cargo, QStringLiteral("fd-find")}}));
    EXPECT_TRUE(sheet.row(QStringLiteral("ripgrep"))->isAdded());
    EXPECT_TRUE(sheet.row(QStringLiteral("fd-find"))->isAdded());

    // A name the manager can't have is not added.
    sheet.add(QStringLiteral("bad name"));
    EXPECT_EQ(f.storedPackages().size(), 3);
}

// pipx and uv look up the name as typed; their prompt says so.
TEST(AddPackagesSheet, PipxLooksUpTheNameAsTyped)
{
    SheetFixture f;
    f.home.server.get(QStringLiteral("/pypi/ruff/json"),
                      {200, R"({"info": {"name": "ruff", "version": "0.4.4", "summary": "A linter."}})"});
    AddPackagesSheet& sheet = f.open();
    const struct {
        PackageManager manager;
        const char* prompt;
    } rows[] = {{PackageManager::pipx, "Package name"}, {PackageManager::uv, "Package name"},
                {PackageManager::cargo, "Search"}, {PackageManager::npm, "Search"}};
    for (const auto& row : rows) {
        sheet.setKind(index(row.manager));
        EXPECT_EQ(sheet.searchField()->placeholderText(), QString::fromUtf8(row.prompt));
    }
    sheet.setKind(index(PackageManager::pipx));
    QTest::keyClicks(sheet.searchField(), QStringLiteral("ruff"));
    WAIT_FOR(sheet.results().size() == 1);
    EXPECT_EQ(f.rowIds(), QStringList{"ruff"});
    EXPECT_EQ(sheet.searchKey(), QStringLiteral("pipx|ruff"));
    EXPECT_EQ(f.home.server.requestCount(QStringLiteral("/pypi/ruff/json")), 1);
}
