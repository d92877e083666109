#pragma once

#include <QByteArray>
#include <QtGlobal>

// How deep a property list's containers nest and how many objects reading it
// makes, found without parsing it and without recursion: libplist builds and
// frees a document recursively, so a file nested deeply enough overflows the
// stack of whoever reads it; and it gives every reference of the binary form
// its own copy, so a few hundred bytes whose containers share their children
// expand to millions of objects.
namespace tolva::platform::plistNesting {

// The deepest nesting the preferences store reads; Apple's own preference
// files stay far below it.
inline constexpr int readableDepth = 256;

// The most objects (keys included) a document the store reads may expand
// to; Apple's own preference files hold a few thousand at most.
inline constexpr quint32 readableObjects = 1'000'000;

// Whether no array or dictionary of the document (binary or XML) lies deeper
// than `depthLimit` containers and the parsed document holds no more than
// `objectLimit` objects, counting a dictionary's keys and each use of a
// shared object. A binary document whose references can't be followed, or
// that refers to itself, counts as too deep: it can't be read safely either
// way.
bool isWithin(const QByteArray& document, int depthLimit = readableDepth, quint32 objectLimit = readableObjects);

} // namespace tolva::platform::plistNesting
