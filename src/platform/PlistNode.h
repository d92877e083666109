#pragma once

#include <QtGlobal>

#include <plist/plist.h>

// Exact values of libplist's nodes, where its own getters round them or
// would stop the program.
namespace tolva::platform::plistNode {

// An integer as libplist keeps it: 64 bits of value and whether it is
// "wide", which libplist marks for an unsigned number read beyond the signed
// range (and for any 16-byte integer of the binary form). A node that isn't
// wide holds a signed number.
struct Integer {
    quint64 bits = 0;
    bool wide = false;
    bool operator==(const Integer&) const = default;
};
Integer integer(plist_t node);

// A date's seconds since 2001 exactly. libplist's getter rounds to whole
// microseconds and to 32-bit seconds.
double dateSeconds(plist_t node);

} // namespace tolva::platform::plistNode
