/*
 * Maps each editor to its stored raw value and its display name. A raw value is read back by
 * comparing it with the raw value of each listed case in turn.
 */
#include "model/Editor.h"

namespace tolva {

QList<Editor> allEditors()
{
    return {Editor::vscode, Editor::cursor};
}

QString toString(Editor editor)
{
    switch (editor) {
    case Editor::vscode:
        return QStringLiteral("vscode");
    case Editor::cursor:
        return QStringLiteral("cursor");
    }
    Q_UNREACHABLE();
    return {};
}

template <>
std::optional<Editor> fromString<Editor>(const QString& text)
{
    // This is a linear search over allEditors. Text that matches no raw value gives nothing,
    // including a different letter case such as "VSCode".
    for (Editor editor : allEditors()) {
        if (toString(editor) == text)
            return editor;
    }
    return std::nullopt;
}

QString displayName(Editor editor)
{
    switch (editor) {
    case Editor::vscode:
        return QStringLiteral("VS Code");
    case Editor::cursor:
        return QStringLiteral("Cursor");
    }
    Q_UNREACHABLE();
    return {};
}

Editor decodeEditor(const QJsonValue& value)
{
    // An unknown string throws JsonError dataCorrupted, and a value that is not a string throws
    // from json::toString.
    return decodeRawValue<Editor>(value, "Editor");
}

} // namespace tolva
