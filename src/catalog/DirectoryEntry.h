#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <limits>
#include <optional>

namespace tolva {

// One result of a package or extension registry: what the setup editors
// show beside an extension or a global package. Identified by `id`.
//
// The readers turn each registry's JSON into entries. Every reader that
// takes bytes throws JsonError when they are not JSON; any other surprise in
// the shape gives an empty list or no entry, never an error. Entries keep
// the registry's order. The list readers keep at most `limit` entries and
// build no more; they read an answer element by element, so that one of
// many thousands of results costs little more than its bytes.
struct DirectoryEntry {
    QString id;    // what a setup stores: the package name, or publisher.name in lower case
    QString title; // the name to show
    std::optional<QString> summary;
    std::optional<QString> version; // the latest
    std::optional<QUrl> iconURL;    // extensions only
    std::optional<qint64> popularity; // installs or downloads, as the registry counts them

    QJsonValue encode() const;
    static DirectoryEntry decode(const QJsonValue& value);

    static constexpr qsizetype allEntries = std::numeric_limits<qsizetype>::max();

    // Visual Studio Marketplace extension query answers.
    static QList<DirectoryEntry> marketplaceResults(const QByteArray& bytes, qsizetype limit = allEntries);
    static std::optional<DirectoryEntry> marketplaceExtension(const QJsonObject& object);
    // Open VSX: a search answer, and one extension (also a whole lookup document).
    static QList<DirectoryEntry> openVSXResults(const QByteArray& bytes, qsizetype limit = allEntries);
    static std::optional<DirectoryEntry> openVSXExtension(const QJsonObject& object);
    // npm registry: a search answer, one of its objects, a version document.
    static QList<DirectoryEntry> npmSearchResults(const QByteArray& bytes, qsizetype limit = allEntries);
    static std::optional<DirectoryEntry> npmSearchObject(const QJsonObject& object);
    static std::optional<DirectoryEntry> npmPackage(const QByteArray& bytes);
    // Cargo registry: a search answer and one crate's document.
    static QList<DirectoryEntry> crateResults(const QByteArray& bytes, qsizetype limit = allEntries);
    static std::optional<DirectoryEntry> crateDocument(const QByteArray& bytes);
    // PyPI's JSON document of one project.
    static std::optional<DirectoryEntry> pypiPackage(const QByteArray& bytes);

    // One criterion of a Marketplace query.
    struct Criterion {
        int filterType = 0;
        QString value;
    };
    // Filter types of the queries made here.
    static constexpr int exactNameFilter = 7;  // publisher.name
    static constexpr int searchTextFilter = 10;
    // The compact JSON body of a Marketplace extension query for VS Code
    // extensions, latest version only, with files, properties, asset
    // addresses and statistics.
    static QByteArray marketplaceQuery(const QList<Criterion>& criteria, int pageSize);

    bool operator==(const DirectoryEntry&) const = default;
};

size_t qHash(const DirectoryEntry& entry, size_t seed = 0) noexcept;

} // namespace tolva
