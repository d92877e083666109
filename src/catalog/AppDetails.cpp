/*
 * Turns one of three JSON documents (a Homebrew cask, a Homebrew formula or an App Store lookup)
 * into AppDetails: titled sections of label and value facts, listings of lines, and free texts
 * such as caveats. Each builder parses the top object, throwing DetailsError::notFound when it is
 * not an object. It reads fields through small helpers that treat a value of the wrong JSON type
 * as absent. It then passes optional facts to addSection, which keeps only the present ones and
 * drops a section left empty.
 */
#include "catalog/AppDetails.h"

#include "catalog/CatalogEntry.h"
#include "catalog/DetailsError.h"
#include "catalog/LocaleFormat.h"
#include "model/Json.h"
#include "model/Text.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QtNumeric>

namespace tolva {
namespace {

using Fact = AppDetails::Fact;
using OptionalFact = std::optional<AppDetails::Fact>;

// Every label here is looked up under the one "AppDetails" translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("AppDetails", text);
}

const QString joiner = QStringLiteral(", ");

// Reading rules: a value of another JSON type than expected counts as absent.

std::optional<QString> string(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// An empty text also becomes absent, so a fact whose value would be empty is dropped instead.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> trimmedNonEmpty(const QJsonValue& value)
{
    // The emptiness check runs on the text after text::trimmedWhitespace, not on the raw value.
    const auto text = string(value);
    if (!text)
        return std::nullopt;
    return nonEmpty(text::trimmedWhitespace(*text));
}

std::optional<QStringList> stringList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& element : value.toArray()) {
        // All or nothing: one non-string element makes the whole list absent, while an empty array
        // gives an empty list.
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

std::optional<QList<QJsonObject>> objectList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> list;
    for (const QJsonValue& element : value.toArray()) {
        // Same rule for objects: [{}, 1] is absent, [] is an empty list.
        if (!element.isObject())
            return std::nullopt;
        list.append(element.toObject());
    }
    return list;
}

QJsonObject objectOrEmpty(const QJsonValue& value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

std::optional<bool> boolean(const QJsonValue& value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// A JSON number with a whole value in the signed 64-bit range.
std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger returns its default when the double is not a whole number that fits qint64, so
    // asking with defaults 0 and 1 and comparing detects that case. For 42 both calls give 42; for
    // 3.5 they give 0 and 1, so the result is none; for 0 both give 0.
    const qint64 low = value.toInteger(0);
    if (low != value.toInteger(1))
        return std::nullopt;
    return low;
}

std::optional<QString> joined(const std::optional<QStringList>& list)
{
    // An empty list gives no fact instead of an empty value; ["a", "b"] gives "a, b".
    if (!list || list->isEmpty())
        return std::nullopt;
    return list->join(joiner);
}

OptionalFact fact(const QString& label, const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    return Fact{label, *value};
}

QJsonObject documentObject(const QByteArray& document)
{
    const QJsonValue top = json::parse(document);
    // A document whose parsed top value is not an object, such as a top-level array, is reported
    // as not found.
    if (!top.isObject())
        throw DetailsError::notFound();
    return top.toObject();
}

// The part after the last "/", a trailing "/" ignored.
QString lastPathComponent(const QString& name)
{
    QString trimmed = name;
    // Stops at one character, so "/" stays "/" while "a//" becomes "a".
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    // No slash, or a lone "/", returns the text whole; "Applications/Foo.app/" trims to
    // "Applications/Foo.app" and gives "Foo.app".
    if (slash < 0 || trimmed.size() == 1)
        return trimmed;
    return trimmed.mid(slash + 1);
}

void appendListing(AppDetails& details, const QString& title, const QStringList& items, bool isCode)
{
    // An empty list adds no listing, so the pane never shows a heading without lines.
    if (!items.isEmpty())
        details.listings.append({title, items, isCode});
}

QStringList stringsOf(const QJsonValue& value)
{
    // A single string becomes a one-line list; an array holding any non-string, or a value of
    // another type, gives an empty list.
    if (value.isString())
        return {value.toString()};
    return stringList(value).value_or(QStringList());
}

} // namespace

const QList<std::pair<QString, QString>>& AppDetails::artifactKinds()
{
    // Built once, on the first call, so the labels keep the language installed at that moment. The
    // key is the artifact field and the value its label; this order is the order of the lines
    // under Installs.
    static const QList<std::pair<QString, QString>> kinds = {
        {QStringLiteral("app"), tr("App")},
        {QStringLiteral("binary"), tr("Command")},
        {QStringLiteral("pkg"), tr("Installer package")},
        {QStringLiteral("font"), tr("Font")},
        {QStringLiteral("suite"), tr("Folder in Applications")},
        {QStringLiteral("qlplugin"), tr("Quick Look plug-in")},
        {QStringLiteral("prefpane"), tr("System Settings pane")},
        {QStringLiteral("screen_saver"), tr("Screen saver")},
        {QStringLiteral("service"), tr("Service")},
        {QStringLiteral("colorpicker"), tr("Color picker")},
        {QStringLiteral("dictionary"), tr("Dictionary")},
        {QStringLiteral("input_method"), tr("Input method")},
        {QStringLiteral("audio_unit_plugin"), tr("Audio Unit plug-in")},
        {QStringLiteral("vst_plugin"), tr("VST plug-in")},
        {QStringLiteral("vst3_plugin"), tr("VST3 plug-in")},
        {QStringLiteral("mdimporter"), tr("Spotlight importer")},
        {QStringLiteral("keyboard_layout"), tr("Keyboard layout")},
        {QStringLiteral("manpage"), tr("Manual page")},
        {QStringLiteral("internet_plugin"), tr("Internet plug-in")},
    };
    return kinds;
}

const QList<std::pair<QString, QString>>& AppDetails::analyticsPeriods()
{
    // Label first, then the key of the period inside the analytics object; this order sets the
    // order of the popularity facts.
    static const QList<std::pair<QString, QString>> periods = {
        {tr("Last 30 days"), QStringLiteral("30d")},
        {tr("Last 90 days"), QStringLiteral("90d")},
        {tr("Last year"), QStringLiteral("365d")},
    };
    return periods;
}

QString AppDetails::overviewTitle()
{
    return tr("Overview");
}

QString AppDetails::requirementsTitle()
{
    return tr("Requirements");
}

QString AppDetails::popularityTitle()
{
    return tr("Popularity");
}

void AppDetails::addSection(const QString& title, const QList<std::optional<Fact>>& facts)
{
    Section section{title, {}};
    // Facts keep their given order; an absent fact is skipped.
    for (const auto& fact : facts) {
        if (fact)
            section.facts.append(*fact);
    }
    if (!section.facts.isEmpty())
        sections.append(std::move(section));
}

std::optional<QString> AppDetails::macOSRequirement(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // Every value in the object must be a string list, or there is no requirement at all.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!stringList(it.value()))
            return std::nullopt;
    }
    if (object.isEmpty())
        return std::nullopt;
    // Only the first key counts, and QJsonObject iterates keys in sorted order, so with several
    // keys the first in that order wins.
    const QString key = object.begin().key();
    const QStringList versions = *stringList(object.begin().value());
    if (versions.isEmpty())
        return std::nullopt;
    // For example, {">=": ["13", "14"]} gives "13 or later", and {"<": ["15"]} gives "< 15".
    if (key == QLatin1String(">="))
        return versions.first() + tr(" or later");
    return key + u' ' + versions.first();
}

