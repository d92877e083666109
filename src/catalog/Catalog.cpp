/*
 * Holds the catalogue entries and answers text searches over them. The constructor builds
 * everything once: a lookup from item to its first position, one flat text with spans for each
 * entry's name, lower-cased title and summary, a character fingerprint per entry, and a rank order
 * by installs and then title. search walks that rank order, skips entries whose fingerprint cannot
 * hold the query, sorts the matches into four classes and returns indices together with a shared
 * reference to the data, so Results read the same entries. versions lists a formula's @-siblings,
 * newest first.
 */
#include "catalog/Catalog.h"

#include "model/Text.h"

#include <algorithm>
#include <numeric>

namespace tolva {
namespace {

QString composedLower(const QString& text)
{
    // Lower-casing and then composing makes "É" typed as E plus a combining accent equal to the
    // lower-cased precomposed "É".
    return text.toLower().normalized(QString::NormalizationForm_C);
}

// Compares by Unicode scalar value rather than by UTF-16 code unit, which
// differ only where surrogates meet the characters above them.
int compareScalars(QStringView a, QStringView b)
{
    const qsizetype length = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        // Only the first differing unit decides; when one text is a prefix of the other the length
        // test below puts the shorter one first.
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Lift surrogates above the rest of the basic plane.
        if (x >= 0xD800)
            x = x >= 0xE000 ? x - 0x800 : x + 0x2000;
        if (y >= 0xD800)
            y = y >= 0xE000 ? y - 0x800 : y + 0x2000;
        // For example, U+FF01 against the high surrogate 0xD83D: the first becomes 0xF701 and the
        // second 0xF83D, so the character outside the basic plane sorts after, as its scalar value
        // does.
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A comparison in which runs of digits compare by value: tool@13 > tool@9.
int compareNumeric(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // When both sides are at a digit, the whole runs are compared as numbers: leading zeros
        // are dropped and the longer run is the larger. "007" and "7" are equal, and the scan goes
        // on after both runs.
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            QStringView runA = a.sliced(i, endA - i);
            QStringView runB = b.sliced(j, endB - j);
            while (runA.size() > 1 && runA.front() == u'0')
                runA = runA.sliced(1);
            while (runB.size() > 1 && runB.front() == u'0')
                runB = runB.sliced(1);
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int order = runA.compare(runB); order != 0)
                return order < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        // Any other characters are compared one at a time by scalar value.
        if (a[i] != b[j])
            return compareScalars(a.sliced(i, 1), b.sliced(j, 1));
        ++i;
        ++j;
    }
    if (i == a.size() && j == b.size())
        return 0;
    // The text that runs out first sorts first: "tool" comes before "tool@2".
    return i == a.size() ? -1 : 1;
}

// Class 0 is an exact name or title, or an empty query; 1 is a prefix of either; 2 is anywhere in
// either; 3 is only in the summary. A lower class is the better match, and the query is expected
// to be lower-cased and composed like the texts.
std::optional<qsizetype> classOf(QStringView query, QStringView name, QStringView title, QStringView summary)
{
    if (query.isEmpty() || name == query || title == query)
        return 0;
    if (name.startsWith(query) || title.startsWith(query))
        return 1;
    if (name.contains(query) || title.contains(query))
        return 2;
    if (summary.contains(query))
        return 3;
    return std::nullopt;
}

// A rough summary of which characters and character pairs a text holds.
// Every match class needs the query inside one of an entry's texts, so an
// entry whose fingerprint lacks a bit of the query's cannot match; most of
// the catalogue is passed over this way without touching its text.
struct Fingerprint {
    quint64 characters = 0;
    std::array<quint64, 4> pairs{};

