/*
 * Gathers facts about an app bundle on disk, and finds catalogue casks whose app was installed
 * without Homebrew and is older than the catalogue's version. installedAppFacts starts the
 * codesign run, the spctl run and the size walk, reads the bundle's dictionary on a worker, then
 * awaits the rest and keeps only rows that have text. The parse functions turn each tool's output
 * lines into one display string. appUpdatesOutsideHomebrew narrows the catalogue to one entry per
 * bundle name. It then hands each entry to appUpdateOutsideHomebrew, which finds the bundle with
 * installedAppURL and compares its short version string.
 */
#include "catalog/InstalledApps.h"

#include "catalog/ApplicationFolders.h"
#include "catalog/BundleInfo.h"
#include "catalog/LocaleFormat.h"
#include "model/Settings.h"
#include "system/ToolRunner.h"
#include "system/Updates.h"
#include "system/WorkerThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>

namespace tolva::InstalledApps {
namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("InstalledApps", text);
}

// What the bundle's dictionary and executable say, read in one go off the
// caller's thread.
struct BundleFacts {
    std::optional<QString> version;
    std::optional<QString> minimumSystem;
    std::optional<QString> identifier;
    std::optional<QString> architectures;
};

// A missing key leaves its field empty, and an unreadable dictionary returns all four empty.
// Version joins the two keys: short 2.1 with build 2104 gives "2.1 (2104)", equal values give
// "2.1", and a build alone gives "(2104)".
BundleFacts readBundleFacts(const QString& bundlePath)
{
    BundleFacts facts;
    const auto info = BundleInfo::read(bundlePath);
    if (!info)
        return facts;
    const auto shortVersion = info->string(QStringLiteral("CFBundleShortVersionString"));
    const auto build = info->string(QStringLiteral("CFBundleVersion"));
    if (shortVersion && build && *build != *shortVersion)
        facts.version = *shortVersion + QStringLiteral(" (") + *build + u')';
    else if (shortVersion)
        facts.version = shortVersion;
    else if (build)
        facts.version = u'(' + *build + u')';
    if (const auto minimum = info->string(QStringLiteral("LSMinimumSystemVersion")))
        facts.minimumSystem = *minimum + tr(" or later");
    facts.identifier = info->string(QStringLiteral("CFBundleIdentifier"));
    // Architectures come from the executable the dictionary names, so with no executable path
    // there is no Runs on row.
    if (const auto executable = info->executablePath(bundlePath))
        facts.architectures = describeArchitectures(BundleInfo::architectures(*executable));
    return facts;
}

// The prefix test includes the slash. With home /home/a, the path /home/a/Apps becomes ~/Apps,
// while /home/ab stays as written.
QString abbreviatedHome(const QString& path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

} // namespace

// Folders are tried in applicationFolders' order and the first existing path wins. A name that
// bundleFileName rejects finds nothing.
std::optional<QString> installedAppURL(const QString& bundleName)
{
    const auto name = CatalogEntry::bundleFileName(bundleName);
    if (!name)
        return std::nullopt;
    for (const QString& folder : applicationFolders()) {
        const QString path = folder + u'/' + *name;
        if (QFileInfo::exists(path))
            return path;
    }
    return std::nullopt;
}

QCoro::Task<QList<AppDetails::Fact>> installedAppFacts(QString bundlePath, std::stop_token stop)
{
    // All three jobs are created before the first co_await, so they can overlap the bundle read
    // below; their results are awaited afterwards. The lambdas copy the path rather than refer to
    // this coroutine's parameter.
    QCoro::Task<std::optional<QString>> signing = readCodeSigningAuthority(bundlePath, stop);
    QCoro::Task<std::optional<QString>> gatekeeper = readGatekeeperAssessment(bundlePath, stop);
    auto walk = [bundlePath] { return readSizeOnDisk(bundlePath); };
    QCoro::Task<std::optional<qint64>> size = worker::inPool(std::move(walk));
    auto readBundle = [bundlePath] { return readBundleFacts(bundlePath); };
    const BundleFacts bundle = co_await worker::inPool(std::move(readBundle));

    // A failed walk leaves sizeText empty, which drops the Size on disk row.
    std::optional<QString> sizeText;
    if (const std::optional<qint64> bytes = co_await size)
        sizeText = LocaleFormat::byteCount(*bytes);
    const std::optional<QString> signer = co_await signing;
    const std::optional<QString> verdict = co_await gatekeeper;

    // Row order here is the display order. Location is the folder holding the bundle, not the
    // bundle itself.
    const std::pair<QString, std::optional<QString>> rows[] = {
        {tr("Version"), bundle.version},
        {tr("Location"), abbreviatedHome(QFileInfo(bundlePath).absolutePath())},
        {tr("Size on disk"), sizeText},
        {tr("Runs on"), bundle.architectures},
        {tr("Requires macOS"), bundle.minimumSystem},
        {tr("Bundle ID"), bundle.identifier},
        {tr("Signed by"), signer},
        {tr("Gatekeeper"), verdict},
    };
    QList<AppDetails::Fact> facts;
    for (const auto& [label, value] : rows) {
        // Absent and empty values are both dropped, so a blank signer or version never shows a
        // label with nothing after it.
        if (value && !value->isEmpty())
            facts.append({label, *value});
    }
    co_return facts;
}

