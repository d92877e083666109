/*
 * Checks, stores and reads editor extension identifiers. validateIdentifier normalizes the text
 * and matches it against the publisher.name pattern. decode sends every stored identifier through
 * validateIdentifier, so data read back has the same form as typed data.
 */
#include "model/EditorExtension.h"

#include "model/DeveloperError.h"
#include "model/Json.h"
#include "model/Text.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace tolva {

EditorExtension EditorExtension::validateIdentifier(Editor editor, const QString& text)
{
    // The publisher holds no full stop, so the first one ends it.
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9][a-z0-9-]*\\.[a-z0-9][a-z0-9._-]*")));
    // Lower-casing comes before the match, so "MS-Python.Python" passes as "ms-python.python". The
    // pattern itself allows only lower case.
    const QString identifier = text::trimmedSpaces(text).toLower();
    if (pattern.isValid() && pattern.match(identifier).hasMatch())
        return {editor, identifier};
    // The message quotes the trimmed, lower-cased text, not the raw input.
    throw DeveloperError::invalid(
        QCoreApplication::translate("EditorExtension",
                                    "“%1” isn't an extension ID. Use publisher.name, such as ms-python.python.")
            .arg(identifier));
}

QJsonValue EditorExtension::encode() const
{
    return json::ObjectWriter()
        .set(QStringLiteral("editor"), tolva::encode(editor))
        .set(QStringLiteral("identifier"), identifier);
}

EditorExtension EditorExtension::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    // The editor is decoded first, so a bad editor value fails the read before the identifier is
    // checked.
    const Editor editor = reader.required(QStringLiteral("editor"), decodeEditor);
    return validateIdentifier(editor, reader.requiredString(QStringLiteral("identifier")));
}

size_t qHash(const EditorExtension& extension, size_t seed) noexcept
{
    // Hashes the same two fields that operator== compares, so equal extensions hash alike.
    return qHashMulti(seed, extension.editor, extension.identifier);
}

} // namespace tolva
