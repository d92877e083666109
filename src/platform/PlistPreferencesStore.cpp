#include "platform/PlistPreferencesStore.h"

#include "platform/PlistEncoder.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QMutexLocker>
#include <QSaveFile>

#include <algorithm>

namespace tolva::platform {
namespace {

const QString globalDomain = QStringLiteral("NSGlobalDomain");

// The number as written in the XML form, which is the one place where
// libplist tells a negative number from a large unsigned one.
QString integerText(plist_t node)
{
    const PropertyList copy(plist_copy(node));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(copy.root(), &xml, &length);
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

// A new node for the value, or null for one that can't be stored: libplist
// keeps a text as a C string, so a NUL would cut it short.
PropertyList toNode(const PreferenceValue& value)
{
    if (const bool* boolean = std::get_if<bool>(&value.value))
        return PropertyList(plist_new_bool(*boolean ? 1 : 0));
    if (const double* number = std::get_if<double>(&value.value))
        return PropertyList(plist_new_real(*number));
    if (const QString* text = std::get_if<QString>(&value.value)) {
        if (text->contains(QChar(u'\0')))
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
    return !key.contains(QChar(u'\0'));
}

} // namespace

// What this store knows of one domain: the dictionary last read from its
// file (null until then) and the changes waiting for the next synchronize.
struct PlistPreferencesStore::Domain {
    PropertyList dictionary;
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
        PropertyList::File file = PropertyList::readFile(m_folder + u'/' + name);
        if (!file.contents.isDictionary())
            return std::nullopt;
        state.dictionary = std::move(file.contents);
    }
    const plist_t node = plist_dict_get_item(state.dictionary.root(), key.toUtf8().constData());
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
    PropertyList::File file = PropertyList::readFile(path);
    PropertyList dictionary;
    switch (file.state) {
    case PropertyList::FileState::missing:
        dictionary.reset(plist_new_dict());
        break;
    case PropertyList::FileState::unreadable:
        return false;
    case PropertyList::FileState::read:
        if (!file.contents.isDictionary())
            return false;
        dictionary = std::move(file.contents);
        break;
    }

    bool changed = false;
    for (const QString& key : order) {
        const QByteArray utf8 = key.toUtf8();
        const std::optional<PreferenceValue>& value = staged.value(key);
        if (!value) {
            if (plist_dict_get_item(dictionary.root(), utf8.constData())) {
                plist_dict_remove_item(dictionary.root(), utf8.constData());
                changed = true;
            }
            continue;
        }
        PropertyList node = toNode(*value);
        plist_dict_set_item(dictionary.root(), utf8.constData(), node.release());
        changed = true;
    }

    if (changed) {
        const QByteArray contents = plistEncoder::binary(dictionary.root());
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
    const PropertyList::File managed = PropertyList::readFile(m_managedFolder + u'/' + name);
    switch (managed.state) {
    case PropertyList::FileState::missing:
        return false;
    case PropertyList::FileState::unreadable:
        return true;
    case PropertyList::FileState::read:
        break;
    }
    return !managed.contents.isDictionary()
        || plist_dict_get_item(managed.contents.root(), key.toUtf8().constData()) != nullptr;
}

} // namespace tolva::platform
