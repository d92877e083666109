#pragma once

#include "model/Editor.h"

#include <QJsonValue>
#include <QString>

namespace tolva {

// One extension of the VS Code or Cursor editor that a setup carries. The
// identifier is always in the form validateIdentifier gives it.
struct EditorExtension {
    Editor editor = Editor::vscode;
    QString identifier; // trimmed, lower case, publisher.name

    // Accepts a typed, listed or stored identifier in its normal form, or
    // throws DeveloperError.
    static EditorExtension validateIdentifier(Editor editor, const QString& text);

    QJsonValue encode() const;
    // Normalizes the identifier; one that fails its check fails the read
    // with its DeveloperError.
    static EditorExtension decode(const QJsonValue& value);

    bool operator==(const EditorExtension&) const = default;
};

size_t qHash(const EditorExtension& extension, size_t seed = 0) noexcept;

} // namespace tolva
