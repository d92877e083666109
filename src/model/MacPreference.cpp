/*
 * Validates, displays, encodes and hashes user-defaults settings. validated checks a trimmed copy,
 * and validateAll then refuses duplicate ids among the trimmed results. displayText turns an
 * optional value into user text, preferring a preset option title found through Preset::find over
 * the generic form. Every refusal is MacPreferencesError::invalid with a translated sentence.
 */
#include "model/MacPreference.h"

#include "model/Json.h"
#include "model/MacPreferencesError.h"
#include "model/Text.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSet>

#include <cmath>

namespace tolva {
namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("MacPreference", text);
}

bool isDomainCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u'_'
        || u == u'-';
}

bool isValidDomain(const QString& domain)
{
    // Each character must be an ASCII letter, digit, '.', '_' or '-', and the first may not be
    // '-'. A space or non-ASCII letter fails, as does the empty string.
    return !domain.isEmpty() && !domain.startsWith(u'-') && std::all_of(domain.cbegin(), domain.cend(), isDomainCharacter);
}

// Booleans and strings match their own case; integers and decimals match
// by numeric amount.
bool matches(const MacPreferenceValue& option, const MacPreferenceValue& value)
{
    // Two integers compare exactly as qint64 before any conversion to double, because integers
    // beyond 2^53 would lose precision as doubles and could falsely match.
    if (option.integerValue() && value.integerValue())
        return *option.integerValue() == *value.integerValue();
    const auto amount = [](const MacPreferenceValue& v) -> std::optional<double> {
        if (const auto integer = v.integerValue())
            return double(*integer);
        return v.decimalValue();
    };
    // A numeric option matches a value of the same amount across cases, e.g. option 48 matches
    // decimal 48.0. If the value is a boolean or string, valueAmount is empty and the result is
    // false.
    if (const auto optionAmount = amount(option)) {
        const auto valueAmount = amount(value);
        return valueAmount && *optionAmount == *valueAmount;
    }
    return option == value;
}

} // namespace

QString MacPreference::makeId(const QString& domain, const QString& key)
{
    // The U+0000 separator keeps pairs apart that would otherwise join into the same text, e.g.
    // domain "ab" with key "c" and domain "a" with key "bc".
    return domain + QChar(u'\0') + key;
}

MacPreference MacPreference::validated() const
{
    MacPreference result{text::trimmedWhitespace(domain), text::trimmedWhitespace(key), value};
    // The checks run on the trimmed copy, so surrounding whitespace is dropped rather than
    // refused. A control or format character inside the key is refused.
    if (!isValidDomain(result.domain) || result.key.isEmpty() || text::containsControlOrFormat(result.key))
        throw MacPreferencesError::invalid(
            tr("Enter a preference domain, such as com.apple.finder, and a nonempty key."));
    // Only a decimal payload can be non-finite; a null value or any other case skips this check.
    if (const auto number = value ? value->decimalValue() : std::nullopt; number && !std::isfinite(*number))
        throw MacPreferencesError::invalid(tr("Preference numbers must be finite."));
    return result;
}

QList<MacPreference> MacPreference::validateAll(const QList<MacPreference>& preferences)
{
    QList<MacPreference> result;
    result.reserve(preferences.size());
    for (const MacPreference& preference : preferences)
        result.append(preference.validated());
    // Duplicates are found after trimming, so " com.apple.dock" and "com.apple.dock" with the same
    // key count as one setting; the first repeat throws.
    QSet<QString> ids;
    for (const MacPreference& preference : result) {
        const QString id = preference.id();
        if (ids.contains(id))
            throw MacPreferencesError::invalid(tr("Each domain and key can appear only once in a setup."));
        ids.insert(id);
    }
    return result;
}

QString MacPreference::displayText(const std::optional<MacPreferenceValue>& value, const QString& domain,
                                   const QString& key)
{
    if (!value)
        return tr("System Default");
    // A preset title wins over the generic forms, e.g. Dock tilesize 48 shows Medium rather than
    // 48.
    if (const Preset* preset = Preset::find(domain, key)) {
        for (const Preset::Option& option : preset->options) {
            if (matches(option.value, *value))
                return option.title;
        }
    }
    if (const auto boolean = value->booleanValue())
        return *boolean ? tr("On") : tr("Off");
    if (const auto integer = value->integerValue())
        return QString::number(*integer);
    // Plain digits in the locale's form, as few as give the number exactly:
    // the default format would switch to an exponent and round to six digits.
    if (const auto decimal = value->decimalValue())
        return QLocale().toString(*decimal, 'f', QLocale::FloatingPointShortest);
    // Only the string case remains, so the dereference holds. An empty string shows as a
    // translated Empty rather than blank.
    const QString string = *value->stringValue();
    return string.isEmpty() ? tr("Empty") : string;
}

QJsonValue MacPreference::encode() const
{
    return json::ObjectWriter()
        .set(QStringLiteral("domain"), domain)
        .set(QStringLiteral("key"), key)
        .setOptional(QStringLiteral("value"), value);
}

MacPreference MacPreference::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    return {
        reader.requiredString(QStringLiteral("domain")),
        reader.requiredString(QStringLiteral("key")),
        reader.optional(QStringLiteral("value"), MacPreferenceValue::decode),
    };
}

size_t qHash(const MacPreference& preference, size_t seed) noexcept
{
    // Both has_value and the payload hash are mixed in, so an absent value and a present one whose
    // hash is 0 still hash differently.
    return qHashMulti(seed, preference.domain, preference.key, preference.value.has_value(),
                      preference.value ? qHash(*preference.value) : 0);
}

size_t qHash(const MacPreference::Preset::Option& option, size_t seed) noexcept
{
    return qHashMulti(seed, option.title, option.value);
}

} // namespace tolva
