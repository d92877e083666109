#pragma once

#include "model/Json.h"
#include "platform/CloudDownloads.h"
#include "system/DataFile.h"

#include <QList>
#include <QString>

namespace tolva {

// One JSON document on disk, read whole and written whole: a data file of
// the model or a preferences backup. Holds no cache: every read and write
// goes to the disk. `T` is a type with `encode()` and a static `decode`, or
// a list of such a type.
template <typename T>
class JSONFile {
public:
    explicit JSONFile(QString file = {}, platform::CloudDownloads& downloads = platform::CloudDownloads::system(),
                      std::optional<qint64> maximumSize = std::nullopt)
        : file(std::move(file))
        , maximumSize(maximumSize)
        , m_downloads(&downloads)
    {
    }

    QString file;
    // A larger file fails to read; none reads any size.
    std::optional<qint64> maximumSize;

    // The decoded document, or `defaultValue` when the file does not exist.
    // Throws `FileReadError` (the file is there but can't be read, or is
    // still downloading from iCloud Drive) or `JsonError`.
    T read(const T& defaultValue) const
    {
        const std::optional<QByteArray> bytes = dataFile::read(file, *m_downloads, maximumSize);
        if (!bytes)
            return defaultValue;
        return decode(json::parse(*bytes));
    }

    // Replaces the file with the document, pretty-printed with sorted keys
    // and "/" escaped. Throws `FileWriteError`; the old document is then
    // unchanged.
    void write(const T& value) const { dataFile::write(file, json::writeDataDocument(encode(value))); }

    bool operator==(const JSONFile& other) const { return file == other.file; }

private:
    template <typename U>
    struct IsList : std::false_type { };
    template <typename U>
    struct IsList<QList<U>> : std::true_type {
        using Element = U;
    };

    static T decode(const QJsonValue& value)
    {
        if constexpr (IsList<T>::value)
            return json::decodeList(value, [](const QJsonValue& element) {
                return IsList<T>::Element::decode(element);
            });
        else
            return T::decode(value);
    }

    static QJsonValue encode(const T& value)
    {
        if constexpr (IsList<T>::value)
            return json::encodeList(value);
        else
            return value.encode();
    }

    platform::CloudDownloads* m_downloads;
};

} // namespace tolva
