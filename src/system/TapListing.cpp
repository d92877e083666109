/*
 * Turns GitHub contents listings into sorted formula or cask names, and stored names into
 * catalogue items. It also builds the repository's web address from a tap name. encode and decode
 * read and write the same three keys for the model's taps file.
 */
#include "system/TapListing.h"

#include "model/Json.h"
#include "model/Ref.h"
#include "model/Settings.h"
#include "system/Http.h"

#include <QJsonObject>

#include <algorithm>

namespace tolva {
namespace {

struct Entry {
    QString name;
    QString type;

    // Both "name" and "type" are required, so an entry missing either makes the whole listing
    // fail.
    static Entry decode(const QJsonValue& value)
    {
        const json::ObjectReader reader(value);
        return {reader.requiredString(QStringLiteral("name")), reader.requiredString(QStringLiteral("type"))};
    }
};

void appendItems(QList<Item>& items, const QString& tap, const QStringList& names, Item (*make)(Ref))
{
    for (const QString& name : names) {
        try {
            // The tap "owner/repo" with the name "wget" is parsed as "owner/repo/wget"; names that
            // do not parse are skipped.
            items.append(make(Ref::parse(tap + u'/' + name)));
        } catch (const RefError&) {
        }
    }
}

} // namespace

QList<Item> TapListing::items() const
{
    QList<Item> result;
    appendItems(result, name, formulae, &Item::formula);
    appendItems(result, name, casks, &Item::cask);
    return result;
}

std::optional<QUrl> TapListing::repositoryURL(const QString& tap)
{
    // Empty pieces are dropped and only the first two are used, so "a//b/c" gives /a/homebrew-b.
    const QStringList pieces = tap.split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    QUrl url = Settings::current().githubWeb;
    url.setPath(u'/' + pieces[0] + QStringLiteral("/homebrew-") + pieces[1]);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QStringList TapListing::names(const QByteArray& listing)
{
    const QList<Entry> entries = json::decodeList(json::parse(listing), Entry::decode);
    QStringList result;
    for (const Entry& entry : entries) {
        // Directories and other files are skipped; "wget.rb" becomes "wget".
        if (entry.type == QLatin1String("file") && entry.name.endsWith(QLatin1String(".rb")))
            result.append(entry.name.chopped(3));
    }
    // Code-point order, not UTF-16 unit order.
    std::sort(result.begin(), result.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return result;
}

QJsonValue TapListing::encode() const
{
    // The keys match those that decode requires.
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("formulae"), QJsonArray::fromStringList(formulae)},
                       {QStringLiteral("casks"), QJsonArray::fromStringList(casks)}};
}

TapListing TapListing::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    return {reader.requiredString(QStringLiteral("name")),
            reader.requiredList(QStringLiteral("formulae"), json::toString),
            reader.requiredList(QStringLiteral("casks"), json::toString)};
}

size_t qHash(const TapListing& listing, size_t seed) noexcept
{
    // The hash covers the same three fields that operator== compares.
    return qHashMulti(seed, listing.name, listing.formulae, listing.casks);
}

} // namespace tolva
