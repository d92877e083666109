// Turning the Homebrew formulae service's documents into catalogue entries.
#include "catalog/Catalog.h"

#include "model/Json.h"
#include "model/Ref.h"
#include "model/Text.h"
#include "system/WorkerThread.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtConcurrent>

namespace tolva {
namespace {

// The lists are large: parse them directly rather than through the generic
// reader, which copies the bytes to accept scalar documents.
QJsonArray parseList(const QByteArray& bytes)
{
    // The document is read through QJsonDocument directly. A syntax error becomes dataCorrupted
    // and a top level that is not an array becomes typeMismatch.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonError(JsonError::Case::dataCorrupted, QStringLiteral("The given data was not valid JSON."));
    if (!document.isArray())
        throw JsonError(JsonError::Case::typeMismatch,
                        QStringLiteral("Expected to decode Array but found a dictionary instead."));
    return document.array();
}

template <typename T>
QList<T> decodeAll(const QJsonArray& array)
{
    // Each element is decoded under json::nested with its index as the path, for example "[3]" for
    // the fourth element.
    QList<T> result;
    result.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        result.append(json::nested(QStringLiteral("[%1]").arg(i), [&] { return T::decode(array.at(i)); }));
    return result;
}

// Reads an "app" list; nothing when any element has another shape.
std::optional<QList<Catalog::AppPart>> readAppParts(const QJsonValue& value)
{
    // Anything but an array gives nothing, so Artifact::read finds no app name, though it still
    // records the artifact's keys.
    if (!value.isArray())
        return std::nullopt;
    QList<Catalog::AppPart> parts;
    for (const QJsonValue& element : value.toArray()) {
        if (element.isString()) {
            parts.append({element.toString(), std::nullopt});
        } else if (element.isObject()) {
            // An object whose target is missing or null still adds a part with neither source nor
            // target. A target of any other type rejects the whole list.
            const QJsonValue target = element.toObject().value(QLatin1String("target"));
            if (target.isUndefined() || target.isNull())
                parts.append({std::nullopt, std::nullopt});
            else if (target.isString())
                parts.append({std::nullopt, target.toString()});
            else
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return parts;
}

// The text after the first "@" that follows another character, when the
// title needs telling apart: firefox@developer-edition gives developer-edition.
QString variantSuffix(const QString& token)
{
    // The scan starts at index 1, so a leading "@" never splits. For example, "a@@b" splits at the
    // first "@" and gives "@b", and "@@x" gives nothing.
    for (qsizetype i = 1; i < token.size(); ++i) {
        if (token.at(i) == u'@' && token.at(i - 1) != u'@')
            return token.mid(i + 1);
    }
    return {};
}

std::optional<bool> retiredFlag(bool deprecated, bool disabled)
{
    // Never false: an entry that is neither deprecated nor disabled has no flag at all.
    return deprecated || disabled ? std::optional(true) : std::nullopt;
}

// The strings of a list, or the string itself; anything else reads as none.
QStringList lenientStrings(const QJsonValue& value)
{
    // For example, ["a", 1, "b"] gives ["a", "b"], a bare "a" gives ["a"], and a number gives an
    // empty list.
    if (value.isString())
        return {value.toString()};
    QStringList strings;
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (element.isString())
                strings.append(element.toString());
        }
    }
    return strings;
}

std::optional<QUrl> homepageURL(const std::optional<QString>& text)
{
    return text ? CatalogEntry::parseURL(*text) : std::nullopt;
}

std::optional<CatalogEntry> formulaEntry(const Catalog::RawFormula& formula, const QHash<QString, qint64>& counts)
{
    std::optional<Ref> ref;
    try {
        // A name that is not a valid Ref drops the formula from the catalogue instead of failing
        // the parse.
        ref = Ref::parse(formula.name);
    } catch (const RefError&) {
        return std::nullopt;
    }
    // The install count defaults to 0 when the analytics list lacks the name. Formulae pass false
    // where casks pass their needsAdmin flag.
    CatalogEntry entry{Item::formula(std::move(*ref)), formula.name, formula.desc, homepageURL(formula.homepage),
                       counts.value(formula.name, 0), false};
    entry.retired = retiredFlag(formula.deprecated, formula.disabled);
    return entry;
}

} // namespace

Catalog::RawFormula Catalog::RawFormula::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    // Name, deprecated and disabled go through the required readers. full_name, aliases and
    // oldnames never fail the decode; values of the wrong type are ignored.
    RawFormula formula{reader.requiredString(QStringLiteral("name")), reader.optionalString(QStringLiteral("desc")),
                       reader.optionalString(QStringLiteral("homepage")),
                       reader.requiredBool(QStringLiteral("deprecated")),
                       reader.requiredBool(QStringLiteral("disabled"))};
    const QJsonObject object = value.toObject();
    if (const QJsonValue fullName = object.value(QLatin1String("full_name")); fullName.isString())
        formula.full_name = fullName.toString();
    formula.aliases = lenientStrings(object.value(QLatin1String("aliases")));
    formula.oldnames = lenientStrings(object.value(QLatin1String("oldnames")));
    // The singular "oldname" key is appended to the "oldnames" list, so both spellings add up.
    formula.oldnames += lenientStrings(object.value(QLatin1String("oldname")));
    return formula;
}

