/*
 * Exports a saved setup as a versioned, indented JSON setup file, and imports such a file as a new
 * saved setup. Export copies the setup's shareable fields into a SetupFile, checks that every
 * number is finite, and writes the result. Import decodes the bytes and tells a file of a later
 * version from an unreadable one. It then builds a SavedSetup with a fresh id, the given creation
 * time, a cleaned name, de-duplicated lists, validated dotfiles and preferences, and only the
 * policies whose item is listed.
 */
#include "model/SetupFile.h"

#include "model/Json.h"
#include "model/Text.h"
#include "model/Uniqued.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include <cmath>

namespace tolva {
namespace {

// Qt would write a number JSON can't hold as null, giving a file that
// can't be read back; refuse it instead.
void checkNumbers(const QJsonValue& value, const QString& path)
{
    // Paths join keys with dots and put array positions in brackets. For example, a bad number
    // under key k in the third element of "items" is reported as "items[2].k".
    if (value.isDouble() && !std::isfinite(value.toDouble()))
        throw JsonError(JsonError::Case::dataCorrupted, QStringLiteral("A number that is not finite can't be written."),
                        path);
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            checkNumbers(array.at(i), path + QStringLiteral("[%1]").arg(i));
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            checkNumbers(it.value(), path.isEmpty() ? it.key() : path + u'.' + it.key());
    }
}

// Whether the bytes are a setup file of a later version, whatever else they
// hold: a later version may add what this one can't read.
bool isNewerSetupFile(const QByteArray& bytes)
{
    try {
        const json::ObjectReader reader(json::parse(bytes));
        // Only the format tag and the version are read, so a later file that adds fields this
        // version can't read still counts as newer. Any parse failure, missing key or other tag
        // answers false.
        return reader.requiredString(QStringLiteral("format")) == SetupFile::formatTag
            && reader.requiredInteger(QStringLiteral("version")) > SetupFile::currentVersion;
    } catch (const Error&) {
        return false;
    }
}

SetupFile readFile(const QByteArray& bytes)
{
    try {
        return SetupFile::decode(json::parse(bytes));
    } catch (const Error&) {
        // Bad references, identifiers, package names and dotfile paths fail
        // here too, as part of reading the document.
        throw isNewerSetupFile(bytes) ? SetupFileError::newer() : SetupFileError::unreadable();
    }
}

// One line, no surrounding spaces, at most the maximum length.
QString cleanName(const QString& name)
{
    // Line breaks become spaces before trimming, so the name ends up on one line. A name made only
    // of spaces or breaks falls back to the default name, and longer names are cut to
    // maximumNameLength.
    const QString joined = text::trimmedSpaces(text::splitLines(name).join(u' '));
    if (joined.isEmpty())
        return SetupFile::defaultName();
    return text::leftGraphemes(joined, SetupFile::maximumNameLength);
}

} // namespace

QString SetupFile::defaultName()
{
    return QCoreApplication::translate("SetupFile", "Imported setup");
}

SetupFile SetupFile::fromSetup(const SavedSetup& setup)
{
    SetupFile file;
    file.name = setup.name;
    file.items = setup.items;
    file.policies = setup.policies;
    file.services = setup.services;
    file.extensions = setup.extensions;
    file.packages = setup.packages;
    file.dotfiles = setup.dotfiles;
    file.macPreferences = setup.macPreferences;
    return file;
}

QByteArray SetupFile::write(const SavedSetup& setup)
{
    const QJsonValue document = fromSetup(setup).encode();
    // The check runs on the encoded document itself, so a non-finite number anywhere in the nested
    // records is caught and reported with its path.
    checkNumbers(document, {});
    return json::writeIndented(document);
}

SavedSetup SetupFile::read(const QByteArray& bytes, Timestamp createdAt)
{
    const SetupFile file = readFile(bytes);
    // A file can decode fully and still carry another format tag or a later version, so both are
    // checked again here.
    if (file.format != formatTag)
        throw SetupFileError::unreadable();
    if (file.version > currentVersion)
        throw SetupFileError::newer();

    SavedSetup setup;
    // Every import gets a new id, so importing the same file twice gives two separate setups.
    setup.id = QUuid::createUuid();
    setup.name = cleanName(file.name);
    setup.items = uniqued(file.items);
    setup.createdAt = createdAt;
    if (file.dotfiles)
        setup.dotfiles = file.dotfiles->validated();
    if (file.macPreferences)
        setup.macPreferences = MacPreference::validateAll(*file.macPreferences);
    // Policies are filtered against the de-duplicated items, so a policy whose item is not listed
    // is dropped. Several policies for one item are all kept, and rule reads the first. A list
    // that ends up empty stays present and empty, unlike after setRule.
    if (file.policies) {
        QList<PackagePolicy> kept;
        for (const PackagePolicy& policy : *file.policies) {
            if (setup.items.contains(policy.item))
                kept.append(policy);
        }
        setup.policies = kept;
    }
    if (file.extensions)
        setup.extensions = uniqued(*file.extensions);
    if (file.packages)
        setup.packages = uniqued(*file.packages);
    // Services are taken as decoded, with no de-duplication here.
    setup.services = file.services;
    return setup;
}

QJsonValue SetupFile::encode() const
{
    return json::ObjectWriter()
        .set(QStringLiteral("format"), format)
        .set(QStringLiteral("version"), version)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("items"), json::encodeList(items))
        .setOptional(QStringLiteral("policies"), policies)
        .setOptional(QStringLiteral("services"), services)
        .setOptional(QStringLiteral("extensions"), extensions)
        .setOptional(QStringLiteral("packages"), packages)
        .setOptional(QStringLiteral("dotfiles"), dotfiles)
        .setOptional(QStringLiteral("macPreferences"), macPreferences);
}

SetupFile SetupFile::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    SetupFile file;
    file.format = reader.requiredString(QStringLiteral("format"));
    // Any version number is accepted here. read rejects later versions afterwards, so a file that
    // decodes fully is reported as newer rather than unreadable.
    file.version = reader.requiredInteger(QStringLiteral("version"));
    file.name = reader.requiredString(QStringLiteral("name"));
    file.items = reader.requiredList(QStringLiteral("items"), Item::decode);
    file.policies = reader.optionalList(QStringLiteral("policies"), PackagePolicy::decode);
    file.services = reader.optionalList(QStringLiteral("services"), ServicePolicy::decode);
    file.extensions = reader.optionalList(QStringLiteral("extensions"), EditorExtension::decode);
    file.packages = reader.optionalList(QStringLiteral("packages"), GlobalPackage::decode);
    file.dotfiles = reader.optional(QStringLiteral("dotfiles"), DotfilesConfiguration::decode);
    file.macPreferences = reader.optionalList(QStringLiteral("macPreferences"), MacPreference::decode);
    return file;
}

} // namespace tolva
