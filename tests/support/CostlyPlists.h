#pragma once

#include "BinaryPlistWriter.h"

#include <QByteArray>
#include <QList>

namespace tolva::testing {

// Dock preferences files, each holding "autohide", that would cost libplist
// far more than they hold: memory, time, or the program itself.
struct CostlyPlist {
    const char* what;
    QByteArray document;

    static QList<CostlyPlist> all()
    {
        const QByteArray xmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                                   "<dict><key>autohide</key><false/>";
        const QByteArray xmlTail = "</dict>\n</plist>\n";
        QByteArray collidingKeys;
        for (int i = 0; i < 40'000; ++i) {
            collidingKeys += "<key>";
            for (int block = 0; block < 16; ++block)
                collidingKeys += (i >> block) & 1 ? "b!" : "aB"; // equal djb2 hashes
            collidingKeys += "</key><true/>";
        }
        return {
            {"141 bytes of 18 shared levels", sharedLevelsPlist(18)},
            {"520 KB: 19 shared levels behind filler", sharedLevelsPlist(19, 520'000)},
            {"1 MB: 19 shared levels behind filler", sharedLevelsPlist(19, 1'040'000)},
            {"266 KB: 256 KB of data used 2,048 times", sharedData(2048)},
            {"a UTF-16 key holding U+0000", keyHoldingNul()},
            {"XML, 400,000 arrays opened as <array >",
             xmlHead + "<key>k</key>" + QByteArray("<array >").repeated(400'000)
                 + QByteArray("</array >").repeated(400'000) + xmlTail},
            {"XML, a NUL in a string", xmlHead + "<key>k</key><string>a" + QByteArray(1, '\0') + "b</string>" + xmlTail},
            {"XML, 200,000 references in one string",
             xmlHead + "<key>k</key><string>" + QByteArray("&amp;").repeated(200'000) + "</string>" + xmlTail},
            {"XML, 40,000 keys of one hash", xmlHead + "<key>k</key><dict>" + collidingKeys + "</dict>" + xmlTail},
        };
    }

    // {"autohide": false, "recent": [the same 256 KB data, `uses` times]}.
    static QByteArray sharedData(int uses)
    {
        BinaryPlistWriter writer;
        writer.dictionary(0, {{1, 2}, {3, 4}});
        writer.string(1, "autohide");
        writer.boolean(2, false);
        writer.string(3, "recent");
        writer.array(4, QList<int>(uses, 5));
        writer.data(5, QByteArray(256 * 1024, 'd'));
        return writer.document();
    }

    // {"autohide": false, "la\0st": true}, the second key in UTF-16.
    static QByteArray keyHoldingNul()
    {
        BinaryPlistWriter writer;
        writer.dictionary(0, {{1, 2}, {3, 4}});
        writer.string(1, "autohide");
        writer.boolean(2, false);
        writer.utf16(3, QList<char16_t>{u'l', u'a', 0, u's', u't'});
        writer.boolean(4, true);
        return writer.document();
    }
};

} // namespace tolva::testing