Catalog::Aliases Catalog::aliasesOf(const QList<RawFormula>& formulae)
{
    Aliases aliases;
    for (const RawFormula& formula : formulae) {
        // Formulae with nothing to alias are skipped before their name is parsed.
        if (formula.aliases.isEmpty() && formula.oldnames.isEmpty())
            continue;
        std::optional<Ref> target;
        try {
            // full_name is preferred because it includes the tap, which sets the prefix below.
            target = Ref::parse(formula.full_name.value_or(formula.name));
        } catch (const RefError&) {
            continue;
        }
        // A tap's formula answers to its aliases with the tap in front.
        const QString prefix = target->tap ? *target->tap + u'/' : QString();
        for (const QStringList* names : {&formula.aliases, &formula.oldnames}) {
            for (const QString& name : *names) {
                try {
                    const QString key = Ref::parse(prefix + name).text();
                    // A name that resolves to its own formula is skipped. For a key already taken,
                    // the formula read first keeps it, so list order decides duplicates.
                    if (key != target->text() && !aliases.contains(key))
                        aliases.insert(key, *target);
                } catch (const RefError&) {
                }
            }
        }
    }
    return aliases;
}

Catalog::Artifact Catalog::Artifact::read(const QJsonValue& value)
{
    Artifact artifact;
    if (!value.isObject())
        return artifact;
    const QJsonObject object = value.toObject();
    // Every key of the artifact object is recorded so that caskEntry can test for "pkg" and
    // "installer".
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        artifact.keys.insert(it.key());
    if (const auto parts = readAppParts(object.value(QLatin1String("app")))) {
        // Any target beats every source across the list. For example, ["Foo.app", {"target":
        // "Bar.app"}] gives "Bar.app".
        for (const AppPart& part : *parts) {
            if (part.target) {
                artifact.appName = part.target;
                return artifact;
            }
        }
        for (const AppPart& part : *parts) {
            if (part.source) {
                artifact.appName = part.source;
                return artifact;
            }
        }
    }
    return artifact;
}

Catalog::RawCask Catalog::RawCask::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    RawCask cask;
    cask.token = reader.requiredString(QStringLiteral("token"));
    cask.version = reader.optionalString(QStringLiteral("version"));
    cask.name = reader.optionalList(QStringLiteral("name"), json::toString);
    cask.desc = reader.optionalString(QStringLiteral("desc"));
    cask.homepage = reader.optionalString(QStringLiteral("homepage"));
    cask.deprecated = reader.requiredBool(QStringLiteral("deprecated"));
    cask.disabled = reader.requiredBool(QStringLiteral("disabled"));
    // artifacts is required while conflicts_with is optional. Within conflicts_with, the cask list
    // is optional too.
    cask.artifacts = reader.requiredList(QStringLiteral("artifacts"), Artifact::read);
    cask.conflicts_with = reader.optional(QStringLiteral("conflicts_with"), [](const QJsonValue& conflicts) {
        const json::ObjectReader conflictsReader(conflicts);
        return Conflicts{conflictsReader.optionalList(QStringLiteral("cask"), json::toString)};
    });
    return cask;
}

QString Catalog::RawCask::displayTitle() const
{
    // The token is the fallback when name is missing or an empty list.
    return name && !name->isEmpty() ? name->first() : token;
}

QHash<QString, qint64> Catalog::installCounts(const QByteArray& document, const QString& key)
{
    QHash<QString, qint64> counts;
    // Invalid JSON gives a null document, which fails the object test and gives no counts.
    const QJsonDocument parsed = QJsonDocument::fromJson(document);
    if (!parsed.isObject())
        return counts;
    const QJsonValue items = parsed.object().value(QLatin1String("items"));
    if (!items.isArray())
        return counts;
    const QJsonArray list = items.toArray();
    // Every element must be an object for the list to count at all.
    for (const QJsonValue& item : list) {
        if (!item.isObject())
            return counts;
    }
    counts.reserve(list.size());
    for (const QJsonValue& item : list) {
        const QJsonObject object = item.toObject();
        const QJsonValue name = object.value(key);
        if (!name.isString())
            continue;
        const QJsonValue count = object.value(QLatin1String("count"));
        if (count.isString()) {
            QString digits = count.toString();
            // Counts may come as text with thousands separators. For example, "1,234" becomes
            // 1234.
            digits.remove(u',');
            if (const auto value = text::parseInteger(digits))
                counts.insert(name.toString(), *value);
            else
                counts.remove(name.toString());
        } else if (count.isDouble()) {
            try {
                // A numeric count that json::toInteger rejects is skipped and leaves any earlier
                // value in place.
                counts.insert(name.toString(), json::toInteger(count));
            } catch (const JsonError&) {
            }
        }
    }
    return counts;
}

QHash<QString, QList<Catalog::RawCask>> Catalog::casksByTitle(const QList<RawCask>& casks)
{
    QHash<QString, QList<RawCask>> groups;
    for (const RawCask& cask : casks)
        groups[cask.displayTitle()].append(cask);
    return groups;
}

