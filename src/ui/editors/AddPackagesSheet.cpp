/*
 * Specialises the registry add sheet for package managers. It searches the directory for the
 * manager at the chosen kind index and shows a terminal symbol.
 */
#include "ui/editors/AddPackagesSheet.h"

#include "app/AppModel.h"
#include "ui/editors/PackagesView.h"

namespace tolva {

AddPackagesSheet::AddPackagesSheet(AppModel& model, const QUuid& setupId, QWidget* parent,
                                   PackageDirectory& directory)
    : RegistryAddSheet(model, setupId, directory, PackagesView::records(), QStringLiteral("Add Packages"),
                       tr("Manager"), parent)
{
    setObjectName(QStringLiteral("addPackagesSheet"));
    start();
}

PackageManager AddPackagesSheet::manager() const
{
    return allPackageManagers().value(kind());
}

QCoro::Task<QList<DirectoryEntry>> AddPackagesSheet::search(PackageDirectory& directory, QString query,
                                                            int kind) const
{
    return directory.searchPackages(std::move(query), allPackageManagers().value(kind));
}

QString AddPackagesSheet::symbol() const
{
    return QStringLiteral("terminal");
}

QString AddPackagesSheet::prompt(int kind) const
{
    const PackageManager chosen = allPackageManagers().value(kind);
    // pipx and uv ask for a package name; every other manager gets the Search prompt.
    if (chosen == PackageManager::pipx || chosen == PackageManager::uv)
        return QStringLiteral("Package name");
    return QStringLiteral("Search");
}

} // namespace tolva
