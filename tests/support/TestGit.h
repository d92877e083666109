/*
 * Runs /usr/bin/git in a bare, fixed environment and returns its trimmed standard output; an
 * abnormal or non-zero exit is reported as a non-fatal test failure.
 */
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace tolva::testing {

// Runs the real git in `folder` for building a test's repositories, with
// no configuration but a fixed author; a failure fails the test.
inline QString runGit(const QString& folder, const QStringList& arguments)
{
    // Starts from an empty environment, so only these variables reach git; HOME is copied from
    // this process, which inside a TestHome is its private home.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), qEnvironmentVariable("HOME"));
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    // Pointing both configuration files at /dev/null keeps user and system git settings out of the
    // test.
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    environment.insert(QStringLiteral("GIT_CONFIG_SYSTEM"), QStringLiteral("/dev/null"));
    for (const char* name : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"})
        environment.insert(QString::fromLatin1(name), QStringLiteral("Test"));
    for (const char* name : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"})
        environment.insert(QString::fromLatin1(name), QStringLiteral("test@example.com"));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/usr/bin/git"), arguments);
    process.waitForFinished(-1);
    // ADD_FAILURE lets the test go on, so the output, perhaps empty, is still returned.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        ADD_FAILURE() << "git " << arguments.join(u' ').toStdString() << " failed: "
                      << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace tolva::testing
