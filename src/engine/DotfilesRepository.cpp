/*
 * Clones a setup's dotfiles repository with Git into a setup folder, and previews what restoring
 * its entries into the home folder would do. A load waits for the folder's turn from
 * SetupFolderTurns, holds it through a Turn, and clones into a UUID-named working clone. It then
 * reads the tracked paths and the HEAD revision, and chooseCopy either renames the clone to the
 * commit's hash or keeps an existing clean copy of that commit. preview resolves the home, copy
 * and data folders once, then asks change for each entry, which refuses bad paths and compares
 * fingerprints to pick an Action. Every Git call goes through git, which fixes its options and
 * environment.
 */
#include "engine/DotfilesRepository.h"

#include "engine/DotfileFiles.h"
#include "model/DotfilesError.h"
#include "model/Settings.h"
#include "model/Text.h"
#include "system/FileSystemError.h"
#include "system/ToolError.h"
#include "system/ToolRunner.h"

#include <QCollator>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFuture>
#include <QHash>
#include <QLocale>
#include <QPromise>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <mutex>

#include <cerrno>

namespace tolva {
namespace {

using Links = DotfileFiles::Links;

// Uses the DotfilesRepository context, so these texts are translated apart from the preview's.
QString tr(const char* text)
{
    return QCoreApplication::translate("DotfilesRepository", text);
}

// An uppercase UUID without braces; it names working clones, the tail of further copies after
// "hash-", and each preview's backup folder.
QString newName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Loads into one setup folder take turns within the process: the dotfiles
// editor and a setup run may load the same setup at once. A turn passes
// straight to the next waiter, first come first served.
class SetupFolderTurns {
public:
    static SetupFolderTurns& shared()
    {
        static SetupFolderTurns turns;
        return turns;
    }

    // The first load of a folder inserts the key with an empty queue and carries on at once. A
    // later load queues a started promise and suspends on its future until finish passes it the
    // turn. The lock is released before the co_await.
    QCoro::Task<void> begin(QString folder)
    {
        std::shared_ptr<QPromise<void>> wait;
        {
            const std::lock_guard lock(m_mutex);
            const auto taken = m_waiting.find(folder);
            if (taken == m_waiting.end()) {
                m_waiting.insert(folder, {});
            } else {
                wait = std::make_shared<QPromise<void>>();
                wait->start();
                taken->append(wait);
            }
        }
        if (wait) {
            QFuture<void> turn = wait->future();
            co_await turn;
        }
    }

