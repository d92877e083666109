/*
 * Specialises the registry add sheet for editor extensions. Searches go to the package directory
 * for the editor at the chosen kind index, and a query that validates as an extension identifier
 * is offered as an extra entry titled with that identifier.
 */
#include "ui/editors/AddExtensionsSheet.h"

#include "app/AppModel.h"
#include "model/Error.h"
#include "ui/editors/ExtensionsView.h"

namespace tolva {

AddExtensionsSheet::AddExtensionsSheet(AppModel& model, const QUuid& setupId, QWidget* parent,
                                       PackageDirectory& directory)
    : RegistryAddSheet(model, setupId, directory, ExtensionsView::records(), QStringLiteral("Add Extensions"),
                       tr("Editor"), parent)
{
    setObjectName(QStringLiteral("addExtensionsSheet"));
    // Called in the derived constructor, after the object is named, so the virtual calls made
    // during start() reach this sheet's overrides.
    start();
}

Editor AddExtensionsSheet::editor() const
{
    return allEditors().value(kind());
}

std::optional<EditorExtension> AddExtensionsSheet::typedExtension() const
{
    try {
        // Any Error from validation means the query is not an identifier, so nothing extra is
        // offered; exceptions of other types pass through.
        return EditorExtension::validateIdentifier(editor(), query());
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<DirectoryEntry> AddExtensionsSheet::typedEntry() const
{
    const std::optional<EditorExtension> typed = typedExtension();
    if (!typed)
        return std::nullopt;
    DirectoryEntry entry;
    entry.id = typed->identifier;
    entry.title = typed->identifier;
    entry.summary = QStringLiteral("Add by ID");
    return entry;
}

QCoro::Task<QList<DirectoryEntry>> AddExtensionsSheet::search(PackageDirectory& directory, QString query,
                                                              int kind) const
{
    return directory.searchExtensions(std::move(query), allEditors().value(kind));
}

QString AddExtensionsSheet::symbol() const
{
    return QStringLiteral("puzzlepiece.extension");
}

QString AddExtensionsSheet::prompt(int) const
{
    return QStringLiteral("Search");
}

} // namespace tolva
