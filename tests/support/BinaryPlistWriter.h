#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <utility>

namespace tolva::testing {

// A binary property list written by hand, object by object. Each object is
// placed at the index it is given, so containers may refer to objects set
// later; object 0 is the top. References and offsets are as wide as the
// document needs, and a container of 15 entries or more writes its count as
// an integer after the marker, as the form has it.
class BinaryPlistWriter {
public:
    void string(int index, const QByteArray& ascii) { m_objects[index] = {sized(0x50, ascii.size()) + ascii, {}}; }
    // A text of UTF-16 code units, written big-endian whatever they hold.
    void utf16(int index, const QList<char16_t>& units)
    {
        QByteArray bytes = sized(0x60, units.size());
        for (const char16_t unit : units)
            appendNumber(bytes, unit, 2);
        m_objects[index] = {bytes, {}};
    }
    void utf16(int index, const QString& text)
    {
        QList<char16_t> units;
        for (const QChar c : text)
            units.append(c.unicode());
        utf16(index, units);
    }
    void data(int index, const QByteArray& bytes) { m_objects[index] = {sized(0x40, bytes.size()) + bytes, {}}; }
    // An object of the given bytes, marker and all.
    void raw(int index, const QByteArray& bytes) { m_objects[index] = {bytes, {}}; }
    void boolean(int index, bool value) { m_objects[index] = {QByteArray(1, char(value ? 0x09 : 0x08)), {}}; }
    // A non-negative integer, eight bytes wide.
    void integer(int index, quint64 value)
    {
        QByteArray bytes(1, char(0x13));
        appendNumber(bytes, value, 8);
        m_objects[index] = {bytes, {}};
    }
    void array(int index, const QList<int>& members) { m_objects[index] = {sized(0xA0, members.size()), members}; }
    void set(int index, const QList<int>& members) { m_objects[index] = {sized(0xC0, members.size()), members}; }
    // Keys are listed first, then the values, as the form has it.
    void dictionary(int index, const QList<std::pair<int, int>>& entries)
    {
        QList<int> references;
        for (const auto& entry : entries)
            references.append(entry.first);
        for (const auto& entry : entries)
            references.append(entry.second);
        m_objects[index] = {sized(0xD0, entries.size()), references};
    }

    QByteArray document() const
    {
        const int referenceSize = widthOf(quint64(m_objects.isEmpty() ? 0 : m_objects.lastKey()));
        QByteArray bytes = "bplist00";
        QList<quint64> offsets;
        for (const Object& object : m_objects) {
            offsets.append(quint64(bytes.size()));
            bytes.append(object.head);
            for (const int reference : object.references)
                appendNumber(bytes, quint64(reference), referenceSize);
        }
        const quint64 table = quint64(bytes.size());
        const int offsetSize = widthOf(table);
        for (const quint64 offset : offsets)
            appendNumber(bytes, offset, offsetSize);
        bytes.append(QByteArray(6, '\0'));
        bytes.append(char(offsetSize));
        bytes.append(char(referenceSize));
        appendNumber(bytes, quint64(m_objects.size()), 8);
        appendNumber(bytes, 0, 8);
        appendNumber(bytes, table, 8);
        return bytes;
    }

private:
    // The marker and count of a string or container; its references follow.
    struct Object {
        QByteArray head;
        QList<int> references;
    };

    static QByteArray sized(int type, qsizetype count)
    {
        if (count < 15)
            return QByteArray(1, char(type | int(count)));
        QByteArray bytes(1, char(type | 0x0F));
        bytes.append(char(0x12)); // a four-byte integer
        appendNumber(bytes, quint64(count), 4);
        return bytes;
    }
    static int widthOf(quint64 largest) { return largest < 0x100 ? 1 : largest < 0x10000 ? 2 : 4; }
    static void appendNumber(QByteArray& bytes, quint64 value, int size)
    {
        for (int i = size - 1; i >= 0; --i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
    }

    QMap<int, Object> m_objects;
};

// A Dock preferences file of a few bytes whose arrays share their children:
// {"autohide": false, "largesize": level 1}, where level i is [level i+1,
// level i+1] and the last level holds the false value twice. Read naively,
// it expands to 2^(levels + 1) + 3 objects from 69 + 4 * levels bytes; with
// `filler`, a data object of that many bytes that nothing refers to makes
// the file larger.
inline QByteArray sharedLevelsPlist(int levels, qsizetype filler = 0)
{
    BinaryPlistWriter writer;
    writer.dictionary(0, {{1, 2}, {3, 4}});
    writer.string(1, "autohide");
    writer.boolean(2, false);
    writer.string(3, "largesize");
    for (int level = 0; level < levels; ++level) {
        const int next = level + 1 < levels ? 4 + level + 1 : 2;
        writer.array(4 + level, {next, next});
    }
    if (filler > 0)
        writer.data(4 + levels, QByteArray(filler, 'f'));
    return writer.document();
}

} // namespace tolva::testing
