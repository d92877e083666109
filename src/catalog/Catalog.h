#pragma once

#include "catalog/CatalogEntry.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <compare>
#include <iterator>
#include <memory>
#include <optional>

namespace tolva {

// The Homebrew catalogue as the program sees it: every entry in catalogue
// order, an index by item and a precomputed search key per entry. Built once
// per download or cache load, then only read; copies are cheap and safe to
// use on any thread.
class Catalog {
public:
    // --- Reading the Homebrew formulae service's documents ---

    struct RawFormula {
        QString name;
        std::optional<QString> desc;
        std::optional<QString> homepage;
        bool deprecated = false;
        bool disabled = false;
        // Read leniently: a value of another shape counts as absent, so an
        // odd alias never costs the whole catalogue.
        std::optional<QString> full_name; // "owner/repo/name" for a tap's formula
        QStringList aliases;
        QStringList oldnames; // also the older single "oldname"

        static RawFormula decode(const QJsonValue& value);
    };

    // One element of an "app" artifact's list.
    struct AppPart {
        std::optional<QString> source;
        std::optional<QString> target;
    };

    // One cask artifact; read from any JSON value without failing.
    struct Artifact {
        QSet<QString> keys;
        std::optional<QString> appName;

        static Artifact read(const QJsonValue& value);
    };

    struct RawCask {
        struct Conflicts {
            std::optional<QStringList> cask;
        };

        QString token;
        std::optional<QString> version;
        std::optional<QStringList> name;
        std::optional<QString> desc;
        std::optional<QString> homepage;
        bool deprecated = false;
        bool disabled = false;
        QList<Artifact> artifacts;
        std::optional<Conflicts> conflicts_with;

        static RawCask decode(const QJsonValue& value);

        // The first name when there is one, otherwise the token.
        QString displayTitle() const;
        bool isLive() const { return !deprecated && !disabled; }
    };

    // Another name Homebrew accepts for a formula ("rg", an old name) as a
    // reference text, to the formula it installs. Names stay lower case; a
    // tap's alias is written with its tap, like the formula's full name.
    using Aliases = QHash<QString, Ref>;

    // Entries from "cask.json", "formula.json" and the two optional analytics
    // documents: formulae first, then casks, each in document order. Throws
    // JsonError when either list does not read. Fills `aliases`, when given,
    // with the formulae's aliases and old names.
    static QList<CatalogEntry> parse(const QByteArray& caskList, const QByteArray& formulaList,
                                     const std::optional<QByteArray>& caskAnalytics,
                                     const std::optional<QByteArray>& formulaAnalytics,
                                     Aliases* aliases = nullptr);

    // The aliases and old names of the formulae; the first formula to claim
    // a name keeps it. Names that don't parse are left out.
    static Aliases aliasesOf(const QList<RawFormula>& formulae);

    // Install counts by package name from one analytics document; `key` is
    // "formula" or "cask". Never fails: an unreadable document counts nothing.
    static QHash<QString, qint64> installCounts(const QByteArray& document, const QString& key);

    // The casks grouped by display title, each group in input order.
    static QHash<QString, QList<RawCask>> casksByTitle(const QList<RawCask>& casks);

    // Nothing when the token is not a valid package name.
    static std::optional<CatalogEntry> caskEntry(const RawCask& cask, const QSet<QString>& sharedTitles,
                                                 const QHash<QString, qint64>& caskCounts);

    // --- Index and search ---

    // 0: empty query or a name equals it; 1: a name starts with it;
    // 2: a name contains it; 3: the summary contains it; none: no match.
    using MatchClass = int;

    class Results;

    Catalog();
    explicit Catalog(QList<CatalogEntry> entries, Aliases aliases = {});

    const QList<CatalogEntry>& entries() const;
    const Aliases& aliases() const;
    // The first entry for the item, or null.
    const CatalogEntry* entry(const Item& item) const;
    // The item Homebrew installs and lists for `item`: a formula known by
    // its own name stays itself (a formula wins over another's alias), an
    // alias or old name becomes its formula; everything else is unchanged.
    Item canonical(const Item& item) const;
    bool isEmpty() const { return entries().isEmpty(); }

    // Live entries matching the query, best first. `kind` limits the result
    // to one kind of item; `maximum` to that many entries.
    Results search(const QString& query, std::optional<Item::Kind> kind = std::nullopt,
                               std::optional<qsizetype> maximum = std::nullopt) const;

    // The live versioned siblings of an untapped formula (python@3.12,
    // python@3.11, ...), or nothing when it has fewer than two.
    QList<Item> versions(const Item& item) const;

    // The query as search compares it: trimmed of spaces and tabs,
    // lower-cased, canonically composed.
    static QString prepareQuery(const QString& query);
    // `names` holds the item's own name and the lower-cased title.
    static std::optional<MatchClass> matchClass(const QString& preparedQuery, const std::array<QString, 2>& names,
                                                const QString& summary);
    // Lower class first, then more installs, then title in code-point order.
    static bool searchOrder(MatchClass firstClass, const CatalogEntry& first, MatchClass secondClass,
                            const CatalogEntry& second);

    bool operator==(const Catalog& other) const
    {
        return entries() == other.entries() && aliases() == other.aliases();
    }

private:
    struct Data;
    std::shared_ptr<const Data> d;
};

// The entries a search found, best first. A view into the catalogue it came
// from, which it keeps alive: an empty query over the whole catalogue
// returns some 14,000 entries, and copying each would cost more than the
// search itself.
class Catalog::Results {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = CatalogEntry;
        using difference_type = qsizetype;
        using pointer = const CatalogEntry*;
        using reference = const CatalogEntry&;

        const_iterator() = default;
        reference operator*() const { return m_entries->at(*m_index); }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return m_entries->at(m_index[n]); }
        const_iterator& operator++() { ++m_index; return *this; }
        const_iterator operator++(int) { auto old = *this; ++m_index; return old; }
        const_iterator& operator--() { --m_index; return *this; }
        const_iterator operator--(int) { auto old = *this; --m_index; return old; }
        const_iterator& operator+=(difference_type n) { m_index += n; return *this; }
        const_iterator& operator-=(difference_type n) { m_index -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_index - b.m_index; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_index <=> b.m_index; }

    private:
        friend class Results;
        const_iterator(const QList<CatalogEntry>* entries, const qint32* index)
            : m_entries(entries)
            , m_index(index)
        {
        }
        const QList<CatalogEntry>* m_entries = nullptr;
        const qint32* m_index = nullptr;
    };
    using value_type = CatalogEntry;
    using size_type = qsizetype;

    Results() = default;

    qsizetype size() const { return m_indices.size(); }
    bool isEmpty() const { return m_indices.isEmpty(); }
    const CatalogEntry& at(qsizetype i) const;
    const CatalogEntry& operator[](qsizetype i) const { return at(i); }
    const_iterator begin() const;
    const_iterator end() const;

    // Copies of the entries, for keeping beyond the catalogue's life.
    QList<CatalogEntry> toList() const;

    bool operator==(const Results& other) const { return toList() == other.toList(); }

private:
    friend class Catalog;
    std::shared_ptr<const Data> m_data;
    QList<qint32> m_indices;
};

} // namespace tolva