std::optional<CatalogEntry> Catalog::caskEntry(const RawCask& cask, const QSet<QString>& sharedTitles,
                                               const QHash<QString, qint64>& caskCounts)
{
    std::optional<Ref> ref;
    try {
        ref = Ref::parse(cask.token);
    } catch (const RefError&) {
        return std::nullopt;
    }

    QString title = cask.displayTitle();
    // For example, two live casks both titled "Firefox", with tokens firefox and
    // firefox@developer-edition, become "Firefox" and "Firefox (developer-edition)". A token
    // without a suffix keeps the shared title.
    if (sharedTitles.contains(title)) {
        const QString suffix = variantSuffix(cask.token);
        if (!suffix.isEmpty())
            title += QStringLiteral(" (") + suffix + u')';
    }

    bool needsAdmin = false;
    std::optional<QString> appName;
    for (const Artifact& artifact : cask.artifacts) {
        // Admin rights are needed when any artifact has a pkg or installer key. The app name comes
        // from the first artifact that names one.
        needsAdmin = needsAdmin || artifact.keys.contains(QStringLiteral("pkg"))
            || artifact.keys.contains(QStringLiteral("installer"));
        if (!appName && artifact.appName)
            appName = artifact.appName;
    }

    CatalogEntry entry{Item::cask(std::move(*ref)), std::move(title), cask.desc, homepageURL(cask.homepage),
                       caskCounts.value(cask.token, 0), needsAdmin};
    // Artifact names may be paths inside the download ("Foo 2/Foo.app") or
    // targets with folders; the bundle that lands is the last component.
    if (appName)
        entry.appBundleName = CatalogEntry::bundleFileName(*appName);
    entry.version = cask.version;
    // Conflicts are set, possibly empty, only when the cask list is present. Names that don't
    // parse are skipped.
    if (cask.conflicts_with && cask.conflicts_with->cask) {
        QList<Item> conflicts;
        for (const QString& name : *cask.conflicts_with->cask) {
            try {
                conflicts.append(Item::cask(Ref::parse(name)));
            } catch (const RefError&) {
            }
        }
        entry.conflicts = std::move(conflicts);
    }
    entry.retired = retiredFlag(cask.deprecated, cask.disabled);
    return entry;
}

QList<CatalogEntry> Catalog::parse(const QByteArray& caskList, const QByteArray& formulaList,
                                   const std::optional<QByteArray>& caskAnalytics,
                                   const std::optional<QByteArray>& formulaAnalytics, Aliases* aliases)
{
    // The lists are independent: the casks are read on another thread
    // meanwhile. A formula list error still comes first.
    struct CaskReading {
        QList<RawCask> casks;
        std::exception_ptr error;
    };
    // On the side pool: the parse itself may run on a thread of the shared
    // pool, which must not wait on its own pool.
    QFuture<CaskReading> caskReading = QtConcurrent::run(&worker::sidePool(), [&caskList] {
        CaskReading reading;
        try {
            reading.casks = decodeAll<RawCask>(parseList(caskList));
        } catch (...) {
            reading.error = std::current_exception();
        }
        return reading;
    });
    QList<RawFormula> formulae;
    std::exception_ptr formulaError;
    try {
        formulae = decodeAll<RawFormula>(parseList(formulaList));
    } catch (...) {
        formulaError = std::current_exception();
    }
    // This waits for the casks even when the formulae failed, so the thread never outlives
    // caskList.
    const CaskReading read = caskReading.result();
    if (formulaError)
        std::rethrow_exception(formulaError);
    if (read.error)
        std::rethrow_exception(read.error);
    const QList<RawCask>& casks = read.casks;

    const QHash<QString, qint64> formulaCounts =
        formulaAnalytics ? installCounts(*formulaAnalytics, QStringLiteral("formula")) : QHash<QString, qint64>();
    const QHash<QString, qint64> caskCounts =
        caskAnalytics ? installCounts(*caskAnalytics, QStringLiteral("cask")) : QHash<QString, qint64>();

    if (aliases)
        *aliases = aliasesOf(formulae);

    QList<CatalogEntry> entries;
    entries.reserve(formulae.size() + casks.size());
    for (const RawFormula& formula : formulae) {
        if (auto entry = formulaEntry(formula, formulaCounts))
            entries.append(std::move(*entry));
    }

    // Only casks that pass isLive decide which titles are shared, yet every cask, live or not,
    // still gets an entry below.
    QList<RawCask> live;
    live.reserve(casks.size());
    std::copy_if(casks.cbegin(), casks.cend(), std::back_inserter(live), [](const RawCask& c) { return c.isLive(); });
    const auto groups = casksByTitle(live);
    QSet<QString> sharedTitles;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (it.value().size() >= 2)
            sharedTitles.insert(it.key());
    }
    // Entries list all formulae first, then all casks, each in the order of its list.
    for (const RawCask& cask : casks) {
        if (auto entry = caskEntry(cask, sharedTitles, caskCounts))
            entries.append(std::move(*entry));
    }
    return entries;
}

} // namespace tolva
