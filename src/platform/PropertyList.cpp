#include "platform/PropertyList.h"

#include "platform/PlistShape.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace tolva::platform {

PropertyList::PropertyList(plist_t root)
    : m_root(root)
{
}

PropertyList PropertyList::parse(const QByteArray& document)
{
    // libplist takes the length as 32 bits.
    if (document.isEmpty() || quint64(document.size()) > std::numeric_limits<uint32_t>::max()
        || !PlistShape::isReadable(document))
        return {};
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
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {FileState::missing, {}};
    // libplist takes no more than 32 bits of length: a larger file is
    // refused before it is read.
    const qint64 limit = byteLimit == noByteLimit ? qint64(std::numeric_limits<uint32_t>::max())
                                                  : std::min<qint64>(byteLimit, std::numeric_limits<uint32_t>::max());
    QFile file(path);
    if (!info.isFile() || info.size() > limit || !file.open(QIODevice::ReadOnly))
        return {FileState::unreadable, {}};
    // One byte past the limit tells a file at the limit from one that grew.
    QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > limit)
        return {FileState::unreadable, {}};
    return {FileState::read, std::move(bytes)};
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
