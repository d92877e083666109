/*
 * Builds the App Store service addresses for a search, an id lookup and the top free chart from
 * the service address in the current settings, and turns the JSON answers into catalogue entries.
 * A search or lookup answer is decoded result by result into App, and entry then keeps only Mac
 * software with a positive id. A chart answer yields only app ids, which lookupURL can turn into
 * one lookup for their entries.
 */
#include "catalog/AppStoreSearch.h"

#include "model/Json.h"
#include "model/Settings.h"
#include "model/Text.h"
#include "system/Http.h"

#include <QJsonArray>
#include <QStringList>

namespace tolva::AppStoreSearch {
namespace {

// Gives the first line that holds any character, so a description starting with blank lines still
// yields a summary: "\n\nEditor\nMore" gives "Editor". A line of only spaces counts as non-empty.
std::optional<QString> firstNonEmptyLine(const std::optional<QString>& description)
{
    if (!description)
        return std::nullopt;
    const QStringList pieces = description->split(u'\n', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.first();
}

// The 512 address is used whenever it is present, even when it does not parse; the 100 address is
// tried only when the 512 one is absent.
std::optional<QUrl> artwork(const App& app)
{
    if (app.artworkUrl512)
        return CatalogEntry::parseURL(*app.artworkUrl512);
    if (app.artworkUrl100)
        return CatalogEntry::parseURL(*app.artworkUrl100);
    return std::nullopt;
}

// Reads entry.id.attributes["im:id"] as a string; a missing level or a wrong type throws from the
// reader and so fails the whole chart answer.
QString chartID(const QJsonValue& entry)
{
    const json::ObjectReader reader(entry);
    return reader.required(QStringLiteral("id"), [](const QJsonValue& id) {
        return json::ObjectReader(id).required(QStringLiteral("attributes"), [](const QJsonValue& attributes) {
            return json::ObjectReader(attributes).requiredString(QStringLiteral("im:id"));
        });
    });
}

} // namespace

App App::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    return {reader.requiredInteger(QStringLiteral("trackId")),
            reader.requiredString(QStringLiteral("trackName")),
            reader.optionalString(QStringLiteral("kind")),
            reader.optionalString(QStringLiteral("description")),
            reader.optionalString(QStringLiteral("trackViewUrl")),
            reader.optionalString(QStringLiteral("artworkUrl512")),
            reader.optionalString(QStringLiteral("artworkUrl100"))};
}

QUrl searchURL(const QString& text)
{
    // Only unreserved characters stay as they are, so "c++" is not read as
    // "c  " and "a&b" does not start another query item.
    const QString query = QStringLiteral("entity=macSoftware&limit=25&term=")
        + QString::fromLatin1(QUrl::toPercentEncoding(text));
    return http::endpoint(Settings::current().appStore, QStringLiteral("/search"), query);
}

// The ids are joined with commas into one query, "id=1,2" for {1, 2}; an empty list gives "id="
// with no ids at all.
QUrl lookupURL(const QList<qint64>& ids)
{
    QStringList decimals;
    decimals.reserve(ids.size());
    for (const qint64 id : ids)
        decimals.append(QString::number(id));
    return http::endpoint(Settings::current().appStore, QStringLiteral("/lookup"),
                          QStringLiteral("id=") + decimals.join(u','));
}

QUrl topChartURL()
{
    // Built from the settings in force rather than once, so that a changed
    // service address is honoured.
    return http::endpoint(Settings::current().appStore, QStringLiteral("/us/rss/topfreemacapps/limit=50/json"));
}

QList<qint64> chartIDs(const QByteArray& answer)
{
    const json::ObjectReader reader(json::parse(answer));
    const QStringList texts = reader.required(QStringLiteral("feed"), [](const QJsonValue& feed) {
        return json::ObjectReader(feed).requiredList(QStringLiteral("entry"), chartID);
    });
    QList<qint64> ids;
    // Chart ids arrive as strings; one that does not parse as an integer is dropped instead of
    // failing the answer, so the list can be shorter than the chart.
    for (const QString& text : texts) {
        if (const auto id = text::parseInteger(text))
            ids.append(*id);
    }
    return ids;
}

QList<CatalogEntry> entries(const QByteArray& answer)
{
    const json::ObjectReader reader(json::parse(answer));
    // trackId and trackName are required, so one result lacking either throws and fails the whole
    // answer, while results of another kind are only filtered out below.
    const QList<App> apps = reader.requiredList(QStringLiteral("results"), App::decode);
    QList<CatalogEntry> result;
    for (const App& app : apps) {
        if (auto made = entry(app))
            result.append(std::move(*made));
    }
    return result;
}

// A result whose kind is missing is rejected as well, because an empty optional never equals
// "mac-software". The summary is the first non-empty line of the description and the link is the
// store page, when it parses.
std::optional<CatalogEntry> entry(const App& app)
{
    // An id below 1 names no app and could not be stored or passed to mas.
    if (app.kind != QLatin1String("mac-software") || app.trackId <= 0)
        return std::nullopt;
    CatalogEntry made{Item::mas(app.trackId, app.trackName), app.trackName, firstNonEmptyLine(app.description),
                      app.trackViewUrl ? CatalogEntry::parseURL(*app.trackViewUrl) : std::nullopt, 0, false};
    // The name becomes a path inside an application folder: a name with a
    // slash names no bundle there.
    if (!app.trackName.contains(u'/'))
        made.appBundleName = CatalogEntry::bundleFileName(app.trackName + QStringLiteral(".app"));
    made.iconURL = artwork(app);
    return made;
}

} // namespace tolva::AppStoreSearch
