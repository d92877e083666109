#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

namespace tolva {

// What the item preview shows about one catalogue entry beyond the entry
// itself: texts, screenshots, cards of facts and expandable listings. Built
// from one raw document of the Homebrew formulae service or the App Store;
// number, size and date texts follow the user's current locale.
struct AppDetails {
    struct Fact {
        QString label;
        QString value;
        bool operator==(const Fact&) const = default;
    };

    struct Section {
        QString title;
        QList<Fact> facts;
        bool operator==(const Section&) const = default;
    };

    struct Listing {
        QString title;
        QStringList items;
        bool isCode = false; // names or paths, shown in a monospaced face
        bool operator==(const Listing&) const = default;
    };

    std::optional<QString> about;
    std::optional<QString> whatsNew;
    std::optional<QString> caveats;
    QList<QUrl> screenshots;
    QList<Section> sections;
    QList<Listing> listings;
    std::optional<QUrl> downloadURL; // casks only

    bool operator==(const AppDetails&) const = default;

    // The builders. Bytes that are not JSON throw JsonError; JSON that is
    // not the expected object throws DetailsError::notFound. Any other defect
    // only leaves the affected fact, section or listing out.
    static AppDetails cask(const QByteArray& document);
    static AppDetails formula(const QByteArray& document);
    static AppDetails appStore(const QByteArray& document);

    // Appends a section of the present facts, in order; nothing when none is.
    void addSection(const QString& title, const QList<std::optional<Fact>>& facts);

    // The cask artifact keys and the labels shown for them, in display order.
    static const QList<std::pair<QString, QString>>& artifactKinds();
    // (label, period key) of the install counts shown.
    static const QList<std::pair<QString, QString>>& analyticsPeriods();

    // "12 or later" for {">=": ["12"]}, "== 13" for {"==": ["13"]}.
    static std::optional<QString> macOSRequirement(const QJsonValue& value);
    // One optional fact per analytics period of `document`.analytics.`key`.
    static QList<std::optional<Fact>> popularityFacts(const QJsonObject& document, const QString& key);
    // "App: Firefox.app" and the like for one artifact object.
    static QStringList artifactLines(const QJsonObject& artifact);
    // The trash, delete and rmdir paths of the artifact's zap stanzas.
    static QStringList removedPaths(const QJsonObject& artifact);
    // The strings under `key` of each object: a string or a list of strings.
    static QStringList stanzaStrings(const QList<QJsonObject>& stanzas, const QString& key);
    // An internet date-time as a long date in the current locale.
    static std::optional<QString> longDate(const QString& text);

    // The section titles that are not fixed by a document.
    static QString overviewTitle();
    static QString requirementsTitle();
    static QString popularityTitle();
};

size_t qHash(const AppDetails::Fact& fact, size_t seed = 0) noexcept;
size_t qHash(const AppDetails::Section& section, size_t seed = 0) noexcept;
size_t qHash(const AppDetails::Listing& listing, size_t seed = 0) noexcept;

} // namespace tolva
