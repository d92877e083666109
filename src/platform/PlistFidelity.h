#pragma once

#include <QByteArrayView>

#include <plist/plist.h>

// Whether libplist's tree of a property list holds the document's values as
// the document holds them, told by a reader of our own (libxml2's for the
// XML form). A file is rewritten from such a tree only when it does, and a
// document written is checked the same way before it replaces the file: what
// libplist drops, cuts, converts or misreads on the way in, and anything a
// writer changes on the way out, shows as a difference.
namespace tolva::platform::plistFidelity {

// True when `tree` has the document's structure, its keys in order, texts of
// the same characters (decoded by the XML form's declared encoding, or from
// UTF-16 that pairs every surrogate), integers of the same value, reals,
// dates and UIDs of the same value and data of the same bytes. False for
// anything this reader takes differently or can't read: a set (libplist
// makes it an array), a one-byte text that isn't ASCII, an XML text that
// isn't well-formed in its encoding, a duplicate key, a number libplist
// wraps, reads as octal or by the locale, a value written with more than its
// form allows. Walks as much of the document as the tree holds.
bool holdsExactly(QByteArrayView document, plist_t tree);

} // namespace tolva::platform::plistFidelity
