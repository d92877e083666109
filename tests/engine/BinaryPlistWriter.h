#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

#include <utility>

namespace tolva::testing {

// A binary property list written by hand, object by object. Each object is
// placed at the index it is given, so containers may refer to objects set
// later; object 0 is the top. Counts stay below 15, references are one byte
// wide and offsets one byte wide when they fit, four bytes otherwise.
class BinaryPlistWriter {
public:
    void string(int index, const QByteArray& ascii) { m_objects[index] = char(0x50 | ascii.size()) + ascii; }
    void boolean(int index, bool value) { m_objects[index] = QByteArray(1, char(value ? 0x09 : 0x08)); }
    void array(int index, const QList<int>& members)
    {
        QByteArray bytes(1, char(0xA0 | members.size()));
        for (const int member : members)
            appendReference(bytes, member);
        m_objects[index] = bytes;
    }
    // Keys are listed first, then the values, as the form has it.
    void dictionary(int index, const QList<std::pair<int, int>>& entries)
    {
        QByteArray bytes(1, char(0xD0 | entries.size()));
        for (const auto& entry : entries)
            appendReference(bytes, entry.first);
        for (const auto& entry : entries)
            appendReference(bytes, entry.second);
        m_objects[index] = bytes;
    }

    QByteArray document() const
    {
        QByteArray bytes = "bplist00";
        QList<quint64> offsets;
        for (const QByteArray& object : m_objects) {
            offsets.append(quint64(bytes.size()));
            bytes.append(object);
        }
        const quint64 table = quint64(bytes.size());
        const int offsetSize = table < 256 ? 1 : 4;
        for (const quint64 offset : offsets)
            appendNumber(bytes, offset, offsetSize);
        bytes.append(QByteArray(6, '\0'));
        bytes.append(char(offsetSize));
        bytes.append(char(referenceSize()));
        appendNumber(bytes, quint64(m_objects.size()), 8);
        appendNumber(bytes, 0, 8);
        appendNumber(bytes, table, 8);
        return bytes;
    }

private:
    static constexpr int referenceSize() { return 1; }
    void appendReference(QByteArray& bytes, int index) const { appendNumber(bytes, quint64(index), referenceSize()); }
    static void appendNumber(QByteArray& bytes, quint64 value, int size)
    {
        for (int i = size - 1; i >= 0; --i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
    }

    QMap<int, QByteArray> m_objects;
};

// A Dock preferences file of a few bytes whose arrays share their children:
// {"autohide": false, "largesize": level 1}, where level i is [level i+1,
// level i+1] and the last level holds the false value twice. Read naively,
// it expands to 2^(levels + 1) + 3 objects; at 22 levels it is 157 bytes.
inline QByteArray sharedLevelsPlist(int levels)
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
    return writer.document();
}

} // namespace tolva::testing
