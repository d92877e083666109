#pragma once

#include "engine/DotfileFiles.h"
#include "model/Dotfile.h"
#include "model/DotfilePath.h"
#include "model/Error.h"

#include "TestGit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <utility>

#include <sys/stat.h>

namespace tolva::testing {

// Writes a file with the given permissions, creating its folders.
inline QString writeFile(const QString& path, const QByteArray& contents, mode_t permissions = 0644)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    file.write(contents);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), permissions);
    return path;
}

inline void makeLink(const QString& path, const QString& target)
{
    QDir().mkpath(QFileInfo(path).path());
    if (!QFile::link(target, path))
        ADD_FAILURE() << "cannot link " << path.toStdString();
}

// A repository that a test builds in its home folder, on branch "main".
class SourceRepository {
public:
    explicit SourceRepository(QString path)
        : m_path(std::move(path))
    {
        QDir().mkpath(m_path);
        git({QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")});
    }

    QString path() const { return m_path; }
    QString url() const { return QUrl::fromLocalFile(m_path).toString(); }

    QString git(const QStringList& arguments) const { return runGit(m_path, arguments); }

    void write(const QString& relative, const QByteArray& contents) const
    {
        writeFile(m_path + u'/' + relative, contents);
    }

    // A submodule entry without the submodule, for the next commit: Git's
    // mode for it, pointing at any commit.
    void addGitlink(const QString& relative) { m_gitlinks.append(relative); }

    // Commits everything and returns the commit's hash.
    QString commit()
    {
        git({QStringLiteral("add"), QStringLiteral("--all")});
        // After adding the files: the gitlinks have nothing on disk, so
        // adding everything would drop them again.
        for (const QString& gitlink : std::exchange(m_gitlinks, {}))
            git({QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("--cacheinfo"),
                 QStringLiteral("160000,1111111111111111111111111111111111111111,") + gitlink});
        git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
             QStringLiteral("--message=change")});
        return git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    }

private:
    QString m_path;
    QStringList m_gitlinks;
};

inline Dotfile dotfile(const QString& source, const QString& destination, Dotfile::Mode mode = Dotfile::Mode::link)
{
    return {QUuid::createUuid(), DotfilePath::validated(source), DotfilePath::validated(destination), mode};
}

// Every staging item under `folder`, links not followed.
inline QStringList stagingItems(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(QLatin1String(".tolva-stage-")))
            found.append(path);
    }
    return found;
}

// The sentence of what `run` throws, or "no error".
template <typename Run>
QString failureMessage(Run&& run)
{
    try {
        run();
    } catch (const std::exception& error) {
        return userMessage(error);
    }
    return QStringLiteral("no error");
}

// The fingerprint of an item, failing the test when it can't be taken.
inline std::optional<QString> fingerprintOf(const QString& path,
                                            DotfileFiles::Links links = DotfileFiles::Links::allowed)
{
    try {
        return DotfileFiles::fingerprint(path, links);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "no fingerprint of " << path.toStdString() << ": " << error.what();
        return std::nullopt;
    }
}

} // namespace tolva::testing
