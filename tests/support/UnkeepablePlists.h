#pragma once

#include "BinaryPlistWriter.h"

#include <QByteArray>
#include <QList>

namespace tolva::testing {

// Dock preferences files, each holding "autohide" as false, that libplist
// reads but not as the file holds them: it drops, cuts or converts a value,
// or reads it otherwise than the form says. Written again from libplist's
// tree, each would change a value nobody asked to change.
struct UnkeepablePlist {
    const char* what;
    QByteArray document;

    static QList<UnkeepablePlist> all()
    {
        BinaryPlistWriter set;
        set.dictionary(0, {{1, 2}, {3, 4}});
        set.string(1, "autohide");
        set.boolean(2, false);
        set.string(3, "recent");
        set.set(4, {1, 3});
        BinaryPlistWriter keyTwice;
        keyTwice.dictionary(0, {{1, 2}, {3, 4}, {3, 2}});
        keyTwice.string(1, "autohide");
        keyTwice.boolean(2, false);
        keyTwice.string(3, "k");
        keyTwice.boolean(4, true);
        return {
            {"XML in ISO-8859-1 holding café crème", xml("<key>k</key><string>caf\xE9 cr\xE8me</string>", "ISO-8859-1")},
            {"XML in ISO-8859-1 holding the keys café and cafè",
             xml("<key>caf\xE9</key><true/><key>caf\xE8</key><false/>", "ISO-8859-1")},
            {"XML holding a byte that is no UTF-8", xml("<key>k</key><string>ab\xFF" "cd</string>")},
            {"XML holding an overlong form", xml("<key>k</key><string>\xC0\xAF</string>")},
            {"XML holding a reference to a surrogate", xml("<key>k</key><string>a&#xD800;b</string>")},
            {"XML holding a named reference libplist reads by its first letters",
             xml("<key>k</key><string>&ampersand;</string>")},
            {"XML holding CR LF inside a text", xml("<key>k</key><string>a\r\nb</string>")},
            {"XML holding an octal integer", xml("<key>k</key><integer>010</integer>")},
            {"XML holding a hexadecimal integer", xml("<key>k</key><integer>0x10</integer>")},
            {"XML holding an integer beyond 64 bits", xml("<key>k</key><integer>18446744073709551616</integer>")},
            {"XML holding a negative integer beyond 64 bits",
             xml("<key>k</key><integer>-9223372036854775809</integer>")},
            {"XML holding a real with a comma", xml("<key>k</key><real>1,5</real>")},
            {"XML holding a date that isn't one", xml("<key>k</key><date>2024-02-30T00:00:00Z</date>")},
            {"XML holding data that isn't base64", xml("<key>k</key><data>AA*H</data>")},
            {"XML holding a key twice", xml("<key>k</key><true/><key>k</key><false/>")},
            {"XML holding a key in an array", xml("<key>k</key><array><key>v</key></array>")},
            {"binary, a one-byte key with a high byte", binary("List\xA3\x02", QByteArray(1, char(0x09)))},
            {"binary, a one-byte text with high bytes", binary("k", QByteArray("\x52\xC3\xA9", 3))},
            {"binary, \"a\\uD800b\"", binary("k", utf16({u'a', 0xD800, u'b'}))},
            {"binary, \"abc\\uDBFF\"", binary("k", utf16({u'a', u'b', u'c', 0xDBFF}))},
            {"binary, \"\\uDC00\\uD800\"", binary("k", utf16({0xDC00, 0xD800}))},
            {"binary, a set", set.document()},
            {"binary, a key twice", keyTwice.document()},
            {"binary, sixteen bytes of -1",
             binary("k", QByteArray::fromHex("14" "FFFFFFFFFFFFFFFF" "FFFFFFFFFFFFFFFF"))},
        };
    }

    // A Dock dictionary in the XML form with one more entry.
    static QByteArray xml(const QByteArray& entry, const QByteArray& encoding = "UTF-8")
    {
        return "<?xml version=\"1.0\" encoding=\"" + encoding
            + "\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>autohide</key>\n\t<false/>\n\t" + entry
            + "\n</dict>\n</plist>\n";
    }

    // {"autohide": false, key: the value object written as given}.
    static QByteArray binary(const QByteArray& key, const QByteArray& valueObject)
    {
        BinaryPlistWriter writer;
        writer.dictionary(0, {{1, 2}, {3, 4}});
        writer.string(1, "autohide");
        writer.boolean(2, false);
        writer.string(3, key);
        writer.raw(4, valueObject);
        return writer.document();
    }

    // A UTF-16 text object of these units, whatever they hold.
    static QByteArray utf16(const QList<char16_t>& units)
    {
        BinaryPlistWriter writer;
        writer.utf16(0, units);
        // The object alone: after the header, before the offset table.
        return writer.document().mid(8, 1 + 2 * units.size());
    }
};

} // namespace tolva::testing
