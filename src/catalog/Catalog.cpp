#include "catalog/Catalog.h"

#include "model/Text.h"

#include <algorithm>
#include <numeric>

namespace tolva {
namespace {

QString composedLower(const QString& text)
{
    return text.toLower().normalized(QString::NormalizationForm_C);
}

// Compares by Unicode scalar value rather than by UTF-16 code unit, which
// differ only where surrogates meet the characters above them.
int compareScalars(QStringView a, QStringView b)
{
    const qsizetype length = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Lift surrogates above the rest of the basic plane.
        if (x >= 0xD800)
            x = x >= 0xE000 ? x - 0x800 : x + 0x2000;
        if (y >= 0xD800)
            y = y >= 0xE000 ? y - 0x800 : y + 0x2000;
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
        if (a[i] != b[j])
            return compareScalars(a.sliced(i, 1), b.sliced(j, 1));
        ++i;
        ++j;
    }
    if (i == a.size() && j == b.size())
        return 0;
    return i == a.size() ? -1 : 1;
}

QString ownName(const Item& item)
{
    if (const Ref* ref = item.ref())
        return ref->name;
    return composedLower(item.masApp()->name);
}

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

} // namespace

struct Catalog::Data {
    QList<CatalogEntry> entries;
    QHash<Item, qsizetype> index;
    // The search keys, one per entry.
    QStringList names;
    QStringList titles;
    QStringList summaries;
    QList<bool> live;
    // Entries by installs (most first), then title, then catalogue order:
    // the order within every match class, computed once.
    QList<qsizetype> rankOrder;
};

Catalog::Catalog()
    : Catalog(QList<CatalogEntry>())
{
}

Catalog::Catalog(QList<CatalogEntry> entries)
{
    auto data = std::make_shared<Data>();
    data->entries = std::move(entries);
    const qsizetype count = data->entries.size();
    data->index.reserve(count);
    data->names.reserve(count);
    data->titles.reserve(count);
    data->summaries.reserve(count);
    data->live.reserve(count);
    QStringList composedTitles;
    composedTitles.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const CatalogEntry& entry = data->entries.at(i);
        if (!data->index.contains(entry.item))
            data->index.insert(entry.item, i);
        data->names.append(ownName(entry.item));
        data->titles.append(composedLower(entry.title));
        data->summaries.append(entry.summary ? composedLower(*entry.summary) : QString());
        data->live.append(entry.retired != true);
        composedTitles.append(entry.title.normalized(QString::NormalizationForm_C));
    }
    data->rankOrder.resize(count);
    std::iota(data->rankOrder.begin(), data->rankOrder.end(), 0);
    std::stable_sort(data->rankOrder.begin(), data->rankOrder.end(), [&](qsizetype a, qsizetype b) {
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

const CatalogEntry* Catalog::entry(const Item& item) const
{
    const auto it = d->index.constFind(item);
    return it == d->index.cend() ? nullptr : &d->entries.at(it.value());
}

QString Catalog::prepareQuery(const QString& query)
{
    return composedLower(text::trimmedSpaces(query));
}

std::optional<Catalog::MatchClass> Catalog::matchClass(const QString& preparedQuery,
                                                       const std::array<QString, 2>& names, const QString& summary)
{
    const auto found = classOf(preparedQuery, names[0], names[1], summary);
    return found ? std::optional<MatchClass>(MatchClass(*found)) : std::nullopt;
}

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

QList<CatalogEntry> Catalog::search(const QString& query, std::optional<Item::Kind> kind,
                                    std::optional<qsizetype> maximum) const
{
    const QString prepared = prepareQuery(query);
    const Data& data = *d;
    const qsizetype limit = maximum ? std::max<qsizetype>(0, *maximum) : data.entries.size();
    if (limit == 0)
        return {};

    // Walking in rank order and filling one bucket per class gives the
    // sorted result without sorting.
    std::array<QList<qsizetype>, 4> buckets;
    for (const qsizetype i : data.rankOrder) {
        if (!data.live.at(i) || (kind && data.entries.at(i).item.kind() != *kind))
            continue;
        if (const auto found = classOf(prepared, data.names.at(i), data.titles.at(i), data.summaries.at(i))) {
            buckets[*found].append(i);
            // Class 0 fills up first: once it alone reaches the limit, stop.
            if (*found == 0 && buckets[0].size() >= limit)
                break;
        }
    }

    QList<CatalogEntry> result;
    result.reserve(std::min(limit, buckets[0].size() + buckets[1].size() + buckets[2].size() + buckets[3].size()));
    for (const auto& bucket : buckets) {
        for (const qsizetype i : bucket) {
            if (result.size() == limit)
                return result;
            result.append(data.entries.at(i));
        }
    }
    return result;
}

QList<Item> Catalog::versions(const Item& item) const
{
    if (!item.isFormula() || item.ref()->tap)
        return {};
    const QString& name = item.ref()->name;
    const QString firstPiece = name.section(u'@', 0, 0, QString::SectionSkipEmpty);
    const QString base = firstPiece.isEmpty() ? name : firstPiece;
    const QString prefix = base + u'@';

    // Every sibling is an untapped formula, so its name says it all.
    QStringList siblings;
    for (const CatalogEntry& entry : d->entries) {
        if (!entry.item.isFormula() || entry.retired == true)
            continue;
        const Ref& ref = *entry.item.ref();
        if (!ref.tap && (ref.name == base || ref.name.startsWith(prefix)))
            siblings.append(ref.name);
    }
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