QList<std::optional<AppDetails::Fact>> AppDetails::popularityFacts(const QJsonObject& document, const QString& key)
{
    // Missing or mistyped analytics, or a missing key, give an empty object, so every period then
    // gives an absent fact.
    const QJsonObject counts = objectOrEmpty(objectOrEmpty(document.value(QStringLiteral("analytics"))).value(key));
    QList<OptionalFact> facts;
    for (const auto& [label, period] : analyticsPeriods()) {
        const QJsonValue value = counts.value(period);
        OptionalFact periodFact;
        // A period missing from the counts, or not an object, stays absent.
        if (value.isObject()) {
            // A count that is no integer, or a total beyond 64 bits, leaves
            // the period out.
            qint64 sum = 0;
            bool counted = true;
            const QJsonObject byName = value.toObject();
            for (auto it = byName.begin(); it != byName.end() && counted; ++it) {
                const auto count = integer(it.value());
                // qAddOverflow returns true on overflow, so counted turns false and the loop
                // stops; a count of 2.5 ends it the same way. For example, {"a": 10, "b": 5} sums
                // to 15.
                counted = count && !qAddOverflow(sum, *count, &sum);
            }
            // An empty period object sums to 0 and still shows as "0 installs".
            if (counted)
                periodFact = Fact{label, tr("%1 installs").arg(LocaleFormat::counted(sum))};
        }
        // An absent fact is appended too, so the list holds one entry per period and addSection
        // drops the gaps.
        facts.append(periodFact);
    }
    return facts;
}

