/*
 * Turns the JSON that brew prints for installed formulae, casks and taps, and the App Store
 * client's object stream, into sets of lower-cased names and an id-to-name map. The constructor
 * decodes the brew documents with the helpers below, then fills the sets. contains and isInstalled
 * answer queries against those sets, and items() rebuilds catalogue items from them. appBundles is
 * never filled here, so bundle matches work only after the application model has set it.
 */
#include "system/InstalledState.h"

#include "model/Json.h"
#include "model/Text.h"
#include "system/JSONStream.h"
#include "system/Updates.h"

#include <QCollator>
#include <QJsonArray>

#include <algorithm>

namespace tolva {
namespace {

QString lower(const QString& text)
{
    return text.toLower();
}

// Only the on-request flag of each installed version is kept; the rest of the entry is ignored.
struct InstalledVersion {
    bool installedOnRequest = false;
};

struct Formula {
    QString fullName;
    QList<InstalledVersion> installed;
    bool pinned = false;
};

Formula decodeFormula(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    Formula formula;
    formula.fullName = reader.requiredString(QStringLiteral("full_name"));
    // Each element of "installed" becomes one InstalledVersion; a missing "installed_on_request"
    // reads as false.
    formula.installed = reader.requiredList(QStringLiteral("installed"), [](const QJsonValue& element) {
        const json::ObjectReader installed(element);
        return InstalledVersion{installed.optionalBool(QStringLiteral("installed_on_request")).value_or(false)};
    });
    formula.pinned = reader.optionalBool(QStringLiteral("pinned")).value_or(false);
    return formula;
}

QString decodeCask(const QJsonValue& value)
{
    return json::ObjectReader(value).requiredString(QStringLiteral("full_token"));
}

QString decodeTap(const QJsonValue& value)
{
    return json::ObjectReader(value).requiredString(QStringLiteral("name"));
}

// The key under which a formula or cask is listed.
QString keyOf(const Ref& ref)
{
    // A tapped ref "owner/repo" with name "wget" gives "owner/repo/wget"; an untapped one gives
    // just "wget".
    return ref.tap ? *ref.tap + u'/' + ref.name : ref.name;
}

// The names are sorted before parsing, so the result order does not depend on the set's hash
// order; names that Ref::parse rejects are dropped without a trace.
QList<Item> parsedItems(const QSet<QString>& names, Item (*make)(Ref))
{
    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end()); // code-point order, not the locale's
    QList<Item> items;
    for (const QString& name : std::as_const(sorted)) {
        try {
            items.append(make(Ref::parse(name)));
        } catch (const RefError&) {
        }
    }
    return items;
}

} // namespace

InstalledState::InstalledState(const QByteArray& info, const QByteArray& tapInfo,
                               const std::optional<QByteArray>& masList)
{
    const json::ObjectReader brewInfo(json::parse(info));
    const QList<Formula> formulaEntries = brewInfo.requiredList(QStringLiteral("formulae"), decodeFormula);
    const QStringList caskEntries = brewInfo.requiredList(QStringLiteral("casks"), decodeCask);
    const QStringList tapEntries = json::decodeList(json::parse(tapInfo), decodeTap);

    // A formula counts as requested when any one of its installed versions was installed on
    // request. For example, one dependency-only version plus one requested version makes it
    // requested.
    for (const Formula& formula : formulaEntries) {
        const QString name = lower(formula.fullName);
        formulae.insert(name);
        if (std::any_of(formula.installed.cbegin(), formula.installed.cend(),
                        [](const InstalledVersion& version) { return version.installedOnRequest; }))
            requestedFormulae.insert(name);
        if (formula.pinned)
            pinned.insert(name);
    }
    for (const QString& token : caskEntries)
        casks.insert(lower(token));
    // Without mas output, masApps stays empty and no App Store app counts as installed.
    if (masList)
        masApps = parseAppStoreList(*masList);
    for (const QString& tap : tapEntries)
        taps.insert(lower(tap));
}

QHash<qint64, QString> InstalledState::parseAppStoreList(const QByteArray& output)
{
    QHash<qint64, QString> apps;
    // Each top-level object is parsed on its own; objects that are not objects, lack a string name
    // or have no positive id are skipped, and a repeated id keeps the last name seen.
    for (const QByteArray& object : JSONStream::objects(output)) {
        const QJsonValue value = json::parse(object);
        if (!value.isObject())
            continue;
        const QJsonObject fields = value.toObject();
        const QJsonValue name = fields.value(QStringLiteral("name"));
        if (!name.isString())
            continue;
        const std::optional<qint64> id = Updates::appStoreId(fields.value(QStringLiteral("adamID")));
        // App Store ids are positive; a negative one would read as an option
        // when handed back to mas, and no stored item may hold one.
        if (!id || *id <= 0)
            continue;
        apps.insert(*id, name.toString());
    }
    return apps;
}

bool InstalledState::contains(const Item& item) const
{
    // Formulae and casks are looked up by their listed key, App Store apps by numeric id.
    switch (item.kind()) {
    case Item::Kind::formula:
        return formulae.contains(keyOf(*item.ref()));
    case Item::Kind::cask:
        return casks.contains(keyOf(*item.ref()));
    case Item::Kind::mas:
        return masApps.contains(item.masApp()->id);
    }
    // Reached only for a kind that no case above handles.
    return false;
}

bool InstalledState::isInstalled(const Item& item, const std::optional<QString>& appBundleName,
                                 const QList<Item>& conflicts) const
{
    if (contains(item))
        return true;
    if (std::any_of(conflicts.cbegin(), conflicts.cend(), [this](const Item& conflict) { return contains(conflict); }))
        return true;
    // The bundle name is lower-cased here to match the lower-cased names that appBundles is
    // documented to hold.
    return appBundleName && appBundles.contains(lower(*appBundleName));
}

QList<Item> InstalledState::items() const
{
    // Only formulae installed on request are listed; dependency-only formulae are left out.
    QList<Item> result = parsedItems(requestedFormulae, &Item::formula);
    result.append(parsedItems(casks, &Item::cask));

    QList<std::pair<qint64, QString>> apps;
    // The hash is copied into pairs because QHash iteration order is unspecified; sorting the
    // pairs fixes the order.
    for (auto it = masApps.cbegin(); it != masApps.cend(); ++it)
        apps.append({it.key(), it.value()});
    // The Finder's order: case-insensitive, numbers by value, the user's
    // locale; equal names keep a fixed order by id.
    const QCollator collator = text::standardCollator();
    std::sort(apps.begin(), apps.end(), [&collator](const auto& a, const auto& b) {
        const int order = collator.compare(a.second, b.second);
        // Equal names fall back to id order, e.g. two apps both named "Notes" with ids 5 and 3
        // list id 3 first.
        return order != 0 ? order < 0 : a.first < b.first;
    });
    for (const auto& [id, name] : apps)
        result.append(Item::mas(id, name));
    return result;
}

} // namespace tolva
