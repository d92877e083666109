#include "platform/PlistNode.h"

#include <bit>
#include <cstdlib>
#include <memory>

namespace tolva::platform::plistNode {
namespace {

struct PlistFree {
    void operator()(void* node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

} // namespace

Integer integer(plist_t node)
{
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    // libplist compares an integer's width with its value, and a node it
    // makes or sets is never wide.
    thread_local const Plist narrow(plist_new_uint(0));
    plist_set_uint_val(narrow.get(), value);
    return {value, !plist_compare_node_value(node, narrow.get())};
}

double dateSeconds(plist_t node)
{
    int32_t seconds = 0;
    int32_t microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    // The getter's answer holds when a date made from it is the same node
    // value; otherwise the date is read from libplist's binary form of that
    // one node.
    const Plist rounded(plist_new_date(seconds, microseconds));
    const double value = double(seconds) + double(microseconds) / 1000000;
    if (plist_compare_node_value(node, rounded.get()))
        return value;
    char* document = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &document, &length);
    const std::unique_ptr<char, decltype(&std::free)> owned(document, &std::free);
    // "bplist00", then the date object: its marker and eight bytes.
    constexpr uint32_t header = 8;
    if (!document || length < header + 9 || quint8(document[header]) != 0x33)
        return value;
    quint64 bits = 0;
    for (uint32_t i = 0; i < 8; ++i)
        bits = bits << 8 | quint8(document[header + 1 + i]);
    return std::bit_cast<double>(bits);
}

} // namespace tolva::platform::plistNode