    // Meant to follow each begin once, from Turn's destructor. With waiters queued, the key stays
    // and the first waiter's promise is finished, so the folder is never free between two loads.
    // With none, the key is erased. The promise is finished after the lock is released.
    void finish(const QString& folder)
    {
        std::shared_ptr<QPromise<void>> next;
        {
            const std::lock_guard lock(m_mutex);
            const auto taken = m_waiting.find(folder);
            if (taken == m_waiting.end())
                return;
            if (taken->isEmpty())
                m_waiting.erase(taken);
            else
                next = taken->takeFirst();
        }
        if (next)
            next->finish();
    }

private:
    // Guards m_waiting for every begin and finish.
    std::mutex m_mutex;
    // A folder is a key while a load has its turn; its waiters in order.
    QHash<QString, QList<std::shared_ptr<QPromise<void>>>> m_waiting;
};

// Hands a turn on when the load ends, however it ends.
class Turn {
public:
    // Made right after begin completes; copying is deleted, so each turn has one destructor and
    // one finish, even when the load throws.
    explicit Turn(QString folder)
        : m_folder(std::move(folder))
    {
    }
    ~Turn() { SetupFolderTurns::shared().finish(m_folder); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    QString m_folder;
};

// paths is a set, so a folder above many files is held once; submodules keep the listing's order.
struct Listing {
    QSet<QString> paths;
    QList<DotfilePath> submodules;
};

// `git ls-files --stage -z`: records of mode, object and stage, a tab and
// the path. Paths that can't be restored are left out; so is a submodule's
// folder unless a file lies in it.
Listing readListing(const QByteArray& output)
{
    Listing listing;
    // Records are NUL-separated; SkipEmptyParts drops the empty piece after the last NUL.
    for (const QString& record : QString::fromUtf8(output).split(QChar(0), Qt::SkipEmptyParts)) {
        const qsizetype tab = record.indexOf(u'\t');
        if (tab < 0)
            throw DotfilesError::invalid(tr("Git returned an unreadable file listing. Load the repository again."));
        const QString path = record.mid(tab + 1);
        // Mode 160000 is Git's gitlink, a submodule entry. Its path is validated without a catch,
        // so a bad submodule path fails the whole load.
        if (record.startsWith(QLatin1String("160000 "))) {
            listing.submodules.append(DotfilePath::validated(path));
            continue;
        }
        // An unrestorable file path is skipped rather than failing the load.
        try {
            DotfilePath::validated(path);
        } catch (const DotfilesError&) {
            continue;
        }
        listing.paths.insert(path);
        // Adds each folder above the file: "a/b/c" also adds "a/b" and "a".
        QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        while (parts.size() > 1) {
            parts.removeLast();
            listing.paths.insert(parts.join(u'/'));
        }
    }
    return listing;
}

// Accepts 40 to 64 hexadecimal characters after trimming, the lengths of SHA-1 and SHA-256 object
// names. The result becomes a folder name in chooseCopy, and hex alone can't hold a slash.
QString readRevision(const QByteArray& output)
{
    const QString revision = text::trimmedWhitespace(QString::fromUtf8(output));
    const bool hexadecimal = std::all_of(revision.cbegin(), revision.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
    if (revision.size() < 40 || revision.size() > 64 || !hexadecimal)
        throw DotfilesError::invalid(tr("Git returned an unreadable revision. Load the repository again."));
    return revision;
}

QStringList sortedPaths(const QSet<QString>& paths)
{
    QStringList sorted(paths.cbegin(), paths.cend());
    const QCollator collator = text::standardCollator();
    // Ties in plain order, so that the list never depends on the set's.
    std::sort(sorted.begin(), sorted.end(), [&collator](const QString& a, const QString& b) {
        // Example: if the collator ignores case, "Readme" and "readme" compare equal, and UTF-16
        // order puts "Readme" first.
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return sorted;
}

// Only a real folder with Git's own folder in it is asked about: Git run in
// anything else would look for a repository in the folders above.
bool mayBeCopy(const QString& candidate)
{
    using Kind = DotfileFiles::ItemAttributes::Kind;
    // Any file-system error while reading either item counts as not a copy, so chooseCopy goes on
    // to the next candidate.
    try {
        const auto folder = DotfileFiles::itemAttributes(candidate);
        const auto gitFolder = DotfileFiles::itemAttributes(candidate + QStringLiteral("/.git"));
        // A .git that is a file rather than a folder doesn't qualify.
        return folder && folder->kind == Kind::directory && gitFolder && gitFolder->kind == Kind::directory;
    } catch (const FileSystemError&) {
        return false;
    }
}

// A copy at `commit` without any changed, staged, untracked or ignored file.
QCoro::Task<bool> isCleanCopy(QString candidate, QString commit)
{
    // A Git failure leaves its flag false, so an unreadable candidate counts as unclean rather
    // than failing the load.
    if (!mayBeCopy(candidate))
        co_return false;
    bool atCommit = false;
    bool clean = false;
    const QStringList revisionArguments{QStringLiteral("-C"), candidate, QStringLiteral("rev-parse"),
                                        QStringLiteral("HEAD")};
    try {
        const QByteArray revision = co_await DotfilesRepository::git(revisionArguments);
        // rev-parse prints the full hash and a newline; commit was trimmed by readRevision, so the
        // newline is added before comparing bytes.
        atCommit = revision == commit.toLatin1() + '\n';
    } catch (const ToolError&) {
    }
    const QStringList statusArguments{QStringLiteral("-C"),       candidate,
                                      QStringLiteral("status"),   QStringLiteral("--porcelain"),
                                      QStringLiteral("-z"),       QStringLiteral("--untracked-files=all"),
                                      QStringLiteral("--ignored")};
    try {
        const QByteArray status = co_await DotfilesRepository::git(statusArguments);
        // Any porcelain output, ignored files included through --ignored, makes the copy unclean.
        clean = status.isEmpty();
    } catch (const ToolError&) {
    }
    co_return atCommit && clean;
}

// Moves the working clone to the commit's name, or keeps the first clean
// copy of the commit instead, or moves the clone to a further name of the
// commit. Returns the copy in use.
QCoro::Task<QString> chooseCopy(QString setupFolder, QString workingClone, QString commit)
{
    // The move to the hash name fails with EEXIST or ENOTEMPTY when a copy of this commit already
    // holds it. Other errors propagate, and load's catch removes the clone.
    const QString first = setupFolder + u'/' + commit;
    bool firstTaken = false;
    try {
        DotfileFiles::moveExclusively(workingClone, first);
    } catch (const FileSystemError& error) {
        if (error.code != EEXIST && error.code != ENOTEMPTY)
            throw;
        firstTaken = true;
    }
    if (!firstTaken)
        co_return first;

    QStringList candidates{first};
    const QString furtherPrefix = commit + u'-';
    // Further copies are found by the "hash-" prefix; the first copy is always checked before
    // them.
    for (const QString& name : DotfileFiles::folderEntries(setupFolder)) {
        if (name.startsWith(furtherPrefix))
            candidates.append(setupFolder + u'/' + name);
    }
    for (const QString& candidate : candidates) {
        const bool clean = co_await isCleanCopy(candidate, commit);
        if (clean) {
            // The new clone isn't needed once a clean copy exists; if removing it throws, load's
            // catch tries again quietly.
            DotfileFiles::removeItem(workingClone);
            co_return candidate;
        }
    }

    // No copy is clean, so the clone gets a name of its own, "hash-UUID", and earlier copies stay
    // as they are.
    const QString further = setupFolder + u'/' + furtherPrefix + newName();
    DotfileFiles::moveExclusively(workingClone, further);
    co_return further;
}

DotfilesError submoduleError(const QString& source, const QString& submodule)
{
    return DotfilesError::invalid(source + tr(" contains the Git submodule ") + submodule
                                  + tr(", which isn't downloaded. Choose individual files outside it, or load that "
                                       "repository separately."));
}

// Whether the link at `destination` names `source`, read relative to the
// link's folder when it is relative.
bool linkPointsAt(const QString& destination, const QString& source)
{
    // Example: a link at /home/me/.vimrc with target "dots/vimrc" is read as /home/me/dots/vimrc.
    // cleanPath works on the text alone and follows no links.
    QString target = DotfileFiles::linkTarget(destination);
    if (!target.startsWith(u'/'))
        target = DotfileFiles::parentPath(destination) + u'/' + target;
    return QDir::cleanPath(target) == QDir::cleanPath(source);
}

} // namespace

QCoro::Task<QByteArray> DotfilesRepository::git(QStringList arguments)
{
    // These -c options override repository settings: hooks are looked for in /dev/null, the
    // file-system monitor is off, the ext transport is refused and the credential helper list is
    // emptied.
    QStringList all{QStringLiteral("-c"), QStringLiteral("core.hooksPath=/dev/null"),
                    QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"),
                    QStringLiteral("-c"), QStringLiteral("protocol.ext.allow=never"),
                    QStringLiteral("-c"), QStringLiteral("credential.helper=")};
    all.append(arguments);

    ToolRunner::Environment environment;
    // Only these variables are copied from this process; the values set below are fixed, with PATH
    // limited to the system folders.
    for (const char* name : {"HOME", "USER", "LOGNAME", "TMPDIR", "LANG", "SSH_AUTH_SOCK"}) {
        if (qEnvironmentVariableIsSet(name))
            environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin"));
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    environment.insert(QStringLiteral("GIT_CONFIG_SYSTEM"), QStringLiteral("/dev/null"));
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    // BatchMode makes ssh fail instead of asking for a password or host key, as
    // GIT_TERMINAL_PROMPT=0 does for Git's own prompts.
    environment.insert(QStringLiteral("GIT_SSH_COMMAND"), QStringLiteral("/usr/bin/ssh -o BatchMode=yes"));

    const QString executable = Settings::current().git;
    co_return co_await ToolRunner::run(executable, all, environment);
}

QCoro::Task<DotfilesRepository> DotfilesRepository::load(DotfilesConfiguration configuration, QString setupFolder)
{
    // Validation runs before any folder is made, so an invalid configuration throws without
    // touching the disk.
    const DotfilesConfiguration validated = configuration.validated();
    const QString folder = QDir::cleanPath(setupFolder);
    DotfileFiles::createFolders(folder);
    // The resolved path is the key, so a folder reached through a link and by its own path share
    // one turn; the folder must exist first, hence createFolders.
    const QString turnKey = DotfileFiles::resolvedPath(folder);
    co_await SetupFolderTurns::shared().begin(turnKey);
    const Turn turn(turnKey);

    // A new UUID per load keeps two loads from cloning into one name.
    const QString workingClone = folder + u'/' + newName();
    // --depth 1 fetches only the tip. --no-local clones a local path through Git's transport
    // rather than by linking or copying its object files. "--" keeps the address from being read
    // as an option.
    QStringList cloneArguments{QStringLiteral("clone"), QStringLiteral("--depth"), QStringLiteral("1"),
                               QStringLiteral("--no-local")};
    if (!validated.ref.isEmpty())
        cloneArguments << QStringLiteral("--branch") << validated.ref;
    cloneArguments << QStringLiteral("--") << validated.repository << workingClone;
    const QStringList listArguments{QStringLiteral("-C"), workingClone, QStringLiteral("ls-files"),
                                    QStringLiteral("--stage"), QStringLiteral("-z")};
    const QStringList revisionArguments{QStringLiteral("-C"), workingClone, QStringLiteral("rev-parse"),
                                        QStringLiteral("HEAD")};

    Listing listing;
    QString copy;
    try {
        co_await git(cloneArguments);
        const QByteArray files = co_await git(listArguments);
        listing = readListing(files);
        const QByteArray revision = co_await git(revisionArguments);
        const QString commit = readRevision(revision);
        copy = co_await chooseCopy(folder, workingClone, commit);
    } catch (...) {
        // Once the clone has its final name nothing is at this one.
        DotfileFiles::removeItemQuietly(workingClone);
        throw;
    }

    DotfilesRepository repository;
    // Resolved after chooseCopy, so directory names the copy in use, which may be an older one.
    repository.directory = DotfileFiles::resolvedPath(copy);
    repository.repository = validated.repository;
    repository.ref = validated.ref;
    repository.paths = sortedPaths(listing.paths);
    repository.submodules = listing.submodules;
    co_return repository;
}

DotfilesPreview DotfilesRepository::preview(const DotfilesConfiguration& configuration, const QString& home,
                                            const QString& backupsFolder) const
{
    const DotfilesConfiguration validated = configuration.validated();
    // Both sides are the validated forms that load stored, so an address or branch edited since
    // the load is refused before any file is read.
    if (repository != validated.repository || ref != validated.ref)
        throw DotfilesError::invalid(tr("Load the repository again after changing its URL or branch."));

    const QString resolvedHome = DotfileFiles::resolvedPath(home);
    const QString repositoryFolder = DotfileFiles::resolvedPath(directory);
    const QString backups = QDir::cleanPath(backupsFolder);
    // The data folder is the one holding backups; change refuses destinations overlapping it or
    // the copy.
    const QString dataFolder = DotfileFiles::resolvedPath(DotfileFiles::parentPath(backups));

    DotfilesPreview preview;
    for (const Dotfile& file : validated.files)
        preview.changes.append(change(file, repositoryFolder, resolvedHome, dataFolder));
    preview.home = resolvedHome;
    preview.repositoryDirectory = repositoryFolder;
    // A new name for each preview; restore makes the folder only when it replaces something.
    preview.backupDirectory = backups + u'/' + newName();
    return preview;
}

DotfilesPreview::Change DotfilesRepository::change(const Dotfile& file, const QString& repositoryFolder,
                                                   const QString& home, const QString& dataFolder) const
{
    const QString& sourcePath = file.source.value();
    const QString& destinationPath = file.destination.value();

    // Compared in lower case both ways. Example: source "config" and submodule "Config/nvim" give
    // inner "config/nvim", which starts with "config/", so the source is refused.
    const QString source = sourcePath.toLower();
    for (const DotfilePath& submodule : submodules) {
        const QString inner = submodule.value().toLower();
        if (source == inner || source.startsWith(inner + u'/') || inner.startsWith(source + u'/'))
            throw submoduleError(sourcePath, submodule.value());
    }

    const QString sourceItem = repositoryFolder + u'/' + sourcePath;
    const QString destination = home + u'/' + destinationPath;
    // Checked before containment and fingerprints, so an overlapping destination gets this
    // message.
    if (DotfileFiles::pathsOverlap(destination, repositoryFolder) || DotfileFiles::pathsOverlap(destination, dataFolder))
        throw DotfilesError::invalid(tr("~/") + destinationPath
                                     + tr(" would replace Tolva's repository or saved data. Choose another destination."));
    DotfileFiles::checkContainment(sourceItem, repositoryFolder);
    DotfileFiles::checkContainment(destination, home);

    const std::optional<QString> sourceFingerprint = DotfileFiles::fingerprint(sourceItem, Links::refused);
    // No fingerprint means nothing is at the source path in the copy.
    if (!sourceFingerprint)
        throw DotfilesError::invalid(sourcePath + tr(" isn't in this repository. Load it again or remove the entry."));
    const std::optional<QString> destinationFingerprint = DotfileFiles::fingerprint(destination, Links::allowed);

    bool matches = false;
    // A copy matches when the fingerprints agree. A link matches only when the destination is
    // itself a link naming the source; a file with equal content doesn't count.
    if (file.mode == Dotfile::Mode::copy)
        matches = destinationFingerprint == sourceFingerprint;
    else
        matches = DotfileFiles::isSymbolicLink(destination) && linkPointsAt(destination, sourceItem);

    using Action = DotfilesPreview::Change::Action;
    // Example: a link entry with a regular file at the destination gives replace; nothing there
    // gives create.
    const Action action = matches ? Action::unchanged : destinationFingerprint ? Action::replace : Action::create;
    return {file, sourceItem, destination, *sourceFingerprint, destinationFingerprint, action};
}

} // namespace tolva
