#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tolva {
namespace platform {
class PropertyList;
}

// What an app bundle says about itself in Contents/Info.plist (XML or
// binary, read as every property list is: an Info.plist that can't be read
// safely, or that memory is too short to read, is one the bundle doesn't
// have, so that an update check or an app's details go on without it), and
// the processors its executable is built for. Names taken from the
// dictionary are reduced to plain file names before they become paths, so
// that they never lead out of the bundle.
struct BundleInfo {
    // The text values at the top of the dictionary.
    QHash<QString, QString> strings;

    // Nothing when the bundle has no readable dictionary.
    static std::optional<BundleInfo> read(const QString& bundlePath);
    // Nothing when the bytes are not a property list holding a dictionary.
    static std::optional<BundleInfo> parse(const QByteArray& propertyList);

    std::optional<QString> string(const QString& key) const;

    // Contents/MacOS/ and the CFBundleExecutable name.
    std::optional<QString> executablePath(const QString& bundlePath) const;
    // Contents/Resources/ and the CFBundleIconFile name, ".icns" added when
    // the name has no extension.
    std::optional<QString> iconPath(const QString& bundlePath) const;

    // The CPU type codes of a Mach-O file, thin or universal; empty for
    // anything else or a file that can't be read.
    static QList<qint32> architectures(const QString& executablePath);
    static QList<qint32> machOArchitectures(const QByteArray& header);

    bool operator==(const BundleInfo&) const = default;

private:
    static std::optional<BundleInfo> fromDictionary(const platform::PropertyList& propertyList);
};

} // namespace tolva
