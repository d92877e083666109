#pragma once

#include "TestGit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

namespace tolva::testing {

// A Git repository that a window test builds in its home, on branch
// "main", with the real git and no configuration but a fixed author.
class DotfilesTestRepository {
public:
    explicit DotfilesTestRepository(QString path)
        : m_path(std::move(path))
    {
        QDir().mkpath(m_path);
        git({QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")});
    }

    const QString& path() const { return m_path; }
    // The "file:" address the editor loads it by.
    QString url() const { return QUrl::fromLocalFile(m_path).toString(QUrl::FullyEncoded); }

    void write(const QString& relative, const QByteArray& contents) const
    {
        const QString file = m_path + u'/' + relative;
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ADD_FAILURE() << "cannot write " << file.toStdString();
        out.write(contents);
    }

    // Commits every file, plus a submodule entry at `submodule` when given
    // (Git's record of one, without its contents).
    void commit(const QString& submodule = {}) const
    {
        git({QStringLiteral("add"), QStringLiteral("--all")});
        if (!submodule.isEmpty())
            git({QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("--cacheinfo"),
                 QStringLiteral("160000,1111111111111111111111111111111111111111,") + submodule});
        git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--message=dotfiles")});
    }

    void git(const QStringList& arguments) const { runGit(m_path, arguments); }

private:
    QString m_path;
};

} // namespace tolva::testing
