#pragma once

#include "model/EditorExtension.h"
#include "ui/editors/SetupLists.h"

#include <optional>

namespace tolva {

// Searches an editor's extension registry and adds results, or an
// identifier typed in full, to the stored setup.
class AddExtensionsSheet : public RegistryAddSheet {
    Q_OBJECT
public:
    AddExtensionsSheet(AppModel& model, const QUuid& setupId, QWidget* parent = nullptr,
                       PackageDirectory& directory = PackageDirectory::shared());

    Editor editor() const;
    // The query as an extension of the chosen editor, when it is one.
    std::optional<EditorExtension> typedExtension() const;

protected:
    QCoro::Task<QList<DirectoryEntry>> search(PackageDirectory& directory, QString query, int kind) const override;
    QString symbol() const override;
    QString prompt(int kind) const override;
    std::optional<DirectoryEntry> typedEntry() const override;
};

} // namespace tolva
