/*
 * Reads an app bundle's Info.plist into a table of its top-level string values and derives paths
 * and processor codes from it. parse and read both hold the property list to propertyListByteLimit
 * and turn a failed allocation into having no dictionary; fromDictionary then walks the parsed
 * dictionary with the plist library's iterator. Names from the dictionary pass through
 * CatalogEntry::bundleFileName before they become paths, and architectures hands at most the first
 * 4096 bytes of an executable to machOArchitectures.
 */
#include "catalog/BundleInfo.h"

#include "catalog/CatalogEntry.h"
#include "platform/BoundedRead.h"
#include "platform/PropertyList.h"

#include <QtEndian>

#include <climits>
#include <new>

namespace tolva {
namespace {

// Info.plist files are a few kilobytes; anything this large is not one.
constexpr qint64 propertyListByteLimit = 8 * 1024 * 1024;
// Enough for the header of a universal binary with every architecture.
constexpr qint64 machOHeaderBytes = 4096;
// Java class files share the universal magic; their "count" is far larger.
constexpr quint32 maximumArchitectures = 30;

quint32 bigEndian32(const QByteArray& bytes, qsizetype offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

quint32 littleEndian32(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

} // namespace

std::optional<BundleInfo> BundleInfo::parse(const QByteArray& propertyList)
{
    // Checked before parsing, so an oversized list costs no parse; a list of exactly the limit is
    // still accepted.
    if (propertyList.size() > propertyListByteLimit)
        return std::nullopt;
    // Only std::bad_alloc becomes nothing here; any other exception goes on to the caller.
    try {
        return fromDictionary(platform::PropertyList::parse(propertyList));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<BundleInfo> BundleInfo::read(const QString& bundlePath)
{
    try {
        // readFile is given the same byte limit that parse checks.
        const auto file = platform::PropertyList::readFile(bundlePath + QStringLiteral("/Contents/Info.plist"),
                                                           propertyListByteLimit);
        return fromDictionary(file.contents);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<BundleInfo> BundleInfo::fromDictionary(const platform::PropertyList& propertyList)
{
    if (!propertyList.isDictionary())
        return std::nullopt;
    const plist_t root = propertyList.root();
    BundleInfo info;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(root, &iterator);
    // When no iterator could be made the result is an empty but present BundleInfo, not nothing.
    if (!iterator)
        return info;
    while (true) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root, iterator, &key, &value);
        if (!key)
            break;
        uint64_t length = 0;
        // Values that are not strings give no string pointer and are left out; passing the length
        // keeps a value with an embedded null whole.
        if (const char* text = plist_get_string_ptr(value, &length))
            info.strings.insert(QString::fromUtf8(key), QString::fromUtf8(text, qsizetype(length)));
        // Each key is a copy that the caller must free, so every pass frees it before the next
        // item.
        free(key);
    }
    free(iterator);
    return info;
}

std::optional<QString> BundleInfo::string(const QString& key) const
{
    const auto it = strings.constFind(key);
    if (it == strings.cend())
        return std::nullopt;
    return *it;
}

std::optional<QString> BundleInfo::executablePath(const QString& bundlePath) const
{
    const auto name = string(QStringLiteral("CFBundleExecutable"));
    // A name that bundleFileName cannot reduce to a plain file name gives no path.
    const auto file = name ? CatalogEntry::bundleFileName(*name) : std::nullopt;
    if (!file)
        return std::nullopt;
    return bundlePath + QStringLiteral("/Contents/MacOS/") + *file;
}

std::optional<QString> BundleInfo::iconPath(const QString& bundlePath) const
{
    const auto name = string(QStringLiteral("CFBundleIconFile"));
    auto file = name ? CatalogEntry::bundleFileName(*name) : std::nullopt;
    if (!file)
        return std::nullopt;
    // "AppIcon" becomes "AppIcon.icns", while "AppIcon.png" is kept as it is.
    if (!file->contains(u'.'))
        file->append(QStringLiteral(".icns"));
    return bundlePath + QStringLiteral("/Contents/Resources/") + *file;
}

QList<qint32> BundleInfo::machOArchitectures(const QByteArray& header)
{
    // Fewer than eight bytes can hold neither the magic nor the word that follows it.
    if (header.size() < 8)
        return {};
    const quint32 magic = bigEndian32(header, 0);
    switch (magic) {
    case 0xcefaedfe: // a thin 32-bit or 64-bit file, little-endian
    case 0xcffaedfe:
        // For a thin file the word after the magic is its one CPU type, read in that file's byte
        // order.
        return {qint32(littleEndian32(header, 4))};
    case 0xfeedface: // the same, big-endian
    case 0xfeedfacf:
        return {qint32(bigEndian32(header, 4))};
    case 0xcafebabe: // universal: a big-endian table of architectures
    case 0xcafebabf: {
        const quint32 count = bigEndian32(header, 4);
        const qsizetype entrySize = magic == 0xcafebabe ? 20 : 32;
        // The table follows an 8-byte head: with count 2 and 20-byte entries it needs 8 + 40 = 48
        // bytes, and the codes are read at offsets 8 and 28. A count of zero, one above 30, or a
        // table running past the bytes read gives nothing.
        if (count == 0 || count > maximumArchitectures || 8 + qsizetype(count) * entrySize > header.size())
            return {};
        QList<qint32> codes;
        for (quint32 i = 0; i < count; ++i)
            codes.append(qint32(bigEndian32(header, 8 + qsizetype(i) * entrySize)));
        return codes;
    }
    default:
        return {};
    }
}

QList<qint32> BundleInfo::architectures(const QString& executablePath)
{
    // Only the first 4096 bytes are handed on, so a table that does not fit in them gives an empty
    // list.
    return machOArchitectures(platform::BoundedRead::start(executablePath, machOHeaderBytes).bytes);
}

} // namespace tolva
