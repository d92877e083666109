/*
 * Turns user or stored text into a Homebrew package reference or a tap name, and rejects any part
 * that could act as an option or a path step. Parsing trims, lower-cases and splits on "/", then
 * checks every part. One part is a bare name and three parts are owner, repository and name. A
 * repository starting with "homebrew-" loses that prefix once, and the official core and cask taps
 * collapse to no tap. parseTap and checkedTap apply the same steps to two-part tap names.
 */
#include "model/Ref.h"

#include "model/Json.h"
#include "model/Text.h"

#include <QCoreApplication>

namespace tolva {
namespace {

const QString officialTapPrefix = QStringLiteral("homebrew-");

bool isOfficialTap(const QString& tap)
{
    return tap == QLatin1String("homebrew/core") || tap == QLatin1String("homebrew/cask");
}

bool isAllowedCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_' || u == u'.'
        || u == u'@' || u == u'+';
}

// A part also must not look like an option or a path step: these texts reach
// brew, mas and URL paths.
bool isValidPart(const QString& part)
{
    if (part.isEmpty() || part.startsWith(u'-') || part == QLatin1String(".") || part == QLatin1String(".."))
        return false;
    return std::all_of(part.cbegin(), part.cend(), isAllowedCharacter);
}

// Trims, lower-cases and splits; every part must be valid.
QStringList validParts(const QString& text)
{
    const QStringList parts = text::trimmedSpaces(text).toLower().split(u'/');
    if (!std::all_of(parts.cbegin(), parts.cend(), isValidPart))
        throw RefError(text);
    return parts;
}

// The repository part of a tap with its "homebrew-" prefix cut off once.
QString withoutOfficialPrefix(const QString& repository, const QString& text)
{
    if (!repository.startsWith(officialTapPrefix))
        return repository;
    // Cutting the prefix from a repository that is exactly "homebrew-" leaves an empty part, which
    // isValidPart rejects.
    const QString cut = repository.mid(officialTapPrefix.size());
    if (!isValidPart(cut))
        throw RefError(text);
    return cut;
}

} // namespace

QString RefError::userMessage() const
{
    return u'"' + text + QCoreApplication::translate("RefError", "\" isn't a valid name. Taps look like owner/repo.");
}

Ref Ref::parse(const QString& text)
{
    const QStringList parts = validParts(text);
    if (parts.size() == 1)
        return Ref{std::nullopt, parts[0]};
    if (parts.size() != 3)
        throw RefError(text);
    const QString tap = parts[0] + u'/' + withoutOfficialPrefix(parts[1], text);
    // Example: "Homebrew/homebrew-core/Wget" lower-cases and splits into three parts, and the tap
    // becomes "homebrew/core". That tap is official, so the result is the name "wget" with no tap.
    return Ref{isOfficialTap(tap) ? std::nullopt : std::optional(tap), parts[2]};
}

QString Ref::parseTap(const QString& text)
{
    const QStringList parts = validParts(text);
    if (parts.size() != 2)
        throw RefError(text);
    const QString tap = parts[0] + u'/' + withoutOfficialPrefix(parts[1], text);
    if (isOfficialTap(tap))
        throw RefError(text);
    return tap;
}

QString Ref::checkedTap(const QString& text)
{
    // Any trimming, lower-casing or prefix cut done by parseTap makes its result differ from the
    // input, so only the normalized form passes: "Owner/Repo" throws, while "owner/repo" is
    // returned as given.
    if (parseTap(text) != text)
        throw RefError(text);
    return text;
}

QString Ref::text() const
{
    return tap ? *tap + u'/' + name : name;
}

Ref Ref::decode(const QJsonValue& value)
{
    return parse(json::toString(value));
}

size_t qHash(const Ref& ref, size_t seed) noexcept
{
    // The presence flag keeps a missing tap apart from an empty one in the hash, matching the
    // defaulted equality.
    return qHashMulti(seed, ref.tap.has_value(), ref.tap.value_or(QString()), ref.name);
}

} // namespace tolva
