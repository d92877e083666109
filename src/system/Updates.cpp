/*
 * Parses the package tools' outdated listings into AvailableUpdate values and compares version
 * strings. homebrewUpdates reads one JSON document and decodes its "formulae" and "casks" arrays
 * through decodeEntry and homebrewUpdate. appStoreUpdates splits concatenated JSON objects with
 * JSONStream and hands each one to appStoreUpdate, which skips objects without a usable id or new
 * version. isNewer reduces both versions to letter-and-digit runs with versionParts, then compares
 * them pair by pair: by value when both runs are plain ASCII digits, otherwise with
 * compareNumerically.
 */
#include "system/Updates.h"

#include "model/Json.h"
#include "model/Text.h"
#include "system/JSONStream.h"

#include <QJsonObject>
#include <QTextBoundaryFinder>

#include <limits>

namespace tolva {

// Mixes the item, both version strings and both flags into the seed, so two updates that differ
// only in isHeld hash differently.
size_t qHash(const AvailableUpdate& update, size_t seed) noexcept
{
    return qHashMulti(seed, update.item, update.installed, update.latest, update.managed, update.isHeld);
}

namespace Updates {
namespace {

struct OutdatedEntry {
    QString name;
    QStringList installedVersions;
    QString currentVersion;
    bool pinned = false;
};

// A missing or mistyped required field fails the reader and, through requiredList, the whole
// listing. Only "pinned" may be absent, and then it counts as false.
OutdatedEntry decodeEntry(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    OutdatedEntry entry;
    entry.name = reader.requiredString(QStringLiteral("name"));
    entry.installedVersions = reader.requiredList(QStringLiteral("installed_versions"), json::toString);
    entry.currentVersion = reader.requiredString(QStringLiteral("current_version"));
    entry.pinned = reader.optionalBool(QStringLiteral("pinned")).value_or(false);
    return entry;
}

// The installed version is the last entry of installed_versions, or empty when that list is empty.
// A name Ref::parse rejects drops only this entry, not the listing. Every update built here is
// marked managed.
std::optional<AvailableUpdate> homebrewUpdate(const OutdatedEntry& entry, Item (*make)(Ref), bool isHeld)
{
    try {
        return AvailableUpdate{make(Ref::parse(entry.name)),
                               entry.installedVersions.isEmpty() ? QString() : entry.installedVersions.last(),
                               entry.currentVersion, true, isHeld};
    } catch (const RefError&) {
        return std::nullopt;
    }
}

// Only '0' to '9', so digits of other scripts never take part in numeric runs or in parseDigits.
bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// ASCII digits only, within the signed 64-bit range.
std::optional<qint64> parseDigits(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (!isAsciiDigit(c.unicode()))
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Checks before multiplying, so value * 10 + digit can never wrap: at value
        // 922337203685477580, digit 7 still fits and gives the maximum, while digit 8 is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// A case-sensitive comparison without locale in which runs of digits compare
// by their value and everything else by code point.
int compareNumerically(const QString& left, const QString& right)
{
    // Works on code points, so a character outside the BMP compares as one scalar and not as two
    // UTF-16 units.
    const QList<uint> a = left.toUcs4();
    const QList<uint> b = right.toUcs4();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // Whole digit runs are compared without parsing, so runs too long for 64 bits still order
        // correctly.
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && isAsciiDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isAsciiDigit(b[endB]))
                ++endB;
            // Leading zeros don't change a value.
            while (i + 1 < endA && a[i] == U'0')
                ++i;
            while (j + 1 < endB && b[j] == U'0')
                ++j;
            // After trimming, the longer run is the larger number: "010" against "9" trims to "10"
            // and "9", lengths 2 and 1, so the left is larger. At least one digit is always kept,
            // so "000" reads as "0".
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            // Equal lengths go digit by digit. When all digits match, both indexes sit at their
            // run ends and the scan goes on, so "007x" and "7x" compare equal.
            for (; i < endA; ++i, ++j) {
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            }
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // When everything shared is equal, the longer text wins: "1a" is above "1".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// A letter (alphabetic) or a character with a numeric value.
bool isLetterOrNumber(char32_t scalar)
{
    // isNumber also accepts non-ASCII numerals, so such characters stay inside a run, but
    // parseDigits will not read that run as a number.
    return QChar::isLetter(scalar) || QChar::isNumber(scalar);
}

} // namespace

QList<AvailableUpdate> homebrewUpdates(const QByteArray& output, const QSet<QString>& requestedFormulae)
{
    // Both arrays must be present, even if empty, or the listing fails.
    const json::ObjectReader outdated(json::parse(output));
    const QList<OutdatedEntry> formulae = outdated.requiredList(QStringLiteral("formulae"), decodeEntry);
    const QList<OutdatedEntry> casks = outdated.requiredList(QStringLiteral("casks"), decodeEntry);

    QList<AvailableUpdate> updates;
    for (const OutdatedEntry& entry : formulae) {
        // Formulae installed only as dependencies are not the user's business.
        if (!requestedFormulae.contains(entry.name.toLower()))
            continue;
        if (auto update = homebrewUpdate(entry, &Item::formula, entry.pinned))
            updates.append(*update);
    }
    for (const OutdatedEntry& entry : casks) {
        // Casks are never reported as held, whatever their "pinned" field says.
        if (auto update = homebrewUpdate(entry, &Item::cask, false))
            updates.append(*update);
    }
    return updates;
}

QList<AvailableUpdate> appStoreUpdates(const QByteArray& output)
{
    QList<AvailableUpdate> updates;
    // An object appStoreUpdate rejects is skipped, but one that cannot be split or parsed makes
    // the whole call throw.
    for (const QByteArray& object : JSONStream::objects(output)) {
        if (auto update = appStoreUpdate(object))
            updates.append(*update);
    }
    return updates;
}

// Numbers go through json::toInteger, and any JsonError it raises becomes nothing. Text goes
// through text::parseInteger. Null, Booleans, arrays and objects give nothing.
std::optional<qint64> appStoreId(const QJsonValue& value)
{
    if (value.isDouble()) {
        try {
            return json::toInteger(value);
        } catch (const JsonError&) {
            return std::nullopt;
        }
    }
    if (value.isString())
        return text::parseInteger(value.toString());
    return std::nullopt;
}

std::optional<AvailableUpdate> appStoreUpdate(const QByteArray& object)
{
    const QJsonValue value = json::parse(object);
    // A top-level array or scalar gives nothing instead of throwing.
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject fields = value.toObject();
    const std::optional<qint64> id = appStoreId(fields.value(QStringLiteral("adamID")));
    // App Store ids are positive; anything else would reach mas as an option
    // and could not be stored as an item.
    if (!id || *id <= 0)
        return std::nullopt;
    // Only a string counts as a new version; a numeric newVersion is refused, not converted.
    const QJsonValue newVersion = fields.value(QStringLiteral("newVersion"));
    if (!newVersion.isString())
        return std::nullopt;

    // The name is taken from "name", then "displayName", and otherwise invented from the id, as in
    // "App 42".
    QString name;
    if (const QJsonValue value = fields.value(QStringLiteral("name")); value.isString())
        name = value.toString();
    else if (const QJsonValue value = fields.value(QStringLiteral("displayName")); value.isString())
        name = value.toString();
    else
        name = QStringLiteral("App ") + QString::number(*id);
    const QJsonValue version = fields.value(QStringLiteral("version"));
    return AvailableUpdate{Item::mas(*id, name), version.isString() ? version.toString() : QString(),
                           newVersion.toString(), true, false};
}

QStringList versionParts(const QString& version)
{
    // Empty pieces are skipped, so ",1.2" uses "1.2". An empty or all-comma version gives an empty
    // piece and no parts.
    const QString piece = version.split(u',', Qt::SkipEmptyParts).value(0);
    QStringList parts;
    QString current;
    // Works in grapheme clusters, so a base letter and its combining marks stay together in one
    // run. Each cluster is classified by its first code point.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1 && end <= piece.size(); end = finder.toNextBoundary()) {
        const QString character = piece.mid(start, end - start);
        start = end;
        if (character.isEmpty())
            continue;
        const char32_t first = character.toUcs4().value(0);
        // Separators only close the current run: "10-beta.2" gives 10, beta, 2, and repeated
        // separators add no empty parts.
        if (isLetterOrNumber(first)) {
            current += character;
        } else if (!current.isEmpty()) {
            parts.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        parts.append(current);
    return parts;
}

bool isNewer(const QString& candidate, const QString& installed)
{
    // One version written composed and decomposed is the same version.
    const QStringList newParts = versionParts(text::canonical(candidate));
    const QStringList oldParts = versionParts(text::canonical(installed));
    // "latest" is tested on the raw candidate, before canonicalisation, and is never newer. A side
    // without any parts is never compared.
    if (newParts.isEmpty() || oldParts.isEmpty() || candidate == QLatin1String("latest"))
        return false;
    // The shorter list is padded with "0": "1.2" against "1.2.0" is equal and so not newer, while
    // "1.2.1" against "1.2" wins at 1 > 0.
    const qsizetype count = std::max(newParts.size(), oldParts.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString x = newParts.value(i, QStringLiteral("0"));
        const QString y = oldParts.value(i, QStringLiteral("0"));
        const std::optional<qint64> a = parseDigits(x);
        const std::optional<qint64> b = parseDigits(y);
        // Both parts numeric compare by value, so "10" beats "9" and "01" equals "1".
        if (a && b) {
            if (*a != *b)
                return *a > *b;
            continue;
        }
        if (x == y)
            continue;
        // A mixed pair falls back to text order: "2.0b3" against "2.0" compares "0b3" with "0",
        // the digit runs tie, the longer text wins, so it counts as newer.
        return compareNumerically(x, y) > 0;
    }
    // All parts are equal, so the candidate is not newer.
    return false;
}

} // namespace Updates
} // namespace tolva
