#include "model/DeveloperState.h"
#include "model/Json.h"

#include "TestHome.h"

#include <gtest/gtest.h>

using namespace tolva;
using tolva::testing::fixturePath;
using tolva::testing::readFile;

namespace {

TEST(DeveloperStateParseServices, HomebrewListing)
{
    const QMap<QString, ServiceState> services
        = DeveloperState::parseServices(readFile(fixturePath("developer/brew-services-info.json")));
    const QMap<QString, ServiceState> expected{
        {"postgresql@16", ServiceState::atLogin},
        {"redis", ServiceState::running},
        {"unbound", ServiceState::stopped},
        {"dnsmasq", ServiceState::stopped},
    };
    EXPECT_EQ(services, expected);
}

TEST(DeveloperStateParseServices, StateFromRegisteredThenRunning)
{
    const struct {
        const char* fields;
        ServiceState state;
    } cases[] = {
        {R"("registered": true, "running": false)", ServiceState::atLogin},
        {R"("registered": true, "running": true)", ServiceState::atLogin},
        {R"("registered": false, "running": true)", ServiceState::running},
        {R"("registered": null, "running": true)", ServiceState::running},
        {R"("registered": false, "running": false)", ServiceState::stopped},
        {R"("registered": null, "running": null)", ServiceState::stopped},
        {R"("status": "started")", ServiceState::stopped},
    };
    for (const auto& c : cases) {
        const QByteArray listing = QByteArray(R"([{"name": "svc", )") + c.fields + "}]";
        EXPECT_EQ(DeveloperState::parseServices(listing), (QMap<QString, ServiceState>{{"svc", c.state}}))
            << c.fields;
    }
}

TEST(DeveloperStateParseServices, FirstOfTheSameLowerCaseNameWins)
{
    const QByteArray listing = R"([
        {"name": "Redis", "running": true},
        {"name": "redis", "registered": true},
        {"name": "MySQL", "registered": true}
    ])";
    EXPECT_EQ(DeveloperState::parseServices(listing),
              (QMap<QString, ServiceState>{{"redis", ServiceState::running}, {"mysql", ServiceState::atLogin}}));
}

TEST(DeveloperStateParseServices, EmptyListingIsAnEmptyMap)
{
    EXPECT_TRUE(DeveloperState::parseServices("[]\n").isEmpty());
}

TEST(DeveloperStateParseServices, ListingOfAnotherShapeThrows)
{
    const struct {
        const char* listing;
        JsonError::Case kind;
        const char* path;
    } cases[] = {
        {"Error: Formula `nope` is not installed.", JsonError::Case::dataCorrupted, ""},
        {"", JsonError::Case::dataCorrupted, ""},
        {R"({"name": "redis"})", JsonError::Case::typeMismatch, ""},
        {R"([{"name": "redis"}, {"running": true}])", JsonError::Case::keyNotFound, "[1]"},
        {R"([{"name": 7}])", JsonError::Case::typeMismatch, "[0].name"},
        {R"([{"name": null}])", JsonError::Case::valueNotFound, "[0].name"},
        {R"([{"name": "redis", "running": "yes"}])", JsonError::Case::typeMismatch, "[0].running"},
        {R"(["redis"])", JsonError::Case::typeMismatch, "[0]"},
    };
    for (const auto& c : cases) {
        try {
            DeveloperState::parseServices(c.listing);
            ADD_FAILURE() << "read " << c.listing;
        } catch (const JsonError& error) {
            EXPECT_EQ(error.kind, c.kind) << c.listing;
            EXPECT_EQ(error.path, QString::fromUtf8(c.path)) << c.listing;
        }
    }
}

TEST(DeveloperStateValue, EmptyStateAndReadEmptyListingsDiffer)
{
    DeveloperState listedNothing;
    listedNothing.packages.insert(PackageManager::npm, {});
    listedNothing.extensions.insert(Editor::cursor, {});
    EXPECT_NE(listedNothing, DeveloperState());
    EXPECT_EQ(DeveloperState(), (DeveloperState{{}, {}, {}}));
}

} // namespace