QStringList AppDetails::artifactLines(const QJsonObject& artifact)
{
    QStringList lines;
    for (const auto& [key, label] : artifactKinds()) {
        const QJsonValue value = artifact.value(key);
        if (!value.isArray())
            continue;
        const QJsonArray elements = value.toArray();
        std::optional<QString> name;
        for (const QJsonValue& element : elements) {
            // An object with a string target wins over any plain string in the same array, even
            // one that comes before it.
            if (element.isObject() && element.toObject().value(QStringLiteral("target")).isString()) {
                name = element.toObject().value(QStringLiteral("target")).toString();
                break;
            }
        }
        if (!name) {
            // Otherwise the first string element is used; an array with neither gives no line for
            // that kind.
            for (const QJsonValue& element : elements) {
                if (element.isString()) {
                    name = element.toString();
                    break;
                }
            }
        }
        // For example, {"binary": ["bin/foo", {"target": "foo"}]} gives "Command: foo", and
        // {"app": ["Foo.app"]} gives "App: Foo.app".
        if (name)
            lines.append(label + QStringLiteral(": ") + lastPathComponent(*name));
    }
    // An installer key of any value adds this line after the kind lines.
    if (artifact.contains(QStringLiteral("installer")))
        lines.append(tr("Runs the vendor's own installer"));
    return lines;
}

QStringList AppDetails::stanzaStrings(const QList<QJsonObject>& stanzas, const QString& key)
{
    QStringList strings;
    for (const QJsonObject& stanza : stanzas)
        strings.append(stringsOf(stanza.value(key)));
    return strings;
}

QStringList AppDetails::removedPaths(const QJsonObject& artifact)
{
    const QList<QJsonObject> zap = objectList(artifact.value(QStringLiteral("zap"))).value_or(QList<QJsonObject>());
    // Trash paths come first, then delete, then rmdir, each in stanza order; a zap value that is
    // not a list of objects contributes nothing.
    return stanzaStrings(zap, QStringLiteral("trash")) + stanzaStrings(zap, QStringLiteral("delete"))
        + stanzaStrings(zap, QStringLiteral("rmdir"));
}

std::optional<QString> AppDetails::longDate(const QString& text)
{
    return LocaleFormat::longDate(text);
}

AppDetails AppDetails::cask(const QByteArray& document)
{
    const QJsonObject cask = documentObject(document);
    AppDetails details;
    details.caveats = trimmedNonEmpty(cask.value(QStringLiteral("caveats")));
    if (const auto url = string(cask.value(QStringLiteral("url"))))
        details.downloadURL = CatalogEntry::parseURL(*url);

    const auto artifacts = objectList(cask.value(QStringLiteral("artifacts")));
    bool systemInstaller = false;
    for (const QJsonObject& artifact : artifacts.value_or(QList<QJsonObject>())) {
        // A pkg or installer key in any artifact marks the whole cask as using the system
        // installer.
        if (artifact.contains(QStringLiteral("pkg")) || artifact.contains(QStringLiteral("installer")))
            systemInstaller = true;
    }
    std::optional<QString> updates;
    // If auto_updates is missing or not a Boolean, the Updates fact is left out instead of showing
    // "Through Homebrew".
    if (const auto autoUpdates = boolean(cask.value(QStringLiteral("auto_updates"))))
        updates = *autoUpdates ? tr("Updates itself") : tr("Through Homebrew");
    std::optional<QString> host;
    if (details.downloadURL)
        host = nonEmpty(details.downloadURL->host(QUrl::FullyEncoded));
    std::optional<QString> languages;
    // Only the number of codes is shown: ["en", "de", "fr"] gives "3".
    if (const auto codes = stringList(cask.value(QStringLiteral("languages"))); codes && !codes->isEmpty())
        languages = QString::number(codes->size());
    const QJsonObject conflicts = objectOrEmpty(cask.value(QStringLiteral("conflicts_with")));

    details.addSection(overviewTitle(),
                       {
                           fact(tr("Version"), nonEmpty(string(cask.value(QStringLiteral("version"))))),
                           fact(tr("Updates"), updates),
                           fact(tr("Installer"),
                                systemInstaller ? tr("System installer, needs approval") : tr("Copies the app")),
                           fact(tr("Downloads from"), host),
                           fact(tr("Languages"), languages),
                           fact(tr("Formerly"), joined(stringList(cask.value(QStringLiteral("old_tokens"))))),
                           fact(tr("Conflicts with"), joined(stringList(conflicts.value(QStringLiteral("cask"))))),
                       });

    const QJsonObject dependsOn = objectOrEmpty(cask.value(QStringLiteral("depends_on")));
    // Formula dependencies come first, then casks; a mistyped entry adds nothing.
    const QStringList alsoInstalls = stringList(dependsOn.value(QStringLiteral("formula"))).value_or(QStringList())
        + stringList(dependsOn.value(QStringLiteral("cask"))).value_or(QStringList());
    details.addSection(requirementsTitle(),
                       {
                           fact(tr("macOS"), macOSRequirement(dependsOn.value(QStringLiteral("macos")))
                                                 .value_or(tr("Any supported version"))),
                           fact(tr("Also installs"), joined(alsoInstalls)),
                       });

    details.addSection(popularityTitle(), popularityFacts(cask, QStringLiteral("install")));

    QStringList installs;
    QStringList services;
    QStringList removed;
    // Lines from all artifacts are gathered into three listings, in artifact order.
    for (const QJsonObject& artifact : artifacts.value_or(QList<QJsonObject>())) {
        installs += artifactLines(artifact);
        const auto uninstall = objectList(artifact.value(QStringLiteral("uninstall")));
        // Collects the launchctl values of every uninstall stanza of the artifact.
        services += stanzaStrings(uninstall.value_or(QList<QJsonObject>()), QStringLiteral("launchctl"));
        removed += removedPaths(artifact);
    }
    appendListing(details, tr("Installs"), installs, false);
    appendListing(details, tr("Background services"), services, true);
    appendListing(details, tr("Uninstalling removes"), removed, true);
    return details;
}

