#pragma once

#include <QByteArrayView>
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
        // Copies of shared strings and data: writers share every equal
        // string, so each use of a key costs its bytes again; a Dock of
        // 21,200 apps needs 6 MB of them.
        quint64 sharedBytes = quint64(16) << 20;
        // The XML form: bytes moved taking references out of texts (a
        // tenth of a second's worth), and keys compared in dictionaries'
        // hash tables (some 350,000 evenly spread keys in one dictionary).
        quint64 movedBytes = quint64(1) << 30;
        quint64 keyComparisons = quint64(1) << 25;
    };

    // Containers along the deepest path, the top included.
    int depth = 0;
    // The nodes libplist builds, a dictionary's keys included, and the bytes
    // of text and data it copies into them.
    quint64 objects = 0;
    quint64 bytes = 0;
    // What the document holds for that: a node for the top and for each
    // reference of the containers reached, each counted once, and the bytes
    // of each string and data object reached, once. Without shared
    // containers `objects` equals `heldObjects`; without shared strings and
    // data `bytes` equals `heldBytes`. The XML form shares nothing.
    quint64 heldObjects = 0;
    quint64 heldBytes = 0;
    // The XML form: bytes libplist moves as it takes each reference
    // ("&amp;", "&#233;") out of a string or key, and keys its
    // dictionaries' hash tables compare as keys go in.
    quint64 movedBytes = 0;
    quint64 keyComparisons = 0;

    // Nothing where libplist would refuse the document, or reading it would
    // trip libplist: a NUL inside a string or key (libplist either cuts the
    // text there or stops on an assertion), references that can't be
    // followed or that lead back to where they came from, a tag its XML
    // parser can't take apart. Costs saturate far above any limit. Given
    // limits, the walk stops at the first container deeper than they allow,
    // and the shape is that far.
    static std::optional<PlistShape> of(QByteArrayView document, const Limits& limits);
    static std::optional<PlistShape> of(QByteArrayView document);

    bool isWithin(const Limits& limits) const;
    bool isWithin() const;

    // Whether the document has a shape within the limits.
    static bool isReadable(QByteArrayView document, const Limits& limits);
    static bool isReadable(QByteArrayView document);
};

} // namespace tolva::platform
