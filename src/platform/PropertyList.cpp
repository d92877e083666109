#include "platform/PropertyList.h"

#include "platform/PlistShape.h"

#include <QFile>
#include <QFileInfo>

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
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {FileState::missing, {}};
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return {FileState::unreadable, {}};
    // One byte past the limit tells a file at the limit from a larger one.
    const QByteArray bytes = byteLimit == noByteLimit ? file.readAll() : file.read(byteLimit + 1);
    if (file.error() != QFileDevice::NoError || (byteLimit != noByteLimit && bytes.size() > byteLimit))
        return {FileState::unreadable, {}};
    PropertyList contents = parse(bytes);
    if (!contents)
        return {FileState::unreadable, {}};
    return {FileState::read, std::move(contents)};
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
