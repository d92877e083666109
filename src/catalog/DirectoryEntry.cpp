/*
 * Turns answers from package directories (the extension marketplace, Open VSX, npm, crates.io and
 * PyPI) into DirectoryEntry values. Search lists are first read with JsonListWalk, which hands
 * over the text of each array element, so only the elements needed up to the limit are parsed.
 * When the walk can't vouch for the text, the whole document is parsed instead, and both paths
 * yield the same entries. Each service has its own object reader that maps its field names onto
 * id, title, summary, version, icon and popularity. encode and decode give the stored form, and
 * marketplaceQuery builds the marketplace's search request.
 */
#include "catalog/DirectoryEntry.h"

#include "catalog/JsonListWalk.h"

#include "model/Json.h"
#include "model/Text.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <functional>

namespace tolva {
namespace {

using ObjectReader = std::function<std::optional<DirectoryEntry>(const QJsonObject&)>;

std::optional<QString> stringAt(const QJsonObject& object, const QString& key)
{
    // A missing key and a value of another type both give nothing.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QJsonObject> objectAt(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

// Beyond this a double no longer converts to a 64-bit integer.
constexpr double integerLimit = 9.2e18;

// A JSON number with a whole value.
std::optional<qint64> integerAt(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // For example, 3.0 gives 3, while 3.5, 1e19, NaN and infinity give nothing.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > integerLimit)
        return std::nullopt;
    // By this point the number is whole and in range, so the truncated value also serves as the
    // fallback.
    return value.toInteger(qint64(number));
}

// Any JSON number, its fraction dropped.
std::optional<qint64> truncatedAt(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The fraction is cut toward zero: 12.9 gives 12 and -2.5 gives -2. Out-of-range and
    // non-finite numbers give nothing.
    if (!std::isfinite(number) || std::fabs(number) > integerLimit)
        return std::nullopt;
    return qint64(std::trunc(number));
}

// An array whose elements are all objects; anything else is none.
std::optional<QList<QJsonObject>> objectsOf(const QJsonValue& value)
{
    // An empty array gives an empty list, not nothing. [{}, 1] gives nothing because of its second
    // element.
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        objects.append(element.toObject());
    }
    return objects;
}

std::optional<QUrl> urlFrom(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // StrictMode rejects malformed text, and an empty string is refused before parsing.
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The entries of a parsed array, at most `limit`; none unless every element
// is an object.
QList<DirectoryEntry> readAll(const QJsonValue& list, const ObjectReader& read, qsizetype limit)
{
    if (!list.isArray())
        return {};
    const QJsonArray array = list.toArray();
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return {};
    }
    QList<DirectoryEntry> entries;
    // Elements that the reader rejects are skipped and don't count toward the limit. With limit 2,
    // [bad, a, b, c] gives [a, b].
    for (qsizetype index = 0; index < array.size() && entries.size() < limit; ++index) {
        if (std::optional<DirectoryEntry> entry = read(array.at(index).toObject()))
            entries.append(std::move(*entry));
    }
    return entries;
}

// The entries of the array under `key` of the top-level object, walked
// element by element so that only the elements read are parsed. None when
// the walk can't vouch for the text.
std::optional<QList<DirectoryEntry>> walkedListUnder(QByteArrayView text, QByteArrayView key,
                                                     const ObjectReader& read, qsizetype limit)
{
    QList<DirectoryEntry> entries;
    bool allObjects = true;
    bool readable = true;
    const auto visit = [&](QByteArrayView element) {
        // One element that is not an object empties the whole result, as in readAll. The flag is
        // still tracked after the limit is reached, so a later non-object element also counts.
        if (!element.startsWith('{'))
            allObjects = false;
        if (!allObjects || !readable || entries.size() >= limit)
            return;
        QJsonParseError error;
        // One element that is not valid JSON makes the walk untrustworthy. Returning nothing then
        // sends the caller to a full parse.
        const QJsonDocument document = QJsonDocument::fromJson(element.toByteArray(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            readable = false;
            return;
        }
        if (std::optional<DirectoryEntry> entry = read(document.object()))
            entries.append(std::move(*entry));
    };
    switch (JsonListWalk::elementsUnder(text, key, visit)) {
    case JsonListWalk::Result::unsure:
        return std::nullopt;
    case JsonListWalk::Result::noArray:
        // A document without the array has no entries, so no full parse is needed.
        return QList<DirectoryEntry>();
    case JsonListWalk::Result::elements:
        break;
    }
    if (!readable)
        return std::nullopt;
    return allObjects ? entries : QList<DirectoryEntry>();
}

// The same, read from the whole document where the walk can't decide.
QList<DirectoryEntry> listUnder(const QByteArray& bytes, const QString& key, const ObjectReader& read,
                                qsizetype limit)
{
    // The key is given to the walk as Latin-1 bytes. Any other outcome falls back to parsing the
    // whole document, and a top level that is not an object gives no entries.
    if (std::optional<QList<DirectoryEntry>> walked = walkedListUnder(bytes, key.toLatin1(), read, limit))
        return *walked;
    const QJsonValue document = json::parse(bytes);
    if (!document.isObject())
        return {};
    return readAll(document.toObject().value(key), read, limit);
}

std::optional<DirectoryEntry> npmVersionObject(const QJsonObject& object)
{
    const std::optional<QString> name = stringAt(object, QStringLiteral("name"));
    if (!name)
        return std::nullopt;
    // npm has no separate id, so the package name serves as both id and title.
    return DirectoryEntry{*name, *name, stringAt(object, QStringLiteral("description")),
                          stringAt(object, QStringLiteral("version")), std::nullopt, std::nullopt};
}

std::optional<DirectoryEntry> crateObject(const QJsonObject& object)
{
    const std::optional<QString> name = stringAt(object, QStringLiteral("name"));
    if (!name)
        return std::nullopt;
    std::optional<QString> description = stringAt(object, QStringLiteral("description"));
    // The description is trimmed, and max_version supplies the version.
    if (description)
        description = text::trimmedWhitespace(*description);
    return DirectoryEntry{*name,
                          *name,
                          description,
                          stringAt(object, QStringLiteral("max_version")),
                          std::nullopt,
                          integerAt(object, QStringLiteral("downloads"))};
}

std::optional<QJsonObject> topLevelObject(const QByteArray& bytes)
{
    const QJsonValue document = json::parse(bytes);
    if (!document.isObject())
        return std::nullopt;
    return document.toObject();
}

} // namespace

QJsonValue DirectoryEntry::encode() const
{
    json::ObjectWriter writer;
    writer.set(QStringLiteral("id"), id).set(QStringLiteral("title"), title);
    writer.setOptional(QStringLiteral("summary"), summary).setOptional(QStringLiteral("version"), version);
    // The icon is written fully encoded, so decode's StrictMode parse reads it back.
    if (iconURL)
        writer.set(QStringLiteral("iconURL"), iconURL->toString(QUrl::FullyEncoded));
    writer.setOptional(QStringLiteral("popularity"), popularity);
    return writer;
}

DirectoryEntry DirectoryEntry::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    DirectoryEntry entry;
    entry.id = reader.requiredString(QStringLiteral("id"));
    entry.title = reader.requiredString(QStringLiteral("title"));
    entry.summary = reader.optionalString(QStringLiteral("summary"));
    entry.version = reader.optionalString(QStringLiteral("version"));
    // An iconURL that is present but empty or invalid fails the whole decode, unlike urlFrom in
    // the readers, which just drops it.
    if (const std::optional<QString> icon = reader.optionalString(QStringLiteral("iconURL"))) {
        const QUrl url(*icon, QUrl::StrictMode);
        if (!url.isValid() || icon->isEmpty())
            throw JsonError(JsonError::Case::dataCorrupted, QStringLiteral("Invalid URL string."),
                            QStringLiteral("iconURL"));
        entry.iconURL = url;
    }
    entry.popularity = reader.optionalInteger(QStringLiteral("popularity"));
    return entry;
}

QList<DirectoryEntry> DirectoryEntry::marketplaceResults(const QByteArray& bytes, qsizetype limit)
{
    // The extensions of the first result, walked where the walk can vouch
    // for the text.
    std::optional<QByteArrayView> firstResult;
    bool allObjects = true;
    // Only the first element that looks like an object is kept. Every later element is still
    // checked, so one non-object anywhere gives no results.
    const auto visit = [&](QByteArrayView result) {
        if (!result.startsWith('{'))
            allObjects = false;
        else if (!firstResult)
            firstResult = result;
    };
    switch (JsonListWalk::elementsUnder(bytes, "results", visit)) {
    case JsonListWalk::Result::noArray:
        return {};
    case JsonListWalk::Result::elements:
        if (!allObjects || !firstResult)
            return {};
        // When the walk of the first result's extensions can't vouch for its text, the switch
        // falls through to a full parse of the document.
        if (std::optional<QList<DirectoryEntry>> walked
            = walkedListUnder(*firstResult, "extensions", &DirectoryEntry::marketplaceExtension, limit))
            return *walked;
        break;
    case JsonListWalk::Result::unsure:
        break;
    }

    const QJsonValue document = json::parse(bytes);
    if (!document.isObject())
        return {};
    const std::optional<QList<QJsonObject>> results = objectsOf(document.toObject().value(QStringLiteral("results")));
    // Only the first result's extensions count, just as on the walked path.
    if (!results || results->isEmpty())
        return {};
    return readAll(results->first().value(QStringLiteral("extensions")), &DirectoryEntry::marketplaceExtension, limit);
}

std::optional<DirectoryEntry> DirectoryEntry::marketplaceExtension(const QJsonObject& object)
{
    const std::optional<QJsonObject> publisher = objectAt(object, QStringLiteral("publisher"));
    const std::optional<QString> publisherName
        = publisher ? stringAt(*publisher, QStringLiteral("publisherName")) : std::nullopt;
    const std::optional<QString> extensionName = stringAt(object, QStringLiteral("extensionName"));
    if (!publisherName || !extensionName)
        return std::nullopt;

    DirectoryEntry entry;
    // For example, publisher "MS-Python" and extension "Python" give the id "ms-python.python".
    entry.id = (*publisherName + u'.' + *extensionName).toLower();
    entry.title = stringAt(object, QStringLiteral("displayName")).value_or(*extensionName);
    entry.summary = stringAt(object, QStringLiteral("shortDescription"));

    const std::optional<QList<QJsonObject>> versions = objectsOf(object.value(QStringLiteral("versions")));
    if (versions && !versions->isEmpty()) {
        // Only the first entry of versions is read; the query asks for the latest version only.
        const QJsonObject& latest = versions->first();
        entry.version = stringAt(latest, QStringLiteral("version"));
        const QList<QJsonObject> files = objectsOf(latest.value(QStringLiteral("files"))).value_or(QList<QJsonObject>());
        for (const QJsonObject& file : files) {
            const std::optional<QString> assetType = stringAt(file, QStringLiteral("assetType"));
            if (assetType && assetType->endsWith(QLatin1String("Icons.Default"))) {
                // The first icon file decides, with or without an address.
                entry.iconURL = urlFrom(stringAt(file, QStringLiteral("source")));
                break;
            }
        }
    }

    const QList<QJsonObject> statistics
        = objectsOf(object.value(QStringLiteral("statistics"))).value_or(QList<QJsonObject>());
    for (const QJsonObject& statistic : statistics) {
        // The first install statistic decides, with its value truncated. For example, 1234.7 gives
        // 1234.
        if (stringAt(statistic, QStringLiteral("statisticName")) == QStringLiteral("install")) {
            entry.popularity = truncatedAt(statistic, QStringLiteral("value"));
            break;
        }
    }
    return entry;
}

QList<DirectoryEntry> DirectoryEntry::openVSXResults(const QByteArray& bytes, qsizetype limit)
{
    return listUnder(bytes, QStringLiteral("extensions"), &DirectoryEntry::openVSXExtension, limit);
}

std::optional<DirectoryEntry> DirectoryEntry::openVSXExtension(const QJsonObject& object)
{
    const std::optional<QString> namespaceName = stringAt(object, QStringLiteral("namespace"));
    const std::optional<QString> name = stringAt(object, QStringLiteral("name"));
    if (!namespaceName || !name)
        return std::nullopt;
    const std::optional<QJsonObject> files = objectAt(object, QStringLiteral("files"));
    // The id is lowercased as "namespace.name". The icon comes from files.icon, and a
    // downloadCount with a fraction gives no popularity.
    return DirectoryEntry{(*namespaceName + u'.' + *name).toLower(),
                          stringAt(object, QStringLiteral("displayName")).value_or(*name),
                          stringAt(object, QStringLiteral("description")),
                          stringAt(object, QStringLiteral("version")),
                          files ? urlFrom(stringAt(*files, QStringLiteral("icon"))) : std::nullopt,
                          integerAt(object, QStringLiteral("downloadCount"))};
}

QList<DirectoryEntry> DirectoryEntry::npmSearchResults(const QByteArray& bytes, qsizetype limit)
{
    return listUnder(bytes, QStringLiteral("objects"), &DirectoryEntry::npmSearchObject, limit);
}

std::optional<DirectoryEntry> DirectoryEntry::npmSearchObject(const QJsonObject& object)
{
    const std::optional<QJsonObject> package = objectAt(object, QStringLiteral("package"));
    if (!package)
        return std::nullopt;
    std::optional<DirectoryEntry> entry = npmVersionObject(*package);
    if (!entry)
        return std::nullopt;
    if (const std::optional<QJsonObject> downloads = objectAt(object, QStringLiteral("downloads")))
        entry->popularity = integerAt(*downloads, QStringLiteral("monthly"));
    return entry;
}

std::optional<DirectoryEntry> DirectoryEntry::npmPackage(const QByteArray& bytes)
{
    const std::optional<QJsonObject> document = topLevelObject(bytes);
    return document ? npmVersionObject(*document) : std::nullopt;
}

QList<DirectoryEntry> DirectoryEntry::crateResults(const QByteArray& bytes, qsizetype limit)
{
    return listUnder(bytes, QStringLiteral("crates"), crateObject, limit);
}

std::optional<DirectoryEntry> DirectoryEntry::crateDocument(const QByteArray& bytes)
{
    const std::optional<QJsonObject> document = topLevelObject(bytes);
    const std::optional<QJsonObject> crate = document ? objectAt(*document, QStringLiteral("crate")) : std::nullopt;
    // The crate object sits under "crate" at the top level and is read like one search result.
    return crate ? crateObject(*crate) : std::nullopt;
}

std::optional<DirectoryEntry> DirectoryEntry::pypiPackage(const QByteArray& bytes)
{
    const std::optional<QJsonObject> document = topLevelObject(bytes);
    const std::optional<QJsonObject> info = document ? objectAt(*document, QStringLiteral("info")) : std::nullopt;
    if (!info)
        return std::nullopt;
    const std::optional<QString> name = stringAt(*info, QStringLiteral("name"));
    if (!name)
        return std::nullopt;
    // Only the id is lowercased. For example, "Django" gives the id "django" and keeps "Django" as
    // the title.
    return DirectoryEntry{name->toLower(), *name, stringAt(*info, QStringLiteral("summary")),
                          stringAt(*info, QStringLiteral("version")), std::nullopt, std::nullopt};
}

QByteArray DirectoryEntry::marketplaceQuery(const QList<Criterion>& criteria, int pageSize)
{
    // Only VS Code extensions: the product target comes first.
    QJsonArray criteriaArray{QJsonObject{{QStringLiteral("filterType"), 8},
                                         {QStringLiteral("value"), QStringLiteral("Microsoft.VisualStudio.Code")}}};
    // The caller's criteria follow the product target in order, each as a filterType and value
    // pair.
    for (const Criterion& criterion : criteria)
        criteriaArray.append(
            QJsonObject{{QStringLiteral("filterType"), criterion.filterType}, {QStringLiteral("value"), criterion.value}});
    const QJsonObject filter{{QStringLiteral("criteria"), criteriaArray}, {QStringLiteral("pageSize"), pageSize}};
    // 2 + 16 + 128 + 256 + 512: files, version properties, asset addresses,
    // statistics, latest version only.
    const QJsonObject body{{QStringLiteral("filters"), QJsonArray{filter}}, {QStringLiteral("flags"), 914}};
    return json::writeCompact(body);
}

size_t qHash(const DirectoryEntry& entry, size_t seed) noexcept
{
    // Each optional is hashed with its has_value flag, so an absent summary and an empty one hash
    // apart.
    return qHashMulti(seed, entry.id, entry.title, entry.summary.value_or(QString()), entry.summary.has_value(),
                      entry.version.value_or(QString()), entry.version.has_value(), entry.iconURL.value_or(QUrl()),
                      entry.iconURL.has_value(), entry.popularity.value_or(0), entry.popularity.has_value());
}

} // namespace tolva