QCoro::Task<std::optional<QString>> readCodeSigningAuthority(QString bundlePath, std::stop_token stop)
{
    // Built outside the co_await: GCC 12 miscompiles literals inside it.
    const QStringList arguments = {QStringLiteral("-dv"), QStringLiteral("--verbose=2"), bundlePath};
    QStringList output;
    // Any std::exception from running the tool becomes no result, so one failed tool costs only
    // its own row.
    try {
        output = co_await ToolRunner::lines(Settings::current().codesign, arguments, stop);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    co_return parseCodeSigningAuthority(output);
}

QCoro::Task<std::optional<QString>> readGatekeeperAssessment(QString bundlePath, std::stop_token stop)
{
    const QStringList arguments = {QStringLiteral("-a"), QStringLiteral("-vv"), QStringLiteral("-t"),
                                   QStringLiteral("execute"), bundlePath};
    QStringList output;
    try {
        output = co_await ToolRunner::lines(Settings::current().spctl, arguments, stop);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    co_return parseGatekeeperAssessment(output);
}

// The first Authority= line wins. The ad hoc text is used only when no Authority line appears
// anywhere in the output.
std::optional<QString> parseCodeSigningAuthority(const QStringList& lines)
{
    const QString authority = QStringLiteral("Authority=");
    for (const QString& line : lines) {
        if (line.startsWith(authority))
            return line.mid(authority.size());
    }
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("Signature=adhoc")))
            return tr("Not signed by a developer (ad hoc)");
    }
    return std::nullopt;
}

// The source comes from the first source= line. An accepted line outranks a rejected one when both
// appear, and with neither there is no verdict even if a source was found. A source X gives
// "Allowed: X".
std::optional<QString> parseGatekeeperAssessment(const QStringList& lines)
{
    const QString sourcePrefix = QStringLiteral("source=");
    std::optional<QString> source;
    for (const QString& line : lines) {
        if (line.startsWith(sourcePrefix)) {
            source = line.mid(sourcePrefix.size());
            break;
        }
    }
    QString verdict;
    if (std::any_of(lines.cbegin(), lines.cend(), [](const QString& l) { return l.endsWith(QLatin1String(": accepted")); }))
        verdict = tr("Allowed");
    else if (std::any_of(lines.cbegin(), lines.cend(),
                         [](const QString& l) { return l.endsWith(QLatin1String(": rejected")); }))
        verdict = tr("Blocked");
    else
        return std::nullopt;
    if (!source)
        return verdict;
    return verdict + QStringLiteral(": ") + *source;
}

// Only these two codes matter, and duplicates or other codes are ignored. A list holding neither
// gives nothing.
std::optional<QString> describeArchitectures(const QList<qint32>& codes)
{
    const bool arm = codes.contains(cpuTypeArm64);
    const bool intel = codes.contains(cpuTypeX86_64);
    if (arm && intel)
        return tr("Apple Silicon and Intel (Universal)");
    if (arm)
        return tr("Apple Silicon");
    if (intel)
        return tr("Intel only (runs with Rosetta)");
    return std::nullopt;
}

// The bundle directory itself isn't counted, only what the iterator yields below it. Each entry
// adds st_blocks times 512, so 10 blocks add 5120 bytes whatever the file's length, and an entry
// lstat can't read adds nothing.
std::optional<qint64> readSizeOnDisk(const QString& bundlePath)
{
    const QFileInfo bundle(bundlePath);
    if (!bundle.isDir() || !bundle.isReadable())
        return std::nullopt;
    qint64 total = 0;
    // Links are counted as themselves and never followed.
    QDirIterator entries(bundlePath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QByteArray path = QFile::encodeName(entries.next());
        struct stat status {};
        if (::lstat(path.constData(), &status) == 0)
            total += qint64(status.st_blocks) * 512;
    }
    return total;
}

std::optional<AvailableUpdate> appUpdateOutsideHomebrew(const CatalogEntry& entry)
{
    if (!entry.version || !entry.appBundleName)
        return std::nullopt;
    const auto bundle = installedAppURL(*entry.appBundleName);
    if (!bundle)
        return std::nullopt;
    // Bought in the App Store: the App Store updates it.
    if (QFileInfo::exists(*bundle + QStringLiteral("/Contents/_MASReceipt")))
        return std::nullopt;
    const auto info = BundleInfo::read(*bundle);
    // Only the short version string is compared, so a bundle with just a build number yields no
    // update.
    const auto installed = info ? info->string(QStringLiteral("CFBundleShortVersionString")) : std::nullopt;
    if (!installed)
        return std::nullopt;
    if (!Updates::isNewer(*entry.version, *installed))
        return std::nullopt;
    return AvailableUpdate{entry.item, *installed, *entry.version, false, false};
}

// Entries are grouped by their lowercased bundle name. Casks Homebrew already has installed, and
// names missing from installed.appBundles, are skipped first. For each name the entry with the
// most installs is kept, and a tie keeps the earlier entry. Names come out in the order they first
// appeared.
QList<AvailableUpdate> appUpdatesOutsideHomebrew(const QList<CatalogEntry>& entries, const InstalledState& installed)
{
    QHash<QString, const CatalogEntry*> candidates;
    QStringList order;
    for (const CatalogEntry& entry : entries) {
        if (!entry.item.isCask() || !entry.appBundleName)
            continue;
        if (installed.casks.contains(entry.item.ref()->text()))
            continue;
        const QString bundle = entry.appBundleName->toLower();
        if (!installed.appBundles.contains(bundle))
            continue;
        const auto existing = candidates.constFind(bundle);
        if (existing == candidates.cend()) {
            candidates.insert(bundle, &entry);
            order.append(bundle);
        } else if (entry.installs > (*existing)->installs) {
            candidates.insert(bundle, &entry);
        }
    }
    QList<AvailableUpdate> updates;
    for (const QString& bundle : order) {
        // value never returns null here, because every name in order was inserted together with an
        // entry.
        if (const auto update = appUpdateOutsideHomebrew(*candidates.value(bundle)))
            updates.append(*update);
    }
    return updates;
}

} // namespace tolva::InstalledApps
