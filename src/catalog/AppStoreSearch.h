#pragma once

#include "catalog/CatalogEntry.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The App Store search service: building its search, lookup and top-chart
// addresses and reading its answers into catalogue entries.
namespace tolva::AppStoreSearch {

// One result of a search or lookup.
struct App {
    qint64 trackId = 0;
    QString trackName;
    std::optional<QString> kind;
    std::optional<QString> description;
    std::optional<QString> trackViewUrl;
    std::optional<QString> artworkUrl512;
    std::optional<QString> artworkUrl100;

    static App decode(const QJsonValue& value);
};

// The search for Mac apps matching `text`, as the user typed it: every
// character with a meaning in a query ("+", "&", "=", ...) is percent-encoded.
QUrl searchURL(const QString& text);
// One lookup for all the ids.
QUrl lookupURL(const QList<qint64>& ids);
// The 50 most popular free Mac apps of the United States store.
QUrl topChartURL();

// The app ids of a top-chart answer, in chart order; ids that are not
// numbers are skipped. Throws JsonError when the answer has another shape.
QList<qint64> chartIDs(const QByteArray& answer);
// The entries of the Mac apps in a search or lookup answer, in answer
// order. Throws JsonError when the answer has another shape.
QList<CatalogEntry> entries(const QByteArray& answer);
// Nothing when the result is not a Mac app.
std::optional<CatalogEntry> entry(const App& app);

} // namespace tolva::AppStoreSearch
