#include "ui/editors/AddExtensionsSheet.h"

#include "app/AppModel.h"
#include "model/Error.h"

namespace tolva {
namespace {

QStringList editorNames()
{
    QStringList names;
    for (const Editor editor : allEditors())
        names.append(displayName(editor));
    return names;
}

QStringList editorValues()
{
    QStringList values;
    for (const Editor editor : allEditors())
        values.append(toString(editor));
    return values;
}

} // namespace

AddExtensionsSheet::AddExtensionsSheet(AppModel& model, const QUuid& setupId, QWidget* parent,
                                       PackageDirectory& directory)
    : RegistryAddSheet(model, setupId, directory, QStringLiteral("Add Extensions"), tr("Editor"), editorNames(),
                       editorValues(), parent)
{
    setObjectName(QStringLiteral("addExtensionsSheet"));
    start();
}

Editor AddExtensionsSheet::editor() const
{
    return allEditors().value(kind());
}

std::optional<EditorExtension> AddExtensionsSheet::typedExtension() const
{
    try {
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

void AddExtensionsSheet::add(const QString& identifier)
{
    std::optional<EditorExtension> extension;
    try {
        extension = EditorExtension::validateIdentifier(editor(), identifier);
    } catch (const Error&) {
        return;
    }
    if (!appModel())
        return;
    appModel()->updateSetup(setupId(), [&extension](SavedSetup& setup) {
        QList<EditorExtension> list = setup.extensions.value_or(QList<EditorExtension>{});
        if (!list.contains(*extension))
            list.append(*extension);
        setup.extensions = list;
    });
}

QCoro::Task<QList<DirectoryEntry>> AddExtensionsSheet::search(PackageDirectory& directory, QString query,
                                                              int kind) const
{
    return directory.searchExtensions(std::move(query), allEditors().value(kind));
}

QStringList AddExtensionsSheet::names(const SavedSetup& setup, int kind) const
{
    QStringList names;
    const Editor chosen = allEditors().value(kind);
    for (const EditorExtension& extension : setup.extensions.value_or(QList<EditorExtension>{})) {
        if (extension.editor == chosen)
            names.append(extension.identifier);
    }
    return names;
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
