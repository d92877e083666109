#pragma once

#include <QByteArray>
#include <QtGlobal>

// How deep a property list's containers nest and how much its shared
// containers multiply, found without parsing it and without recursion:
// libplist builds and frees a document recursively, so a file nested deeply
// enough overflows the stack of whoever reads it; and it gives every
// reference of the binary form its own copy, so a few hundred bytes whose
// containers share their children expand to millions of objects.
namespace tolva::platform::plistNesting {

// The deepest nesting the preferences store reads; Apple's own preference
// files stay far below it.
inline constexpr int readableDepth = 256;

// The copies that sharing may add to a binary document beyond twice the
// references the file has room for. Unshared, a document's tree holds no more
// objects than it has references, however large it is; writers share
// strings, numbers and at most small containers, which cost little or
// nothing here; a file whose arrays hold each other many times over costs
// far more.
inline constexpr quint64 readableSharedCopies = 10'000;

// Whether libplist reads the document (binary or XML) without building an
// array or dictionary deeper than `depthLimit` containers, and, for the
// binary form, without its expanded tree (a dictionary's keys included)
// holding more than twice as many objects as the file has room for
// references, plus `sharedCopies`. The XML form writes out every object it
// makes, so only its nesting counts; its tags are found by libplist's own
// rules (whitespace, a NUL or attributes after the name, comments, CDATA,
// processing instructions, DOCTYPE). A document those rules can't take
// apart, a binary document whose references can't be followed, or one that
// refers to itself, counts as beyond the limits: it can't be read safely
// either way.
bool isWithin(const QByteArray& document, int depthLimit = readableDepth,
              quint64 sharedCopies = readableSharedCopies);

} // namespace tolva::platform::plistNesting
