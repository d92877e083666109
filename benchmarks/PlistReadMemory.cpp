// The address space reading a property list takes: libplist's tree, built
// from documents of both forms in ordinary and extreme shapes, and the
// preferences store's whole read and rewrite of the same files. Each figure
// comes from a fresh process (this program run again on one file), so that
// nothing freed earlier is reused: the growth of VmPeak over VmSize before
// the read is what an address-space limit sees, transient allocations and
// malloc's reservations included; the growth of malloc's bytes in use is
// what the tree keeps. Prints a table in MiB; the
// constants of src/platform/PlistReadCost.cpp come from it. Run with no
// arguments; with `--thread` each read runs on a thread of its own, as a
// run's steps do, and shows malloc taking heaps of 64 MiB through mappings
// of 128 MiB.
#include "platform/PlistEncoder.h"
#include "platform/PlistPreferencesStore.h"
#include "platform/PlistReadCost.h"
#include "platform/PlistShape.h"
#include "platform/PreferencesStore.h"
#include "platform/PropertyList.h"

#include "DockPreferences.h"
#include "Libplist.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>
#include <plist/plist.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

using namespace tolva::platform;

namespace {

// VmSize and VmPeak of this process, in bytes.
struct Mapped {
    quint64 size = 0;
    quint64 peak = 0;

    static Mapped now()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        Mapped mapped;
        if (!status.open(QIODevice::ReadOnly))
            return mapped;
        for (const QByteArray& line : status.readAll().split('\n')) {
            const auto field = [&](const char* name) {
                return line.mid(qsizetype(std::strlen(name))).trimmed().split(' ').first().toULongLong() * 1024;
            };
            if (line.startsWith("VmSize:"))
                mapped.size = field("VmSize:");
            else if (line.startsWith("VmPeak:"))
                mapped.peak = field("VmPeak:");
        }
        return mapped;
    }
};

quint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return quint64(info.uordblks + info.hblkhd);
}

// A top dictionary holding `autohide` and the shape under `items`, as a
// preferences file would.
plist_t preferences(plist_t items)
{
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "autohide", plist_new_bool(0));
    plist_dict_set_item(top, "items", items);
    return top;
}

plist_t integers(int count)
{
    plist_t array = plist_new_array();
    for (int i = 0; i < count; ++i)
        plist_array_append_item(array, plist_new_uint(quint64(i) * 7919));
    return preferences(array);
}

plist_t shortStrings(int count)
{
    plist_t array = plist_new_array();
    for (int i = 0; i < count; ++i)
        plist_array_append_item(array, plist_new_string(("item " + std::to_string(i)).c_str()));
    return preferences(array);
}

// `count` distinct strings of `length` characters; ASCII, or "é" (two
// bytes of UTF-8, one unit of UTF-16) throughout.
plist_t longStrings(int count, int length, bool ascii)
{
    plist_t array = plist_new_array();
    for (int i = 0; i < count; ++i) {
        std::string text = std::to_string(i) + ' ';
        while (int(text.size()) < (ascii ? length : 2 * length))
            text += ascii ? "x" : "\xC3\xA9";
        plist_array_append_item(array, plist_new_string(text.c_str()));
    }
    return preferences(array);
}

plist_t dataBlocks(int count, int length)
{
    plist_t array = plist_new_array();
    for (int i = 0; i < count; ++i) {
        QByteArray bytes(length, char(i));
        plist_array_append_item(array, plist_new_data(bytes.constData(), uint64_t(bytes.size())));
    }
    return preferences(array);
}

// `chains` chains of `depth` arrays, each inside the last.
plist_t deepArrays(int chains, int depth)
{
    plist_t array = plist_new_array();
    for (int chain = 0; chain < chains; ++chain) {
        plist_t inner = plist_new_array();
        for (int level = 1; level < depth; ++level) {
            plist_t outer = plist_new_array();
            plist_array_append_item(outer, inner);
            inner = outer;
        }
        plist_array_append_item(array, inner);
    }
    return preferences(array);
}

// `count` dictionaries of `keys` entries: past 250, libplist files each
// one's keys in a hash table of its own as it reads the XML form.
plist_t dictionaries(int count, int keys)
{
    plist_t array = plist_new_array();
    for (int i = 0; i < count; ++i) {
        plist_t dictionary = plist_new_dict();
        for (int key = 0; key < keys; ++key)
            plist_dict_set_item(dictionary, ("key " + std::to_string(key)).c_str(), plist_new_bool(1));
        plist_array_append_item(array, dictionary);
    }
    return preferences(array);
}

// A top dictionary of `keys` entries: the store's first change to it files
// them in libplist's hash table.
plist_t wideTop(int keys)
{
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "autohide", plist_new_bool(0));
    for (int key = 0; key < keys; ++key)
        plist_dict_set_item(top, ("key " + std::to_string(key)).c_str(), plist_new_uint(quint64(key)));
    return top;
}

struct Shape {
    const char* name;
    std::function<plist_t()> tree;
};

