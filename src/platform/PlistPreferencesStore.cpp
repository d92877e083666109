#include "platform/PlistPreferencesStore.h"

#include "platform/BoundedRead.h"
#include "platform/PlistEncoder.h"
#include "platform/PlistFidelity.h"
#include "platform/PlistNode.h"
#include "platform/PlistShape.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>

#include <algorithm>

namespace tolva::platform {
namespace {

const QString globalDomain = QStringLiteral("NSGlobalDomain");

// The number's decimal text: libplist keeps a number beyond the signed range
// as a wide one.
QString integerText(plist_t node)
{
    const plistNode::Integer integer = plistNode::integer(node);
    return integer.wide ? QString::number(integer.bits) : QString::number(qint64(integer.bits));
}

PreferenceValue toValue(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return {bool(value)};
    }
    case PLIST_UINT:
        return {PreferenceValue::Integer{integerText(node)}};
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return {value};
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return {QString::fromUtf8(text, qsizetype(length))};
    }
    case PLIST_DATE:
        return {PreferenceValue::Other{QStringLiteral("date")}};
    case PLIST_DATA:
        return {PreferenceValue::Other{QStringLiteral("data")}};
    case PLIST_ARRAY:
        return {PreferenceValue::Other{QStringLiteral("array")}};
    case PLIST_DICT:
        return {PreferenceValue::Other{QStringLiteral("dictionary")}};
    default:
        return {PreferenceValue::Other{QStringLiteral("other")}};
    }
}

bool isIntegerText(const QString& text)
{
    bool fits = false;
    if (text.startsWith(u'-'))
        text.toLongLong(&fits);
    else
        text.toULongLong(&fits);
    const QString digits = text.startsWith(u'-') ? text.mid(1) : text;
    return fits && !digits.isEmpty()
        && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Whether a text is stored as it is: libplist keeps a text as a C string,
// so a NUL would cut it short, and a lone surrogate has no UTF-8 (it would
// be written as another character).
bool isStorableText(const QString& text)
{
    return !text.contains(QChar(u'\0')) && QStringView(text).isValidUtf16();
}

// A new node for the value, or null for one that can't be stored as it is.
PropertyList toNode(const PreferenceValue& value)
{
    if (const bool* boolean = std::get_if<bool>(&value.value))
        return PropertyList(plist_new_bool(*boolean ? 1 : 0));
    if (const double* number = std::get_if<double>(&value.value))
        return PropertyList(plist_new_real(*number));
    if (const QString* text = std::get_if<QString>(&value.value)) {
        if (!isStorableText(*text))
            return {};
        return PropertyList(plist_new_string(text->toUtf8().constData()));
    }
    if (const auto* integer = std::get_if<PreferenceValue::Integer>(&value.value)) {
        if (!isIntegerText(integer->text))
            return {};
        // Through the XML form, the one way to make an unsigned number above
        // the signed range that keeps its sign apart.
        return PropertyList::parse("<plist version=\"1.0\"><integer>" + integer->text.toLatin1() + "</integer></plist>");
    }
    return {};
}

bool keyIsStorable(const QString& key)
{
    return isStorableText(key);
}

} // namespace

// A file as last parsed: the bytes it held then, and the tree they gave
// when they could be read. No stamp of the file (inode, size, times) can
// tell that it is unchanged: another program can write it twice within one
// tick of the file system's clock, hand a freed inode straight back, or set
// its times back. Its bytes can, and reading them costs little beside
// parsing them.
struct PlistPreferencesStore::CachedFile {
    // False until the file is parsed, and again while the tree holds what
    // the file doesn't: the next look parses whatever the bytes are.
    bool loaded = false;
    PropertyList::Bytes bytes;
    PropertyList::File file;

