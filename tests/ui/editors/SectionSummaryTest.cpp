#include "TestItems.h"
#include "../WindowTestHome.h"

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

    DeveloperState mac;
    mac.services.insert(QStringLiteral("redis"), ServiceState::stopped);
    mac.services.insert(QStringLiteral("postgresql@16"), ServiceState::stopped);

    const struct {
        const char* section;
        QList<Row> rows;
        QStringList expected;
    } rows[] = {
        {"services", ServicesView::rowsFor(setup, mac), {"redis = Run at Login \u00b7 now Stopped", "postgresql@16 = Stopped"}},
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
