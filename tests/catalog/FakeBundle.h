#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QString>
#include <QtEndian>

#include <optional>
#include <utility>

namespace tolva::testing {

// Small app bundles made on the fly: an Info.plist, a Mach-O header for an
// executable and any other files.
struct FakeBundle {
    std::optional<QByteArray> infoPlist;
    QString executableName;
    QByteArray executable;
    QMap<QString, QByteArray> files; // path inside the bundle to contents

    // An XML property list whose dictionary holds these texts, in order.
    static QByteArray plist(const QList<std::pair<QString, QString>>& strings)
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                         "<plist version=\"1.0\">\n<dict>\n";
        for (const auto& [key, value] : strings)
            xml += "\t<key>" + key.toUtf8() + "</key>\n\t<string>" + value.toUtf8() + "</string>\n";
        xml += "\t<key>LSRequiresNativeExecution</key>\n\t<true/>\n"
               "\t<key>CFBundleDocumentTypes</key>\n\t<array/>\n</dict>\n</plist>\n";
        return xml;
    }

    // The header of a thin 64-bit executable, little-endian as on a Mac.
    static QByteArray thin(qint32 cpuType)
    {
        QByteArray header(32, '\0');
        qToLittleEndian<quint32>(0xfeedfacf, header.data());
        qToLittleEndian<qint32>(cpuType, header.data() + 4);
        qToLittleEndian<quint32>(2, header.data() + 12); // an executable
        return header + QByteArray(64, '\x01');
    }

    // The header of a universal executable with these slices.
    static QByteArray universal(const QList<qint32>& cpuTypes, bool wide = false)
    {
        const int entrySize = wide ? 32 : 20;
        QByteArray header(8 + cpuTypes.size() * entrySize, '\0');
        qToBigEndian<quint32>(wide ? 0xcafebabf : 0xcafebabe, header.data());
        qToBigEndian<quint32>(quint32(cpuTypes.size()), header.data() + 4);
        for (int i = 0; i < cpuTypes.size(); ++i) {
            char* entry = header.data() + 8 + i * entrySize;
            qToBigEndian<qint32>(cpuTypes[i], entry);
            qToBigEndian<quint32>(quint32(0x4000 * (i + 1)), entry + 8 + (wide ? 4 : 0));
        }
        return header;
    }

    // Writes the bundle as `folder`/`name`, creating the folders; its path.
    QString make(const QString& folder, const QString& name) const
    {
        const QString path = folder + u'/' + name;
        QDir().mkpath(path + QStringLiteral("/Contents/MacOS"));
        QDir().mkpath(path + QStringLiteral("/Contents/Resources"));
        if (infoPlist)
            write(path + QStringLiteral("/Contents/Info.plist"), *infoPlist);
        if (!executableName.isEmpty())
            write(path + QStringLiteral("/Contents/MacOS/") + executableName, executable);
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            write(path + u'/' + it.key(), it.value());
        return path;
    }

    static void write(const QString& path, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            qFatal("could not write %s", qPrintable(path));
    }
};

} // namespace tolva::testing
