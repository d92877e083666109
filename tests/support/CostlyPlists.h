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
            {"120 KB: 40,000 lone UTF-16 surrogates used 40,000 times", loneSurrogatesUsed(40'000, 40'000)},
            {"300 KB: 100,000 lone UTF-16 surrogates used 100,000 times", loneSurrogatesUsed(100'000, 100'000)},
            {"2 MB: 1,000,000 references 255 levels deep", deepReferences(255, 1'000'000)},
            {"7.2 MB: a top dictionary of 1,800 keys of 4,000 bytes of one hash", binaryTopOfCollidingKeys(1800, 4000)},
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
            {"XML, 7.2 MB: 1,800 keys of 4,000 bytes of one hash",
             xmlHead + "<key>k</key>" + xmlDictionaryOfKeys(1800, 4000, true) + xmlTail},
            {"XML, 9 MB: 9 dictionaries of 250 keys of 4,000 bytes alike but for their ends",
             xmlHead + "<key>k</key><array>" + xmlDictionaryOfKeys(250, 4000, false).repeated(9) + "</array>" + xmlTail},
            {"XML, 20,000 keys, the last written again 20,000 times",
             xmlHead + "<key>k</key>" + xmlKeyWrittenAgain(20'000, 20'000) + xmlTail},
            {"XML, 890 KB: a key that is the value of the key before it, then 20,000 keys, then it 20,001 times",
             xmlHead + "<key>k</key>" + xmlKeyAsValueWrittenAgain(20'000, 20'000) + xmlTail},
            {"XML, 510 KB: 10,000 keys after a top written empty, the last three written again 10,000 times",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                 + xmlKeysAfterEmptyTop(10'000, 10'000) + "\n</plist>\n"},
        };
    }

    // {"autohide": false, "recent": [a UTF-16 text of `units` lone
    // surrogates, `uses` times]}: libplist converts the whole text for each
    // use, and keeps nothing of it.
    static QByteArray loneSurrogatesUsed(int units, int uses)
    {
        BinaryPlistWriter writer;
        writer.dictionary(0, {{1, 2}, {3, 4}});
        writer.string(1, "autohide");
        writer.boolean(2, false);
        writer.string(3, "recent");
        writer.array(4, QList<int>(uses, 5));
        writer.utf16(5, QList<char16_t>(units, char16_t(0xDC00)));
        return writer.document();
    }

    // {"autohide": false, "recent": [[… `levels` arrays in all, the last
    // holding `references` references to true]]}.
    static QByteArray deepReferences(int levels, int references)
    {
        BinaryPlistWriter writer;
        writer.dictionary(0, {{1, 2}, {3, 4}});
        writer.string(1, "autohide");
        writer.boolean(2, false);
        writer.string(3, "recent");
        for (int level = 1; level < levels; ++level)
            writer.array(3 + level, {3 + level + 1});
        writer.array(3 + levels, QList<int>(references, 4 + levels));
        writer.boolean(4 + levels, true);
        return writer.document();
    }

    // A key of `length` bytes (even, 26 or more) whose djb2 hash is that of
    // every other such key: each two letters are "aB" or "b!", which add the
    // same to the hash. The last 26 bytes tell the keys apart, so comparing
    // two runs through nearly all of them. With `colliding` false, the last
    // bytes are the number's digits, and the hashes spread.
    static QByteArray longKey(int number, int length, bool colliding)
    {
        QByteArray key = QByteArray("aB").repeated(length / 2 - 13);
        if (!colliding)
            return key + QByteArray::number(number).rightJustified(26, '0');
        for (int block = 0; block < 13; ++block)
            key += (number >> block) & 1 ? "b!" : "aB";
        return key;
    }

    static QByteArray xmlDictionaryOfKeys(int count, int length, bool colliding)
    {
        QByteArray dictionary = "<dict>";
        for (int i = 0; i < count; ++i)
            dictionary += "<key>" + longKey(i, length, colliding) + "</key><true/>";
        return dictionary + "</dict>";
    }

    // A dictionary of `count` keys, the last of them written again `again`
    // times: libplist passes over every node before it each time.
    static QByteArray xmlKeyWrittenAgain(int count, int again)
    {
        QByteArray dictionary = "<dict>";
        for (int i = 0; i < count; ++i)
            dictionary += "<key>key" + QByteArray::number(i) + "</key><true/>";
        const QByteArray last = "<key>key" + QByteArray::number(count - 1) + "</key><false/>";
        return dictionary + last.repeated(again) + "</dict>";
    }

    // A dictionary whose second key is the value of the first, as libplist
    // reads a key that follows a key: "D" goes in after `count` keys, and
    // each of the `again` times it is written again replaces its value
    // there, past every node before it.
    static QByteArray xmlKeyAsValueWrittenAgain(int count, int again)
    {
        QByteArray dictionary = "<dict><key>X</key><key>D</key>";
        for (int i = 0; i < count; ++i)
            dictionary += "<key>key" + QByteArray::number(i) + "</key><true/>";
        return dictionary + QByteArray("<key>D</key><true/>").repeated(1 + again) + "</dict>";
    }

    // A top dictionary written empty, then "autohide" and `count` keys
    // after it, which libplist puts in it all the same, and the last three
    // keys written again in turn, `again` times in all.
    static QByteArray xmlKeysAfterEmptyTop(int count, int again)
    {
        QByteArray entries = "<dict/><key>autohide</key><false/>";
        for (int i = 0; i < count; ++i)
            entries += "<key>key" + QByteArray::number(i) + "</key><true/>";
        for (int i = 0; i < again; ++i)
            entries += "<key>key" + QByteArray::number(count - 3 + i % 3) + "</key><false/>";
        return entries;
    }

    // {"autohide": false, and `count` keys of `length` bytes}: libplist's
    // first change to the dictionary files every key in its hash table.
    static QByteArray binaryTopOfCollidingKeys(int count, int length, bool colliding = true)
    {
        BinaryPlistWriter writer;
        QList<std::pair<int, int>> entries{{1, 2}};
        writer.string(1, "autohide");
        writer.boolean(2, false);
        for (int i = 0; i < count; ++i) {
            writer.string(3 + i, longKey(i, length, colliding));
            entries.append({3 + i, 2});
        }
        writer.dictionary(0, entries);
        return writer.document();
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
