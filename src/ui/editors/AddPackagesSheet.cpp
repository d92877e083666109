#include "ui/editors/AddPackagesSheet.h"

#include "app/AppModel.h"
#include "model/Error.h"

namespace tolva {
namespace {

QStringList managerNames()
{
    QStringList names;
    for (const PackageManager manager : allPackageManagers())
        names.append(displayName(manager));
    return names;
}

QStringList managerValues()
{
    QStringList values;
    for (const PackageManager manager : allPackageManagers())
        values.append(toString(manager));
    return values;
}

} // namespace

AddPackagesSheet::AddPackagesSheet(AppModel& model, const QUuid& setupId, QWidget* parent,
                                   PackageDirectory& directory)
    : RegistryAddSheet(model, setupId, directory, QStringLiteral("Add Packages"), tr("Manager"), managerNames(),
                       managerValues(), parent)
{
    setObjectName(QStringLiteral("addPackagesSheet"));
    start();
}

PackageManager AddPackagesSheet::manager() const
{
    return allPackageManagers().value(kind());
}

void AddPackagesSheet::add(const QString& name)
{
    std::optional<GlobalPackage> package;
    try {
        package = GlobalPackage::validateName(manager(), name);
    } catch (const Error&) {
        return;
    }
    if (!appModel())
        return;
    appModel()->updateSetup(setupId(), [&package](SavedSetup& setup) {
        QList<GlobalPackage> list = setup.packages.value_or(QList<GlobalPackage>{});
        if (!list.contains(*package))
            list.append(*package);
        setup.packages = list;
    });
}

QCoro::Task<QList<DirectoryEntry>> AddPackagesSheet::search(PackageDirectory& directory, QString query,
                                                            int kind) const
{
    return directory.searchPackages(std::move(query), allPackageManagers().value(kind));
}

QStringList AddPackagesSheet::names(const SavedSetup& setup, int kind) const
{
    QStringList names;
    const PackageManager chosen = allPackageManagers().value(kind);
    for (const GlobalPackage& package : setup.packages.value_or(QList<GlobalPackage>{})) {
        if (package.manager == chosen)
            names.append(package.name);
    }
    return names;
}

QString AddPackagesSheet::symbol() const
{
    return QStringLiteral("terminal");
}

QString AddPackagesSheet::prompt(int kind) const
{
    const PackageManager chosen = allPackageManagers().value(kind);
    if (chosen == PackageManager::pipx || chosen == PackageManager::uv)
        return QStringLiteral("Package name");
    return QStringLiteral("Search");
}

} // namespace tolva
