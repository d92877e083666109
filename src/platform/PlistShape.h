#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

#include <optional>

namespace tolva::platform {

// What libplist would build from a property list, and what building it would
// cost, found from the document alone: nothing is built and nothing recurses.
// libplist gives every reference of the binary form its own copy of what it
// refers to, builds and frees a tree recursively, and takes the XML form
// apart with steps whose time grows with the square of what they handle; a
// document is read only when this says it can be read within reason.
struct PlistShape {
    // How much of each cost a readable document may have. The allowances
    // are what sharing may add beyond what the document holds.
    struct Limits {
        // Containers along the deepest path; Apple's own files stay far below.
        int depth = 256;
        // Copies of shared containers: a small dictionary used a few
        // thousand times fits, a tree of arrays holding each other doesn't.
        quint64 sharedObjects = 10'000;
        // Bytes of shared strings and data read again: writers share every
        // equal string, so each use of a key costs its bytes again; a Dock
        // of 21,200 apps needs 6 MB of them.
        quint64 sharedBytes = quint64(16) << 20;
        // The binary form: levels looked back through for a cycle, on
        // average for each node built (Apple's files nest a few levels),
        // beyond a fixed allowance.
        quint64 ancestorChecksPerObject = 16;
        quint64 ancestorChecks = quint64(1) << 24;
        // Each of these is a tenth of a second's worth or so: bytes moved
        // taking references out of XML texts; steps along the chains of
        // dictionaries' hash tables, each a few reads far apart in memory
        // (some 70,000 ordinary keys in one dictionary); bytes of keys
        // compared; nodes passed over replacing the values of keys written
        // again in XML, which Apple's writers never do.
        quint64 movedBytes = quint64(1) << 30;
        quint64 keyComparisons = quint64(1) << 21;
        quint64 comparedKeyBytes = quint64(1) << 30;
        quint64 passedNodes = quint64(1) << 22;
    };

    // Containers along the deepest path, the top included.
    int depth = 0;
    // The nodes libplist builds, a dictionary's keys included (in the XML
    // form a key written again makes none), and the bytes of text and data
    // it reads to build them: in the binary form each string's and data
    // object's bytes as the document holds them (two a unit for UTF-16
    // text, which libplist converts whole, however little it keeps) for
    // every reference to it; in the XML form each string's and key's text
    // as written, a key's that goes in no dictionary too.
    quint64 objects = 0;
    quint64 touchedBytes = 0;
    // What the document holds for that: a node for the top and for each
    // reference of the containers reached, each counted once, and the bytes
    // of each string and data object reached, once. Without shared
    // containers `objects` equals `heldObjects`; without shared strings and
    // data `touchedBytes` equals `heldBytes`. The XML form shares nothing.
    quint64 heldObjects = 0;
    quint64 heldBytes = 0;
    // The binary form: for each node built, the levels above it that
    // libplist looks back through for a cycle.
    quint64 ancestorChecks = 0;
    // The XML form: bytes libplist moves as it takes each reference
    // ("&amp;", "&#233;") out of a string or key.
    quint64 movedBytes = 0;
    // What putting keys into dictionaries costs: every key an XML
    // dictionary gets, and the top dictionary's keys of a binary one
    // holding 250 or more, which libplist files in its hash table at the
    // first change. The steps along the table's chains, and the bytes of
    // keys every comparison may touch, the chains' and those of the plain
    // search through the keys of a dictionary of up to 250: strcmp runs at
    // most to the shorter key's end, so keys of lengths a and b cost
    // min(a, b) + 1, and where libplist compares lengths first, unequal
    // ones cost 1.
    quint64 keyComparisons = 0;
    quint64 comparedKeyBytes = 0;
    // The XML form: nodes libplist passes over in a dictionary's list to
    // replace the value of a key written again.
    quint64 passedNodes = 0;

    // What libplist would build from the XML form, node by node in the order
    // it builds them: how the walk read each element.
    struct Outline {
        enum class Kind { dictionary, array, string, integer, real, boolean, data, date };

        struct Node {
            Kind kind;
            // The container it goes in, by its place in `nodes`; -1 for the top.
            qsizetype container;
            // Its key, where the container is a dictionary. A key the
            // dictionary holds already takes this node as its value, in the
            // place of the one it had.
            QByteArray key;
        };

        QList<Node> nodes;
    };

    // Nothing where libplist would refuse the document, or reading it would
    // trip libplist: a NUL inside a string or key (libplist either cuts the
    // text there or stops on an assertion), references that can't be
    // followed or that lead back to where they came from, a tag its XML
    // parser can't take apart or won't take where it stands (a value with
    // no key in a dictionary), no top at all. Costs saturate far above any
    // limit. Given limits, the walk stops at the first container deeper than
    // they allow, and the shape is that far. Given an outline, the XML walk
    // fills it in as far as it goes; the binary walk leaves it empty.
    static std::optional<PlistShape> of(QByteArrayView document, const Limits& limits, Outline* outline = nullptr);
    static std::optional<PlistShape> of(QByteArrayView document);

    bool isWithin(const Limits& limits) const;
    bool isWithin() const;

    // Whether the document has a shape within the limits.
    static bool isReadable(QByteArrayView document, const Limits& limits);
    static bool isReadable(QByteArrayView document);
};

} // namespace tolva::platform