    // Each unit sets bit (unit & 63), and each adjacent pair sets one of 256 bits: in "ab", 'a'
    // (0x61) sets character bit 33, and the pair gives ((0x61 << 5) ^ 0x62) & 255 = 66, which is
    // bit 2 of pairs[1]. Different texts can share bits, so a covered fingerprint only means a
    // match is possible.
    void add(QStringView text)
    {
        char16_t previous = 0;
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            characters |= quint64(1) << (unit & 63);
            if (previous != 0) {
                const unsigned pair = ((unsigned(previous) << 5) ^ unit) & 255;
                pairs[pair >> 6] |= quint64(1) << (pair & 63);
            }
            previous = unit;
        }
    }

    bool covers(const Fingerprint& other) const
    {
        // Every bit the query sets must also be set here; an empty query sets none and is covered
        // by every entry.
        return (characters & other.characters) == other.characters
            && (pairs[0] & other.pairs[0]) == other.pairs[0] && (pairs[1] & other.pairs[1]) == other.pairs[1]
            && (pairs[2] & other.pairs[2]) == other.pairs[2] && (pairs[3] & other.pairs[3]) == other.pairs[3];
    }
};

// Appends the lower-cased, composed text; plain ASCII takes a short cut.
void appendComposedLower(QString& out, const QString& text)
{
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        out += composedLower(text);
        return;
    }
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // For ASCII, moving A–Z up by 32 gives the same text as lower-casing and composing.
        out += QChar(unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit);
    }
}

// Offsets and lengths are 32-bit, so the combined key text has to stay below 2^31 UTF-16 units.
struct Span {
    qint32 offset = 0;
    qint32 length = 0;
};

} // namespace

struct Catalog::Data {
    QList<CatalogEntry> entries;
    // Maps each item to its first position in entries; a later duplicate is reached only by
    // iterating.
    QHash<Item, qsizetype> index;
    Aliases aliases;

    // The search keys: every name, lower-cased title and summary in one text.
    struct Key {
        Span name;
        Span title;
        Span summary;
        Fingerprint fingerprint;
        Item::Kind kind = Item::Kind::formula;
        // Retired entries stay in entries and in the index, but search skips them through this
        // flag.
        bool live = true;
    };
    QString text;
    std::vector<Key> keys;
    // Entries by installs (most first), then title, then catalogue order:
    // the order within every match class, computed once.
    std::vector<qint32> rankOrder;

    QStringView view(Span span) const { return QStringView(text).sliced(span.offset, span.length); }
};

Catalog::Catalog()
    : Catalog(QList<CatalogEntry>())
{
}

Catalog::Catalog(QList<CatalogEntry> entries, Aliases aliases)
{
    auto data = std::make_shared<Data>();
    data->entries = std::move(entries);
    data->aliases = std::move(aliases);
    data->aliases.squeeze();
    const qsizetype count = data->entries.size();
    data->index.reserve(count);
    data->keys.resize(count);
    QStringList composedTitles;
    composedTitles.reserve(count);
    qsizetype length = 0;
    for (const CatalogEntry& entry : data->entries)
        length += entry.title.size() * 2 + entry.summary.value_or(QString()).size() + 16;
    data->text.reserve(length);

    const auto append = [&data](const QString& text, bool lower) {
        Span span{qint32(data->text.size()), 0};
        if (lower)
            appendComposedLower(data->text, text);
        else
            data->text += text;
        span.length = qint32(data->text.size() - span.offset);
        return span;
    };
    for (qsizetype i = 0; i < count; ++i) {
        const CatalogEntry& entry = data->entries.at(i);
        // Only the first occurrence of an item is indexed, so entry() returns the first of any
        // duplicates.
        if (!data->index.contains(entry.item))
            data->index.insert(entry.item, i);
        Data::Key& key = data->keys[i];
        // The names of items that have a ref are kept in their own case, while an App Store item's
        // name is lower-cased like titles and summaries.
        if (const Ref* ref = entry.item.ref())
            key.name = append(ref->name, false);
        else
            key.name = append(entry.item.masApp()->name, true);
        key.title = append(entry.title, true);
        // A missing summary gets an empty span at the current end, so view() still yields a valid
        // empty text.
        key.summary = entry.summary ? append(*entry.summary, true) : Span{qint32(data->text.size()), 0};
        key.kind = entry.item.kind();
        // Only an entry whose retired value equals true is left out of searches.
        key.live = entry.retired != true;
        // These composed titles serve only the rank sort below and are dropped when the
        // constructor ends.
        composedTitles.append(entry.title.normalized(QString::NormalizationForm_C));
    }
    // Fingerprints are made from the same spans that classOf searches, so a skipped entry could
    // not have matched.
    for (Data::Key& key : data->keys) {
        key.fingerprint.add(data->view(key.name));
        key.fingerprint.add(data->view(key.title));
        key.fingerprint.add(data->view(key.summary));
    }

    data->rankOrder.resize(count);
    std::iota(data->rankOrder.begin(), data->rankOrder.end(), 0);
    // stable_sort keeps catalogue order as the third key, for entries with equal installs and
    // equal titles.
    std::stable_sort(data->rankOrder.begin(), data->rankOrder.end(), [&](qint32 a, qint32 b) {
        const qint64 installsA = data->entries.at(a).installs;
        const qint64 installsB = data->entries.at(b).installs;
        if (installsA != installsB)
            return installsA > installsB;
        return compareScalars(composedTitles.at(a), composedTitles.at(b)) < 0;
    });
    d = std::move(data);
}

