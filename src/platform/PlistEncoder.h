#pragma once

#include <QByteArray>

#include <plist/plist.h>

// The binary property-list form ("bplist00") of a libplist tree, written in
// time linear in the tree. libplist's own writer finds equal objects through
// a table of 4,096 fixed buckets, so its time grows with the square of the
// distinct objects, and outright for strings whose hashes collide.
namespace tolva::platform::plistEncoder {

// The document of the tree under `top`, or empty for a null node, a tree
// holding a node of no known type, or one holding a text that would hold a
// NUL once written (libplist cuts a text there or stops the program on it,
// and `PropertyList` refuses such a document). The top is object 0 and every container
// comes before its children. Equal strings (dictionary keys included),
// numbers, dates, booleans, UIDs and data are written once; arrays and
// dictionaries are each their own object. Values are written as libplist
// writes them, except that reals always take eight bytes (nothing is lost)
// and a string whose UTF-8 converts to no UTF-16 at all is written as the
// empty ASCII string, which libplist reads back where it can't read an empty
// UTF-16 one. Walks the tree without recursion.
QByteArray binary(plist_t top);

} // namespace tolva::platform::plistEncoder
