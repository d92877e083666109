/*
 * Validates, lists, stores and hashes packages installed globally through a package manager.
 * validateName checks trimmed text against an anchored naming pattern chosen per manager, and
 * decode routes stored names through it too. parseInstalled turns a manager's own listing into
 * unchecked names. For npm and pipx it parses JSON and takes the keys under one key. For uv and
 * Cargo it scans text lines.
 */
#include "model/GlobalPackage.h"

#include "model/DeveloperError.h"
#include "model/Json.h"
#include "model/Text.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QRegularExpression>

namespace tolva {
namespace {

QString namePattern(PackageManager manager)
{
    switch (manager) {
    case PackageManager::npm:
        // Lower case only, with an optional "@scope/" prefix; "typescript" and "@angular/cli" both
        // match.
        return QStringLiteral("(@[a-z0-9~][a-z0-9._~-]*/)?[a-z0-9~][a-z0-9._~-]*");
    case PackageManager::pipx:
    case PackageManager::uv:
        // pipx and uv share one rule that allows upper case and dots. Cargo's rule below allows no
        // dots.
        return QStringLiteral("[A-Za-z0-9][A-Za-z0-9._-]*");
    case PackageManager::cargo:
        return QStringLiteral("[A-Za-z0-9][A-Za-z0-9_-]*");
    }
    Q_UNREACHABLE();
    return {};
}

// The keys of the object under `key` of a top-level object; anything else
// gives nothing.
QStringList keysOfObjectUnder(const QJsonValue& document, const QString& key)
{
    // A top level that is not an object, or a missing or non-object value under the key, gives an
    // empty list rather than an error.
    if (!document.isObject())
        return {};
    const QJsonValue nested = document.toObject().value(key);
    if (!nested.isObject())
        return {};
    return nested.toObject().keys();
}

// The text listings of uv and Cargo: "name v1.2.3" at the start of a line,
// with the tools' own lines (indented or starting with "-") under it.
QStringList namesInTextListing(const QByteArray& listing)
{
    QStringList names;
    for (const QString& line : text::splitLines(QString::fromUtf8(listing))) {
        // Lines under a package entry are skipped before any word splitting.
        if (line.startsWith(u' ') || line.startsWith(u'-'))
            continue;
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        // "ripgrep v14.1.0" keeps "ripgrep". "No packages installed" is skipped because its second
        // word does not start with "v". A one-word line is skipped too.
        if (words.size() < 2 || !words[1].startsWith(u'v'))
            continue;
        names.append(words[0]);
    }
    return names;
}

} // namespace

GlobalPackage GlobalPackage::validateName(PackageManager manager, const QString& text)
{
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(namePattern(manager)));
    // Only the surrounding spaces are trimmed; letter case stays as typed.
    const QString name = text::trimmedSpaces(text);
    if (pattern.isValid() && pattern.match(name).hasMatch())
        return {manager, name};
    throw DeveloperError::invalid(
        QCoreApplication::translate("GlobalPackage", "“%1” isn't a %2 package name, such as %3.")
            .arg(name, displayName(manager), exampleName(manager)));
}

QStringList GlobalPackage::parseInstalled(const QByteArray& listing, PackageManager manager)
{
    switch (manager) {
    case PackageManager::npm: {
        // json::parse throws JsonError for bytes that are not JSON, before any key is looked at.
        QStringList names = keysOfObjectUnder(json::parse(listing), QStringLiteral("dependencies"));
        // npm lists itself and corepack among the global packages.
        names.removeAll(QStringLiteral("npm"));
        // removeAll drops every occurrence of the name, not just the first.
        names.removeAll(QStringLiteral("corepack"));
        return names;
    }
    case PackageManager::pipx:
        return keysOfObjectUnder(json::parse(listing), QStringLiteral("venvs"));
    case PackageManager::uv:
    case PackageManager::cargo:
        return namesInTextListing(listing);
    }
    Q_UNREACHABLE();
    return {};
}

QJsonValue GlobalPackage::encode() const
{
    return json::ObjectWriter()
        .set(QStringLiteral("manager"), tolva::encode(manager))
        .set(QStringLiteral("name"), name);
}

GlobalPackage GlobalPackage::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    const PackageManager manager = reader.required(QStringLiteral("manager"), decodePackageManager);
    // The manager is decoded first, because it picks the naming rule used to check the name.
    return validateName(manager, reader.requiredString(QStringLiteral("name")));
}

size_t qHash(const GlobalPackage& package, size_t seed) noexcept
{
    return qHashMulti(seed, package.manager, package.name);
}

} // namespace tolva
