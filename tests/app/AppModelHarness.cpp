#include "AppModelHarness.h"

#include "catalog/CatalogFetch.h"
#include "system/TapFetch.h"

#include <QDir>

namespace tolva::testing {

void ModelHome::turnOnICloudDrive() const
{
    QDir().mkpath(drive());
}

std::unique_ptr<TestModel> ModelHome::build(QList<Kit> builtInKits)
{
    const AppModel::HomebrewLocator locator = [this](const std::optional<QString>& configured) {
        locatorCalls.append(configured);
        return locatedHomebrew;
    };
    PlatformLayers layers;
    layers.cloudDownloads = downloads;
    layers.computerName = computerName;
    return std::make_unique<TestModel>(CatalogFetch(&session, home.cachesFolder() + QStringLiteral("/tolva/catalog-v5.json")),
                                       TapFetch(&session), local(), *defaults, locator,
                                       QStringList{home.path(QStringLiteral("Applications"))}, std::move(builtInKits),
                                       std::move(layers));
}

SavedSetup setupNamed(const QString& name, QList<Item> items)
{
    SavedSetup setup;
    setup.id = QUuid::createUuid();
    setup.name = name;
    setup.items = std::move(items);
    setup.createdAt = Timestamp{757382400.5};
    return setup;
}

Kit kitNamed(const QString& slug, const QString& title)
{
    return Kit{slug, QStringLiteral("star"), title, QString(), {formula(QStringLiteral("git"))}};
}

TapListing tapNamed(const QString& name)
{
    return TapListing{name, {QStringLiteral("tool")}, {}};
}

RunRecord runRecord(const QString& stepTitle)
{
    RunRecord record;
    record.id = QUuid::createUuid();
    record.date = Timestamp{757382400.5};
    record.steps = {RunRecord::Step{stepTitle, RunRecord::Step::Result::installed(), RunRecord::Step::Verb::installed}};
    return record;
}

} // namespace tolva::testing
