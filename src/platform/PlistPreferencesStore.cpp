#include "platform/PlistPreferencesStore.h"

#include "platform/PlistNesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>

#include <plist/plist.h>

#include <algorithm>

namespace tolva::platform {
namespace {

struct PlistFree {
    void operator()(void* node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

const QString globalDomain = QStringLiteral("NSGlobalDomain");

enum class FileState { missing, unreadable, read };

// The whole file; only a path where nothing exists reads as missing.
FileState readFile(const QString& path, QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileState::missing;
    if (!info.isFile())
        return FileState::unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileState::unreadable;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError ? FileState::read : FileState::unreadable;
}

// A property list whose top is a dictionary, or null. A document nested too
// deeply to parse safely is not read at all.
Plist parseDictionary(const QByteArray& bytes)
{
    plist_t parsed = nullptr;
    if (!bytes.isEmpty() && plistNesting::isWithin(bytes))
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &parsed);
    Plist result(parsed);
    if (!result || plist_get_node_type(result.get()) != PLIST_DICT)
        return nullptr;
    return result;
}

// The number as written in the XML form, which is the one place where
// libplist tells a negative number from a large unsigned one.
QString integerText(plist_t node)
{
    const Plist copy(plist_copy(node));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(copy.get(), &xml, &length);
    const QString text = QString::fromUtf8(xml, length);
    plist_to_xml_free(xml);
    const qsizetype start = text.indexOf(QLatin1String("<integer>"));
    const qsizetype end = text.indexOf(QLatin1String("</integer>"));
    if (start < 0 || end < start)
        return {};
    return text.mid(start + 9, end - start - 9).trimmed();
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

// A new node for the value, or null for one that can't be stored.
Plist toNode(const PreferenceValue& value)
{
    if (const bool* boolean = std::get_if<bool>(&value.value))
        return Plist(plist_new_bool(*boolean ? 1 : 0));
    if (const double* number = std::get_if<double>(&value.value))
        return Plist(plist_new_real(*number));
    if (const QString* text = std::get_if<QString>(&value.value))
        return Plist(plist_new_string(text->toUtf8().constData()));
    if (const auto* integer = std::get_if<PreferenceValue::Integer>(&value.value)) {
        if (!isIntegerText(integer->text))
            return nullptr;
        // Through the XML form, the one way to make an unsigned number above
        // the signed range that keeps its sign apart.
        const QByteArray xml = "<plist version=\"1.0\"><integer>" + integer->text.toLatin1() + "</integer></plist>";
        plist_t node = nullptr;
        plist_from_xml(xml.constData(), uint32_t(xml.size()), &node);
        return Plist(node);
    }
    return nullptr;
}

bool keyIsStorable(const QString& key)
{
    return !key.contains(QChar(u'\0'));
}

} // namespace

// What this store knows of one domain: the dictionary last read from its
// file (null until then) and the changes waiting for the next synchronize.
struct PlistPreferencesStore::Domain {
    Plist dictionary;
    QHash<QString, std::optional<PreferenceValue>> staged;
    QList<QString> stagedOrder;
};

PlistPreferencesStore::PlistPreferencesStore(QString folder, QString managedFolder)
    : m_folder(std::move(folder))
    , m_managedFolder(std::move(managedFolder))
{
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

std::optional<PreferenceValue> PlistPreferencesStore::copyValue(const QString& domain, const QString& key)
{
    const QString name = fileName(domain);
    if (name.isEmpty() || !keyIsStorable(key))
        return std::nullopt;
    const QMutexLocker lock(&m_mutex);
    Domain& state = domainState(domain);
    if (const auto staged = state.staged.constFind(key); staged != state.staged.cend())
        return *staged;
    if (!state.dictionary) {
        QByteArray bytes;
        if (readFile(m_folder + u'/' + name, bytes) != FileState::read)
            return std::nullopt;
        state.dictionary = parseDictionary(bytes);
        if (!state.dictionary)
            return std::nullopt;
    }
    const plist_t node = plist_dict_get_item(state.dictionary.get(), key.toUtf8().constData());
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

bool PlistPreferencesStore::synchronize(const QString& domain)
{
    const QString name = fileName(domain);
    if (name.isEmpty())
        return false;
    const QMutexLocker lock(&m_mutex);
    Domain& state = domainState(domain);
    const auto staged = std::exchange(state.staged, {});
    const auto order = std::exchange(state.stagedOrder, {});
    state.dictionary.reset();

    // Always from the disk: other programs write these files too.
    const QString path = m_folder + u'/' + name;
    QByteArray bytes;
    Plist dictionary;
    switch (readFile(path, bytes)) {
    case FileState::missing:
        dictionary.reset(plist_new_dict());
        break;
    case FileState::unreadable:
        return false;
    case FileState::read:
        dictionary = parseDictionary(bytes);
        if (!dictionary)
            return false;
        break;
    }

    bool changed = false;
    for (const QString& key : order) {
        const QByteArray utf8 = key.toUtf8();
        const std::optional<PreferenceValue>& value = staged.value(key);
        if (!value) {
            if (plist_dict_get_item(dictionary.get(), utf8.constData())) {
                plist_dict_remove_item(dictionary.get(), utf8.constData());
                changed = true;
            }
            continue;
        }
        Plist node = toNode(*value);
        plist_dict_set_item(dictionary.get(), utf8.constData(), node.release());
        changed = true;
    }

    if (changed) {
        char* binary = nullptr;
        uint32_t length = 0;
        plist_to_bin(dictionary.get(), &binary, &length);
        const QByteArray contents(binary, qsizetype(length));
        plist_to_bin_free(binary);
        if (contents.isEmpty() || !QDir().mkpath(m_folder))
            return false;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit())
            return false;
    }
    state.dictionary = std::move(dictionary);
    return true;
}

bool PlistPreferencesStore::isForced(const QString& domain, const QString& key)
{
    const QString name = fileName(domain);
    if (name.isEmpty() || !keyIsStorable(key))
        return false;
    QByteArray bytes;
    switch (readFile(m_managedFolder + u'/' + name, bytes)) {
    case FileState::missing:
        return false;
    case FileState::unreadable:
        return true;
    case FileState::read:
        break;
    }
    const Plist managed = parseDictionary(bytes);
    return !managed || plist_dict_get_item(managed.get(), key.toUtf8().constData()) != nullptr;
}

} // namespace tolva::platform