    // The file as it is on the disk now: read at every look, parsed again
    // only where its bytes differ from those last parsed. Whether they did.
    bool refresh(const QString& path)
    {
        // Compared in small steps first: a file that didn't change, as most
        // haven't, costs no room for a second copy.
        if (loaded && bytes.state == PropertyList::FileState::read && BoundedRead::holds(path, bytes.document))
            return false;
        PropertyList::Bytes now = PropertyList::readBytes(path, fileByteLimit);
        if (loaded && now.state == bytes.state && now.document == bytes.document)
            return false;
        // The old tree goes first, so that only one is held at a time; and
        // should parsing fail on memory, nothing stands for the file.
        loaded = false;
        file = {PropertyList::FileState::unreadable, {}, {}};
        bytes = now;
        file = PropertyList::parse(std::move(now));
        loaded = true;
        return true;
    }

    // What the store itself wrote, with the tree it was written from.
    void wrote(const QByteArray& document)
    {
        bytes = {PropertyList::FileState::read, document};
        file.state = PropertyList::FileState::read;
        file.document = document;
        loaded = true;
    }
};

// What this store knows of one domain: its file as last read, whether a
// rewrite keeps every value it holds once that was asked, and the changes
// waiting for the next synchronize.
struct PlistPreferencesStore::Domain {
    CachedFile cached;
    std::optional<bool> keepsEveryValue;
    QHash<QString, std::optional<PreferenceValue>> staged;
    QList<QString> stagedOrder;

    // The dictionary of the file; an empty one where there is no file, and
    // none for a file that can't be read as one.
    plist_t dictionary()
    {
        PropertyList::File& file = cached.file;
        if (file.state == PropertyList::FileState::missing && !file.contents)
            file.contents.reset(plist_new_dict());
        return file.contents.isDictionary() ? file.contents.root() : nullptr;
    }
};

PlistPreferencesStore::PlistPreferencesStore(QString folder, QString managedFolder, const QString& userName)
    : m_folder(std::move(folder))
    , m_managedFolder(std::move(managedFolder))
{
    const bool namesFolder = !userName.isEmpty() && userName != u'.' && userName != QLatin1String("..")
        && !userName.contains(u'/') && !userName.contains(QChar(u'\0'));
    if (namesFolder)
        m_userManagedFolder = m_managedFolder + u'/' + userName;
}

PlistPreferencesStore::~PlistPreferencesStore() = default;

QString PlistPreferencesStore::fileName(const QString& domain)
{
    if (domain.isEmpty() || domain.contains(u'/') || domain.contains(QChar(u'\0')))
        return {};
    if (domain == globalDomain)
        return QStringLiteral(".GlobalPreferences.plist");
    return domain + QStringLiteral(".plist");
}

PlistPreferencesStore::Domain& PlistPreferencesStore::domainState(const QString& domain)
{
    std::shared_ptr<Domain>& state = m_domains[domain];
    if (!state)
        state = std::make_shared<Domain>();
    return *state;
}

void PlistPreferencesStore::load(Domain& state, const QString& path)
{
    if (refresh(state.cached, path))
        state.keepsEveryValue.reset();
}

bool PlistPreferencesStore::refresh(CachedFile& cached, const QString& path)
{
    if (!cached.refresh(path))
        return false;
    if (cached.bytes.state == PropertyList::FileState::read)
        ++m_parseCount;
    return true;
}

bool PlistPreferencesStore::keepsEveryValue(Domain& state)
{
    if (!state.keepsEveryValue) {
        const PropertyList::File& file = state.cached.file;
        state.keepsEveryValue = file.state == PropertyList::FileState::missing
            || plistFidelity::holdsExactly(file.document, file.contents.root());
    }
    return *state.keepsEveryValue;
}

std::optional<PreferenceValue> PlistPreferencesStore::copyValue(const QString& domain, const QString& key)
{
    const QString name = fileName(domain);
    if (name.isEmpty() || !keyIsStorable(key))
        return std::nullopt;
    const QMutexLocker lock(&m_mutex);
    Domain& state = domainState(domain);
    if (const auto staged = state.staged.constFind(key); staged != state.staged.cend())
        return *staged;
    if (!state.cached.loaded)
        load(state, m_folder + u'/' + name);
    const plist_t dictionary = state.dictionary();
    const plist_t node = dictionary ? plist_dict_get_item(dictionary, key.toUtf8().constData()) : nullptr;
    if (!node)
        return std::nullopt;
    return toValue(node);
}

