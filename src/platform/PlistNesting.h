#pragma once

#include <QByteArray>

// How deep a property list's containers nest, found without parsing it and
// without recursion: libplist builds and frees a document recursively, so a
// file nested deeply enough overflows the stack of whoever reads it.
namespace tolva::platform::plistNesting {

// The deepest nesting the preferences store reads; Apple's own preference
// files stay far below it.
inline constexpr int readableDepth = 256;

// Whether no array or dictionary of the document (binary or XML) lies deeper
// than `limit` containers. A binary document whose references can't be
// followed counts as too deep: it can't be read safely either way.
bool isWithin(const QByteArray& document, int limit = readableDepth);

} // namespace tolva::platform::plistNesting