const Shape shapes[] = {
    {"Dock, 1,000 apps", [] { return tolva::benchmarks::dockTree(1000); }},
    {"Dock, 5,000 apps", [] { return tolva::benchmarks::dockTree(5000); }},
    {"Dock, 21,200 apps", [] { return tolva::benchmarks::dockTree(21'200); }},
    {"1,000,000 integers", [] { return integers(1'000'000); }},
    {"1,000,000 short strings", [] { return shortStrings(1'000'000); }},
    {"20 ASCII strings of 1 MB", [] { return longStrings(20, 1 << 20, true); }},
    {"20 strings of 512 Ki non-ASCII characters", [] { return longStrings(20, 1 << 19, false); }},
    {"20 data of 1 MB", [] { return dataBlocks(20, 1 << 20); }},
    {"4,000 chains of 250 arrays", [] { return deepArrays(4000, 250); }},
    {"2,000 dictionaries of 251 keys", [] { return dictionaries(2000, 251); }},
    {"20,000 dictionaries of 25 keys", [] { return dictionaries(20'000, 25); }},
    {"a top dictionary of 50,000 keys", [] { return wideTop(50'000); }},
};

// One measurement, in this process: the file read, then libplist's read
// alone (`parse`) or the store's read and rewrite of one key (`store`).
// Prints the growth of VmPeak, VmSize and of malloc's bytes in use.
int measure(const QString& mode, const QString& file, bool onThread)
{
    QByteArray document;
    QString folder;
    if (mode == QLatin1String("parse")) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return 1;
        document = in.readAll();
    } else {
        folder = QFileInfo(file).absolutePath();
    }
    malloc_trim(0);
    const Mapped before = Mapped::now();
    const quint64 heapBefore = heapInUse();
    quint64 heapAfter = 0;
    bool ok = false;
    auto work = [&] {
        if (mode == QLatin1String("parse")) {
            plist_t root = nullptr;
            plist_from_memory(document.constData(), uint32_t(document.size()), &root);
            ok = root != nullptr;
            heapAfter = heapInUse();
            plist_free(root);
            return;
        }
        PlistPreferencesStore store(folder, folder + QStringLiteral("/managed"), QStringLiteral("tester"));
        const QString domain = QFileInfo(file).completeBaseName();
        ok = store.copyValue(domain, QStringLiteral("autohide")).has_value();
        heapAfter = heapInUse();
        store.setValue(domain, QStringLiteral("autohide"), PreferenceValue{true});
        ok = ok && store.synchronize(domain) == PreferencesStore::Sync::done;
    };
    if (onThread)
        std::thread(work).join();
    else
        work();
    const Mapped after = Mapped::now();
    std::printf("%llu %llu %llu %d\n", (unsigned long long)(after.peak - before.size),
                (unsigned long long)(heapAfter - heapBefore), (unsigned long long)before.size, ok ? 1 : 0);
    return 0;
}

struct Growth {
    quint64 peak = 0;
    quint64 held = 0;
    quint64 mappedBefore = 0;
    bool ok = false;
};

Growth measured(const QString& mode, const QString& file, bool onThread)
{
    QProcess child;
    QStringList arguments{QStringLiteral("--measure"), mode, file};
    if (onThread)
        arguments.append(QStringLiteral("--thread"));
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 4)
        return {};
    return {fields[0].toULongLong(), fields[1].toULongLong(), fields[2].toULongLong(), fields[3] == "1"};
}

QString megabytes(quint64 bytes)
{
    return QString::number(double(bytes) / (1 << 20), 'f', 1);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const bool onThread = arguments.contains(QStringLiteral("--thread"));
    if (arguments.size() >= 4 && arguments.at(1) == QLatin1String("--measure"))
        return measure(arguments.at(2), arguments.at(3), onThread);

    QTemporaryDir folder;
    std::printf("| Shape | Form | Document MiB | Nodes | Text MiB | Tree kept MiB | Read: peak MiB | Bytes a node beyond "
                "its text | Priced MiB | Store's read and rewrite: peak MiB |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    int index = 0;
    for (const Shape& shape : shapes) {
        plist_t tree = shape.tree();
        const QByteArray forms[] = {plistEncoder::binary(tree), tolva::testing::libplist::xmlOf(tree)};
        plist_free(tree);
        for (int form = 0; form < 2; ++form) {
            const QByteArray& document = forms[form];
            const QString domain = QStringLiteral("shape%1").arg(index++);
            const QString file = folder.path() + u'/' + domain + QStringLiteral(".plist");
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(document) != document.size())
                return 1;
            out.close();
            const std::optional<PlistShape> measuredShape = PlistShape::of(document);
            if (!measuredShape)
                return 1;
            const quint64 objects = measuredShape->objects;
            // Text and data: what the binary form's strings and data hold, and
            // the whole document for XML, whose data `touchedBytes` leaves out.
            const quint64 text = form == 0 ? measuredShape->touchedBytes : quint64(document.size());
            const Growth read = measured(QStringLiteral("parse"), file, onThread);
            const Growth store = measured(QStringLiteral("store"), file, onThread);
            std::printf("| %s | %s | %s | %llu | %s | %s | %s | %.0f | %s | %s%s |\n", shape.name,
                        form == 0 ? "binary" : "XML", qPrintable(megabytes(quint64(document.size()))),
                        (unsigned long long)objects, qPrintable(megabytes(text)), qPrintable(megabytes(read.held)),
                        qPrintable(megabytes(read.peak)), (double(read.peak) - double(text)) / double(objects),
                        qPrintable(megabytes(plistReadCost::bytes(*measuredShape, document))),
                        qPrintable(megabytes(store.peak)), store.ok ? "" : " (refused)");
            std::fflush(stdout);
            QFile::remove(file);
        }
    }
    return 0;
}
