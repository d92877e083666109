/*
 * Converts a CatalogEntry to and from a JSON object with fixed keys, checks URL text and app
 * bundle names, and hashes an entry over every field. encode writes each optional field only when
 * it holds a value, and decode reads it back through json::ObjectReader. A present but malformed
 * URL fails the whole decode with JsonError, while a stored bundle name that is not a plain file
 * name is quietly dropped.
 */
#include "catalog/CatalogEntry.h"

#include "model/Json.h"

namespace tolva {
namespace {

namespace Key {
const QString item = QStringLiteral("item");
const QString title = QStringLiteral("title");
const QString summary = QStringLiteral("summary");
const QString homepage = QStringLiteral("homepage");
const QString installs = QStringLiteral("installs");
const QString needsAdmin = QStringLiteral("needsAdmin");
const QString appBundleName = QStringLiteral("appBundleName");
const QString iconURL = QStringLiteral("iconURL");
const QString version = QStringLiteral("version");
const QString conflicts = QStringLiteral("conflicts");
const QString retired = QStringLiteral("retired");
} // namespace Key

// Unlike parseURL, which only returns nothing, this throws, so bad URL text in a cached entry
// rejects that entry instead of losing the field.
QUrl decodeUrl(const QJsonValue& value)
{
    const auto url = CatalogEntry::parseURL(json::toString(value));
    if (!url)
        throw JsonError(JsonError::Case::dataCorrupted, QStringLiteral("Invalid URL string."));
    return *url;
}

QJsonValue encodeUrl(const QUrl& url)
{
    // Writes the percent-encoded form, so the text reads back through the strict parse in
    // parseURL.
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

std::optional<QUrl> CatalogEntry::parseURL(const QString& text)
{
    // Strict mode turns down text that lenient parsing would repair, and empty text gives nothing
    // whatever QUrl makes of it.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QString> CatalogEntry::bundleFileName(const QString& raw)
{
    // Skipping empty sections means "Tools/Foo.app/" gives "Foo.app" and "/" gives an empty
    // string, which is refused like "." and "..".
    const QString last = raw.section(u'/', -1, -1, QString::SectionSkipEmpty);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return std::nullopt;
    return last;
}

QJsonValue CatalogEntry::encode() const
{
    QJsonObject object;
    object.insert(Key::item, item.encode());
    object.insert(Key::title, title);
    if (summary)
        object.insert(Key::summary, *summary);
    if (homepage)
        object.insert(Key::homepage, encodeUrl(*homepage));
    object.insert(Key::installs, installs);
    object.insert(Key::needsAdmin, needsAdmin);
    if (appBundleName)
        object.insert(Key::appBundleName, *appBundleName);
    if (iconURL)
        object.insert(Key::iconURL, encodeUrl(*iconURL));
    if (version)
        object.insert(Key::version, *version);
    if (conflicts)
        object.insert(Key::conflicts, json::encodeList(*conflicts));
    if (retired)
        object.insert(Key::retired, *retired);
    return object;
}

CatalogEntry CatalogEntry::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    // The values are positional and must follow the struct's field order. The seventh,
    // appBundleName, starts empty and is filled below only after its check.
    CatalogEntry entry{
        reader.required(Key::item, Item::decode),
        reader.requiredString(Key::title),
        reader.optionalString(Key::summary),
        reader.optional(Key::homepage, decodeUrl),
        reader.requiredInteger(Key::installs),
        reader.requiredBool(Key::needsAdmin),
        std::nullopt,
        reader.optional(Key::iconURL, decodeUrl),
        reader.optionalString(Key::version),
        reader.optionalList(Key::conflicts, Item::decode),
        reader.optionalBool(Key::retired),
    };
    // The name reaches paths inside the application folders: a stored name
    // that is not a plain file name is not used.
    if (const auto name = reader.optionalString(Key::appBundleName); name && bundleFileName(*name) == name)
        entry.appBundleName = name;
    return entry;
}

size_t qHash(const CatalogEntry& entry, size_t seed) noexcept
{
    // An absent list hashes to 0, and a present list starts from seed 1, so an empty list and no
    // list differ. Likewise retired maps absent to -1, false to 0 and true to 1.
    const size_t conflicts = entry.conflicts ? qHashRange(entry.conflicts->cbegin(), entry.conflicts->cend(), 1) : 0;
    return qHashMulti(seed, entry.item, entry.title, entry.summary.value_or(QString()),
                      entry.homepage.value_or(QUrl()), entry.installs, entry.needsAdmin,
                      entry.appBundleName.value_or(QString()), entry.iconURL.value_or(QUrl()),
                      entry.version.value_or(QString()), conflicts, entry.retired ? int(*entry.retired) : -1);
}

} // namespace tolva