void PlistPreferencesStore::setValue(const QString& domain, const QString& key,
                                     const std::optional<PreferenceValue>& value)
{
    if (fileName(domain).isEmpty() || !keyIsStorable(key))
        return;
    if (value && !toNode(*value))
        return;
    const QMutexLocker lock(&m_mutex);
    Domain& state = domainState(domain);
    if (!state.staged.contains(key))
        state.stagedOrder.append(key);
    state.staged.insert(key, value);
}

PreferencesStore::Sync PlistPreferencesStore::synchronize(const QString& domain)
{
    const QString name = fileName(domain);
    if (name.isEmpty())
        return Sync::unreadable;
    const QMutexLocker lock(&m_mutex);
    Domain& state = domainState(domain);
    const auto staged = std::exchange(state.staged, {});
    const auto order = std::exchange(state.stagedOrder, {});

    // Other programs write these files too: each synchronize looks again.
    const QString path = m_folder + u'/' + name;
    load(state, path);
    const plist_t dictionary = state.dictionary();
    if (!dictionary)
        return Sync::unreadable;
    if (order.isEmpty())
        return Sync::done;
    if (!keepsEveryValue(state))
        return Sync::wouldChangeOtherValues;

    // The dictionary read is changed in place: until the file is written
    // it holds what the file doesn't, and the file is read again next time.
    state.cached.loaded = false;
    bool changed = false;
    for (const QString& key : order) {
        const QByteArray utf8 = key.toUtf8();
        const std::optional<PreferenceValue>& value = staged.value(key);
        if (!value) {
            if (plist_dict_get_item(dictionary, utf8.constData())) {
                plist_dict_remove_item(dictionary, utf8.constData());
                changed = true;
            }
            continue;
        }
        PropertyList node = toNode(*value);
        plist_dict_set_item(dictionary, utf8.constData(), node.release());
        changed = true;
    }
    if (!changed) {
        state.cached.loaded = true;
        return Sync::done;
    }

    // What is written must read back, by our own reader, as what was meant.
    const QByteArray contents = plistEncoder::binary(dictionary);
    if (contents.isEmpty() || !PlistShape::isReadable(contents) || !plistFidelity::holdsExactly(contents, dictionary))
        return Sync::wouldChangeOtherValues;
    if (!QDir().mkpath(m_folder))
        return Sync::notWritten;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit())
        return Sync::notWritten;
    // What the file holds now: the next look compares its bytes with these.
    state.cached.wrote(contents);
    state.keepsEveryValue = true;
    return Sync::done;
}

PreferencesStore::Forced PlistPreferencesStore::isForced(const QString& domain, const QString& key)
{
    const QString name = fileName(domain);
    if (name.isEmpty() || !keyIsStorable(key))
        return Forced::no;
    const QMutexLocker lock(&m_mutex);
    if (!m_userManagedFolder.isEmpty()) {
        const Forced forUser = isForcedBy(m_userManagedFolder + u'/' + name, key);
        if (forUser != Forced::no)
            return forUser;
    }
    return isForcedBy(m_managedFolder + u'/' + name, key);
}

PreferencesStore::Forced PlistPreferencesStore::isForcedBy(const QString& path, const QString& key)
{
    std::shared_ptr<CachedFile>& managed = m_managed[path];
    if (!managed)
        managed = std::make_shared<CachedFile>();
    refresh(*managed, path);
    const PropertyList::File& file = managed->file;
    switch (file.state) {
    case PropertyList::FileState::missing:
        return Forced::no;
    case PropertyList::FileState::unreadable:
        return Forced::unknown;
    case PropertyList::FileState::read:
        break;
    }
    if (!file.contents.isDictionary())
        return Forced::unknown;
    return plist_dict_get_item(file.contents.root(), key.toUtf8().constData()) ? Forced::yes : Forced::no;
}

bool PlistPreferencesStore::canRewrite(const QString& domain)
{
    const QString name = fileName(domain);
    if (name.isEmpty())
        return true;
    const QMutexLocker lock(&m_mutex);
    Domain& state = domainState(domain);
    load(state, m_folder + u'/' + name);
    return !state.dictionary() || keepsEveryValue(state);
}

} // namespace tolva::platform