AppDetails AppDetails::formula(const QByteArray& document)
{
    const QJsonObject formula = documentObject(document);
    AppDetails details;
    details.caveats = trimmedNonEmpty(formula.value(QStringLiteral("caveats")));

    const QJsonObject files = objectOrEmpty(
        objectOrEmpty(objectOrEmpty(formula.value(QStringLiteral("bottle"))).value(QStringLiteral("stable")))
            .value(QStringLiteral("files")));
    bool prebuilt = false;
    for (auto it = files.begin(); it != files.end(); ++it) {
        // "arm64_sonoma" counts as prebuilt; "arm64_linux" and keys without the arm64_ prefix do
        // not.
        if (it.key().startsWith(QLatin1String("arm64_")) && it.key() != QLatin1String("arm64_linux"))
            prebuilt = true;
    }
    const auto kegOnly = boolean(formula.value(QStringLiteral("keg_only")));
    const QJsonObject versions = objectOrEmpty(formula.value(QStringLiteral("versions")));

    details.addSection(
        overviewTitle(),
        {
            fact(tr("Version"), nonEmpty(string(versions.value(QStringLiteral("stable"))))),
            fact(tr("License"), nonEmpty(string(formula.value(QStringLiteral("license"))))),
            fact(tr("Install"), prebuilt ? tr("Prebuilt for Apple Silicon") : tr("Builds from source")),
            fact(tr("Background service"), formula.value(QStringLiteral("service")).isObject()
                                               ? std::optional(tr("Can run as a service (brew services)"))
                                               : std::nullopt),
            fact(tr("In your PATH"), kegOnly == true ? tr("No, kept separate (keg-only)") : tr("Yes")),
            fact(tr("Also called"), joined(stringList(formula.value(QStringLiteral("aliases"))))),
        });

    details.addSection(popularityTitle(), popularityFacts(formula, QStringLiteral("install_on_request")));

    QStringList usesFromMacOS;
    const QJsonValue uses = formula.value(QStringLiteral("uses_from_macos"));
    if (uses.isArray()) {
        for (const QJsonValue& use : uses.toArray()) {
            // Unlike stringList, this skips non-string elements one by one, so entries given as
            // objects are dropped while the plain names stay.
            if (use.isString())
                usesFromMacOS.append(use.toString());
        }
    }
    appendListing(details, tr("Commands"),
                  stringList(formula.value(QStringLiteral("executables"))).value_or(QStringList()), true);
    appendListing(details, tr("Depends on"),
                  stringList(formula.value(QStringLiteral("dependencies"))).value_or(QStringList()), true);
    appendListing(details, tr("Uses from macOS"), usesFromMacOS, true);
    return details;
}