const QList<CatalogEntry>& Catalog::entries() const
{
    return d->entries;
}

const Catalog::Aliases& Catalog::aliases() const
{
    return d->aliases;
}

Item Catalog::canonical(const Item& item) const
{
    // A formula already in the catalogue comes back as it is, so an alias never hides a real
    // entry; casks and App Store items are never aliased.
    if (!item.isFormula() || d->aliases.isEmpty() || d->index.contains(item))
        return item;
    // Looked up by the ref's text; a name without an alias comes back unchanged.
    const auto alias = d->aliases.constFind(item.ref()->text());
    return alias == d->aliases.cend() ? item : Item::formula(*alias);
}

const CatalogEntry* Catalog::entry(const Item& item) const
{
    const auto it = d->index.constFind(item);
    return it == d->index.cend() ? nullptr : &d->entries.at(it.value());
}

QString Catalog::prepareQuery(const QString& query)
{
    // Applies the same lower-casing and composition as the key texts after trimmedSpaces, so
    // "Firefox" and "firefox" give the same query.
    return composedLower(text::trimmedSpaces(query));
}

std::optional<Catalog::MatchClass> Catalog::matchClass(const QString& preparedQuery,
                                                       const std::array<QString, 2>& names, const QString& summary)
{
    const auto found = classOf(preparedQuery, names[0], names[1], summary);
    return found ? std::optional<MatchClass>(MatchClass(*found)) : std::nullopt;
}

// The order search produces for two entries: class first, then installs descending, then composed
// title by scalar value. Entries that tie on all three compare as not less, so a stable sort
// leaves them where they were.
bool Catalog::searchOrder(MatchClass firstClass, const CatalogEntry& first, MatchClass secondClass,
                          const CatalogEntry& second)
{
    if (firstClass != secondClass)
        return firstClass < secondClass;
    if (first.installs != second.installs)
        return first.installs > second.installs;
    return compareScalars(first.title.normalized(QString::NormalizationForm_C),
                          second.title.normalized(QString::NormalizationForm_C))
        < 0;
}

