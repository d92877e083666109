#pragma once

#include <QByteArray>

#include <plist/plist.h>

// The binary property-list form ("bplist00") of a libplist tree, written in
// time linear in the tree. libplist's own writer finds equal objects through
// a table of 4,096 fixed buckets, so its time grows with the square of the
// distinct objects, and outright for strings whose hashes collide.
namespace tolva::platform::plistEncoder {

// The document of the tree under `top`, or empty for a null node, a tree
// holding a node of no known type, or one holding a text that can't be
// written as it is: one holding a NUL (libplist cuts a text there or stops
// the program on it, and `PropertyList` refuses such a document) or bytes
// that are no UTF-8. The top is object 0 and every container comes before
// its children. Equal strings (dictionary keys included), numbers, dates,
// booleans, UIDs and data are written once; arrays and dictionaries are each
// their own object. Values are written as libplist writes them, except that
// reals always take eight bytes (nothing is lost). Walks the tree without
// recursion.
QByteArray binary(plist_t top);

} // namespace tolva::platform::plistEncoder
