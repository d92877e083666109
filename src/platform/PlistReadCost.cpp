#include "platform/PlistReadCost.h"

#include <limits>

namespace tolva::platform::plistReadCost {
namespace {

// Every node is a list cell of 64 bytes and a value of 32, as malloc
// rounds them; a container adds its list of children, and a string, key or
// data its own allocation, 32 bytes at least: 96 to 128 bytes a node. The
// binary form's top dictionary gets a hash table at the store's first
// change, 32 bytes a key (16 a node) and 32 KiB once. Measured: 96 (a
// million numbers) to 128 (arrays of one array), 144 with the table; 192 is
// a quarter above that, rounded up.
constexpr quint64 binaryBytesPerObject = 192;
// Texts and data take their bytes and the byte that ends them; a UTF-16
// text is converted through a buffer of twice its bytes (what `touchedBytes`
// counts) before it shrinks to its UTF-8.
constexpr quint64 binaryBytesPerTouchedByte = 2;
// The XML form's dictionaries of more than 250 keys and arrays of more than
// 100 values get a table of their own as they are read: 32 KiB and 32 bytes
// a key, 1 KiB for each 128 values. Measured: 72 (a million numbers) to 177
// (dictionaries of 251 keys, the most a table costs a node); 224 is a
// quarter above that, rounded up.
constexpr quint64 xmlBytesPerObject = 224;

// Texts are copied once from the document, whose bytes bound them, and
// data decodes to three quarters of its text: the document's size, and a
// quarter more.
quint64 xmlTextBytes(quint64 documentBytes)
{
    return documentBytes + documentBytes / 4;
}

quint64 saturatedSum(quint64 a, quint64 b)
{
    return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max() : a + b;
}

quint64 saturatedProduct(quint64 a, quint64 b)
{
    return a != 0 && b > std::numeric_limits<quint64>::max() / a ? std::numeric_limits<quint64>::max() : a * b;
}

} // namespace

quint64 bytes(const PlistShape& shape, QByteArrayView document)
{
    // libplist takes a document for binary by these eight bytes alone.
    if (document.startsWith("bplist00"))
        return saturatedSum(saturatedProduct(shape.objects, binaryBytesPerObject),
                            saturatedProduct(shape.touchedBytes, binaryBytesPerTouchedByte));
    return saturatedSum(saturatedProduct(shape.objects, xmlBytesPerObject),
                        xmlTextBytes(quint64(document.size())));
}

} // namespace tolva::platform::plistReadCost