Catalog::Results Catalog::search(const QString& query, std::optional<Item::Kind> kind,
                                 std::optional<qsizetype> maximum) const
{
    const QString prepared = prepareQuery(query);
    const Data& data = *d;
    // A negative maximum counts as 0 and returns no results, and no maximum allows every entry.
    const qsizetype limit = maximum ? std::max<qsizetype>(0, *maximum) : qsizetype(data.keys.size());
    Results results;
    // The shared data is held even when the result is empty, so begin() and end() have an entry
    // list to point into.
    results.m_data = d;
    if (limit == 0)
        return results;

    Fingerprint wanted;
    wanted.add(prepared);
    // Walking in rank order and filling one bucket per class gives the
    // sorted result without sorting.
    std::array<QList<qint32>, 4> buckets;
    for (const qint32 i : data.rankOrder) {
        const Data::Key& key = data.keys[i];
        // The cheap tests come first: retired entries, entries of another kind and fingerprints
        // lacking a query bit are skipped before any text is searched.
        if (!key.live || (kind && key.kind != *kind) || !key.fingerprint.covers(wanted))
            continue;
        const auto found = classOf(prepared, data.view(key.name), data.view(key.title), data.view(key.summary));
        if (!found)
            continue;
        // Entries arrive in rank order, so each bucket is already sorted within its class.
        buckets[*found].append(i);
        // Class 0 comes first: once it alone reaches the limit, stop.
        if (*found == 0 && buckets[0].size() >= limit)
            break;
    }

    results.m_indices = std::move(buckets[0]);
    // Buckets are joined best class first until the limit is reached and then cut: with limit 5
    // and buckets of 2, 4, 1 and 0, classes 0 and 1 give 6, which is cut to 5.
    for (qsizetype c = 1; c < 4 && results.m_indices.size() < limit; ++c)
        results.m_indices += buckets[c];
    if (results.m_indices.size() > limit)
        results.m_indices.resize(limit);
    return results;
}

const CatalogEntry& Catalog::Results::at(qsizetype i) const
{
    // i must be below size(); it indexes the result order, not the catalogue.
    return m_data->entries.at(m_indices.at(i));
}

Catalog::Results::const_iterator Catalog::Results::begin() const
{
    // A Results that holds no data hands the iterator a null entry list.
    return const_iterator(m_data ? &m_data->entries : nullptr, m_indices.constData());
}

Catalog::Results::const_iterator Catalog::Results::end() const
{
    return const_iterator(m_data ? &m_data->entries : nullptr, m_indices.constData() + m_indices.size());
}

QList<CatalogEntry> Catalog::Results::toList() const
{
    QList<CatalogEntry> list;
    list.reserve(size());
    for (const CatalogEntry& entry : *this)
        list.append(entry);
    return list;
}

QList<Item> Catalog::versions(const Item& item) const
{
    // Tapped formulas, casks and App Store items have no version list.
    if (!item.isFormula() || item.ref()->tap)
        return {};
    const QString& name = item.ref()->name;
    const QString firstPiece = name.section(u'@', 0, 0, QString::SectionSkipEmpty);
    const QString base = firstPiece.isEmpty() ? name : firstPiece;
    const QString prefix = base + u'@';

    // Every sibling is an untapped formula, so its name says it all.
    QStringList siblings;
    for (const CatalogEntry& entry : d->entries) {
        // Retired formulas are left out, and tapped ones are left out just below.
        if (!entry.item.isFormula() || entry.retired == true)
            continue;
        const Ref& ref = *entry.item.ref();
        if (!ref.tap && (ref.name == base || ref.name.startsWith(prefix)))
            siblings.append(ref.name);
    }
    // A formula with no @-sibling gets an empty list rather than a list of itself; the item asked
    // about does not have to be in the catalogue.
    if (siblings.size() < 2)
        return {};
    std::stable_sort(siblings.begin(), siblings.end(), [&](const QString& a, const QString& b) {
        const bool aIsBase = a == base;
        const bool bIsBase = b == base;
        if (aIsBase != bIsBase)
            return aIsBase;
        return compareNumeric(a, b) > 0;
    });
    QList<Item> result;
    result.reserve(siblings.size());
    for (const QString& sibling : siblings)
        result.append(Item::formula(Ref{std::nullopt, sibling}));
    return result;
}

} // namespace tolva
