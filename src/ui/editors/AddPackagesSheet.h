#pragma once

#include "model/GlobalPackage.h"
#include "ui/editors/SetupLists.h"

namespace tolva {

// Searches a package manager's registry and adds results to the stored
// setup. pipx and uv have no search: a name typed in full is looked up.
class AddPackagesSheet : public RegistryAddSheet {
    Q_OBJECT
public:
    AddPackagesSheet(AppModel& model, const QUuid& setupId, QWidget* parent = nullptr,
                     PackageDirectory& directory = PackageDirectory::shared());

    PackageManager manager() const;

protected:
    QCoro::Task<QList<DirectoryEntry>> search(PackageDirectory& directory, QString query, int kind) const override;
    QString symbol() const override;
    QString prompt(int kind) const override;
};

} // namespace tolva
