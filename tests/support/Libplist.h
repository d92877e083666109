#pragma once

#include <QByteArray>

#include <plist/plist.h>

#include <memory>

// libplist called directly, to see what it makes of a document or a tree,
// whatever our own reader and writer would do.
namespace tolva::testing::libplist {

struct Free {
    void operator()(plist_t node) const { plist_free(node); }
};
using Tree = std::unique_ptr<void, Free>;

// The tree libplist reads from a document of either form, or null.
inline Tree parsed(const QByteArray& document)
{
    plist_t node = nullptr;
    plist_from_memory(document.constData(), uint32_t(document.size()), &node);
    return Tree(node);
}

// libplist's XML form of a tree.
inline QByteArray xmlOf(plist_t node)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    const QByteArray text(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return text;
}

} // namespace tolva::testing::libplist