AppDetails AppDetails::appStore(const QByteArray& document)
{
    const QJsonObject response = documentObject(document);
    const auto results = objectList(response.value(QStringLiteral("results")));
    // An empty results array is reported as not found, like a document that is not an object; only
    // the first result is used.
    if (!results || results->isEmpty())
        throw DetailsError::notFound();
    const QJsonObject& app = results->first();

    AppDetails details;
    details.about = trimmedNonEmpty(app.value(QStringLiteral("description")));
    details.whatsNew = trimmedNonEmpty(app.value(QStringLiteral("releaseNotes")));
    for (const QString& text : stringList(app.value(QStringLiteral("screenshotUrls"))).value_or(QStringList())) {
        // Texts that CatalogEntry::parseURL rejects are skipped; the rest keep their order.
        if (const auto url = CatalogEntry::parseURL(text))
            details.screenshots.append(*url);
    }

    std::optional<QString> rating;
    const QJsonValue average = app.value(QStringLiteral("averageUserRating"));
    const auto ratingCount = integer(app.value(QStringLiteral("userRatingCount")));
    // Needs a numeric average and a whole count above zero, so a count of 0 or a missing average
    // leaves Rating out.
    if (average.isDouble() && ratingCount && *ratingCount > 0)
        rating = LocaleFormat::oneFractionDigit(average.toDouble()) + tr(" ★ from ")
            + LocaleFormat::counted(*ratingCount) + tr(" ratings");
    auto date = [&](const QString& key) -> std::optional<QString> {
        const auto text = string(app.value(key));
        return text ? longDate(*text) : std::nullopt;
    };
    std::optional<QString> size;
    // fileSizeBytes is read as text, so a JSON number in this field gives no Size.
    if (const auto text = string(app.value(QStringLiteral("fileSizeBytes")))) {
        if (const auto bytes = text::parseInteger(*text))
            size = LocaleFormat::byteCount(*bytes);
    }

    details.addSection(overviewTitle(),
                       {
                           fact(tr("Price"), nonEmpty(string(app.value(QStringLiteral("formattedPrice"))))),
                           fact(tr("Rating"), rating),
                           fact(tr("Version"), nonEmpty(string(app.value(QStringLiteral("version"))))),
                           fact(tr("Updated"), date(QStringLiteral("currentVersionReleaseDate"))),
                           fact(tr("First released"), date(QStringLiteral("releaseDate"))),
                           fact(tr("Size"), size),
                           fact(tr("Category"), joined(stringList(app.value(QStringLiteral("genres"))))),
                           fact(tr("Age rating"), nonEmpty(string(app.value(QStringLiteral("trackContentRating"))))),
                           fact(tr("Seller"), nonEmpty(string(app.value(QStringLiteral("sellerName"))))),
                       });

    std::optional<QString> minimum;
    // The version must be text; any other type leaves the macOS fact out.
    if (const auto version = string(app.value(QStringLiteral("minimumOsVersion"))))
        minimum = *version + tr(" or later");
    std::optional<QString> languages;
    const QStringList codes = stringList(app.value(QStringLiteral("languageCodesISO2A"))).value_or(QStringList());
    // More than four codes shows only a count, so five codes give "5 languages"; one to four codes
    // are named, and a code with no known name stays as the raw code.
    if (codes.size() > 4) {
        // %n for the plural forms of other languages; always plain digits.
        languages = QCoreApplication::translate("AppDetails", "%n languages", nullptr, int(codes.size()));
    } else if (!codes.isEmpty()) {
        QStringList names;
        for (const QString& code : codes)
            names.append(LocaleFormat::languageName(code).value_or(code));
        languages = names.join(joiner);
    }
    details.addSection(requirementsTitle(), {fact(tr("macOS"), minimum), fact(tr("Languages"), languages)});
    return details;
}

size_t qHash(const AppDetails::Fact& fact, size_t seed) noexcept
{
    return qHashMulti(seed, fact.label, fact.value);
}

size_t qHash(const AppDetails::Section& section, size_t seed) noexcept
{
    // The facts hash in order through qHashRange, so the same facts in a different order give a
    // different hash.
    return qHashMulti(seed, section.title, qHashRange(section.facts.cbegin(), section.facts.cend()));
}

size_t qHash(const AppDetails::Listing& listing, size_t seed) noexcept
{
    // Title, items and isCode all take part, so two listings that differ only in isCode hash
    // apart.
    return qHashMulti(seed, listing.title, listing.items, listing.isCode);
}

} // namespace tolva
