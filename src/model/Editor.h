#pragma once

#include "model/EnumText.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tolva {

// The editors whose extensions a setup can carry, in the order every loop
// over them follows.
enum class Editor { vscode, cursor };

QList<Editor> allEditors();

// The stored raw value.
QString toString(Editor editor);
template <>
std::optional<Editor> fromString<Editor>(const QString& text);

// What the user sees, and what a missing command-line tool is called.
QString displayName(Editor editor);

inline QJsonValue encode(Editor editor)
{
    return toString(editor);
}
Editor decodeEditor(const QJsonValue& value);

inline size_t qHash(Editor editor, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(editor), seed);
}

} // namespace tolva
