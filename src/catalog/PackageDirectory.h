#pragma once

#include "catalog/DirectoryEntry.h"
#include "model/Editor.h"
#include "model/PackageManager.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tolva {

// What the public registries know about editor extensions and global
// packages: lookups of one extension or package (cached for the life of the
// object, misses and failures included, and shared while under way) and
// searches (always asked anew).
//
// Lives on the thread that made it, which must run an event loop; every
// call comes from that thread. Calls interleave at their network waits, so
// two overlapping lookups of one key make one request. The npm registry is
// the one the user's npm is configured with, read once with `npm config get
// registry` and kept. Answers are read on the shared thread pool, never on
// the calling thread: they may run to many megabytes.
class PackageDirectory {
public:
    using Lookup = std::optional<DirectoryEntry>;
    // The uncached work of one lookup; it may throw.
    using Loader = std::function<QCoro::Task<Lookup>()>;

    // The HTTP client of every request: its manager and User-Agent header.
    struct Session {
        QNetworkAccessManager* manager = nullptr;
        QByteArray userAgent;
    };

    // With no manager, the directory makes its own. A given manager must
    // outlive every request of the directory.
    explicit PackageDirectory(QNetworkAccessManager* manager = nullptr);
    ~PackageDirectory();
    PackageDirectory(const PackageDirectory&) = delete;
    PackageDirectory& operator=(const PackageDirectory&) = delete;

    // The one instance of the process, made at first use on the main thread.
    static PackageDirectory& shared();

    Session session() const;

    // The registry's entry for an extension or package, or none; never
    // throws. Cached under "vscode:publisher.name", "npm:name" and so on,
    // with the identifier or name exactly as given.
    QCoro::Task<Lookup> extension(Editor editor, QString identifier);
    QCoro::Task<Lookup> package(PackageManager manager, QString name);

    // The most results a search gives.
    static constexpr int searchLimit = 40;

    // Up to searchLimit results in the registry's order, however many it
    // sends; a text of blanks gives none without asking. Throws FetchError,
    // UrlError, JsonError, or (npm) the errors of reading npm's registry
    // setting. pipx and uv have no search: the text, when it is a valid
    // package name, is looked up (cached) instead.
    QCoro::Task<QList<DirectoryEntry>> searchExtensions(QString text, Editor editor);
    QCoro::Task<QList<DirectoryEntry>> searchPackages(QString text, PackageManager manager);

    // The cached value under `key`, or the running lookup's, or the value of
    // a new lookup through `loader` (an error counts as none). Never throws.
    QCoro::Task<Lookup> cached(QString key, Loader loader);

    // Uncached lookups. A text that fails its record's check gives none
    // without a request. Throw the request's or the reader's error.
    // `npmRegistry` is needed for npm only.
    static QCoro::Task<Lookup> loadExtension(Session session, Editor editor, QString identifier);
    static QCoro::Task<Lookup> loadPackage(Session session, PackageManager manager, QString name,
                                           std::optional<QUrl> npmRegistry = std::nullopt);

    // The largest answer read: registry documents are a few MB at most (a
    // PyPI project with many releases is the largest).
    static constexpr qint64 answerByteLimit = qint64(16) << 20;

    // A GET with a 15-second time-out; the body of a 200 answer. Any other
    // answer throws FetchError::http with its status, and a body over
    // answerByteLimit UrlError::Code::dataLengthExceedsMaximum.
    static QCoro::Task<QByteArray> get(Session session, QUrl url);
    // A JSON POST with a 60-second time-out; the body of a 200 answer. Any
    // other answer throws FetchError::http with its status, and a body over
    // answerByteLimit UrlError::Code::dataLengthExceedsMaximum.
    static QCoro::Task<QByteArray> postJSON(Session session, QUrl url, QByteArray body);

    // A search text as one query value: everything but letters, digits and
    // -._~!$'()*,/:;@ is percent-encoded as UTF-8 (so & = + # ? and blanks are).
    static QString escapeQuery(const QString& text);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tolva
