#include "platform/PropertyList.h"

#include "platform/AddressSpace.h"
#include "platform/BoundedRead.h"
#include "platform/PlistReadCost.h"
#include "platform/PlistShape.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <new>

namespace tolva::platform {

PropertyList::PropertyList(plist_t root)
    : m_root(root)
{
}

PropertyList PropertyList::parse(const QByteArray& document)
{
    // libplist takes the length as 32 bits.
    if (document.isEmpty() || quint64(document.size()) > std::numeric_limits<uint32_t>::max())
        return {};
    const PlistShape::Limits limits;
    const std::optional<PlistShape> shape = PlistShape::of(document, limits);
    if (!shape || !shape->isWithin(limits))
        return {};
    // libplist would stop the program where malloc fails it: memory that
    // isn't there is told as our own allocations tell it.
    const std::optional<AddressSpace> space = AddressSpace::ofThisProcess();
    if (space && !space->hasRoomFor(plistReadCost::bytes(*shape, document)))
        throw std::bad_alloc();
    plist_t root = nullptr;
    plist_from_memory(document.constData(), uint32_t(document.size()), &root);
    return PropertyList(root);
}

PropertyList::File PropertyList::readFile(const QString& path, qint64 byteLimit)
{
    return parse(readBytes(path, byteLimit));
}

PropertyList::Bytes PropertyList::readBytes(const QString& path, qint64 byteLimit)
{
    // libplist takes no more than 32 bits of length: a larger file is
    // refused before it is read.
    constexpr qint64 largest = std::numeric_limits<uint32_t>::max();
    const qint64 limit = byteLimit == noByteLimit ? largest : std::min(byteLimit, largest);
    BoundedRead file = BoundedRead::whole(path, limit);
    // A link to nothing is something at the path, though nothing to read.
    if (file.outcome == BoundedRead::Outcome::missing && !QFileInfo(path).isSymLink())
        return {FileState::missing, {}};
    if (!file.isRead())
        return {FileState::unreadable, {}};
    return {FileState::read, std::move(file.bytes)};
}

PropertyList::File PropertyList::parse(Bytes bytes)
{
    if (bytes.state != FileState::read)
        return {bytes.state, {}, {}};
    PropertyList contents = parse(bytes.document);
    if (!contents)
        return {FileState::unreadable, {}, {}};
    return {FileState::read, std::move(contents), std::move(bytes.document)};
}

bool PropertyList::isDictionary() const
{
    return m_root && plist_get_node_type(m_root.get()) == PLIST_DICT;
}

void PropertyList::reset(plist_t root)
{
    m_root.reset(root);
}

} // namespace tolva::platform
