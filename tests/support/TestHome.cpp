/*
 * Gives one test its own home. The constructor saves the listed environment variables and the
 * current settings, builds a folder tree in a temporary directory, points HOME, the XDG folders
 * and TMPDIR into it, and installs default settings whose Homebrew locations lie inside it. The
 * destructor restores the saved settings and restores or unsets each saved variable. Free helpers
 * read whole files and build fixture paths.
 */
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>

namespace tolva::testing {
namespace {

// Every variable the constructor overwrites; the destructor restores exactly these.
const QList<QByteArray> isolatedVariables = {"HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                             "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};

} // namespace

TestHome::TestHome()
    : m_savedSettings(Settings::current())
{
    // An unset variable is saved as nullopt, so the destructor unsets it rather than setting it to
    // an empty value.
    for (const QByteArray& name : isolatedVariables)
        m_savedEnvironment.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);

    const QString root = m_root.path();
    for (const char* folder : {"home", "home/.cache", "home/.local/share", "home/.config", "home/.local/state",
                               "runtime", "tmp"})
        QDir(root).mkpath(QString::fromLatin1(folder));
    // Owner-only access (0700), the mode the XDG base directory specification asks of the runtime
    // folder.
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                 | QFileDevice::ExeOwner);

    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/home/.cache")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/home/.local/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/home/.config")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root + QStringLiteral("/home/.local/state")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    qputenv("TMPDIR", QFile::encodeName(root + QStringLiteral("/tmp")));
    // Homebrew's usual places inside this home, empty until a test fills
    // them: a Homebrew of the machine's own is never found.
    Settings settings;
    settings.homebrewLocations = {root + QStringLiteral("/opt/homebrew/bin/brew"),
                                  root + QStringLiteral("/usr/local/bin/brew")};
    Settings::replace(settings);
}

TestHome::~TestHome()
{
    Settings::replace(m_savedSettings);
    for (auto it = m_savedEnvironment.cbegin(); it != m_savedEnvironment.cend(); ++it) {
        if (it.value())
            qputenv(it.key(), *it.value());
        else
            qunsetenv(it.key());
    }
}

QString TestHome::home() const
{
    return m_root.path() + QStringLiteral("/home");
}

QString TestHome::cachesFolder() const
{
    return home() + QStringLiteral("/.cache");
}

QString TestHome::dataFolder() const
{
    return home() + QStringLiteral("/.local/share");
}

QString TestHome::temporaryFolder() const
{
    return m_root.path() + QStringLiteral("/tmp");
}

QString TestHome::path(const QString& relative) const
{
    return home() + u'/' + relative;
}

QString TestHome::writeFile(const QString& relative, const QByteArray& contents) const
{
    const QString target = path(relative);
    // Parent folders are created first; failing to open the file aborts the whole test process,
    // not just the test.
    QDir().mkpath(QFileInfo(target).path());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(target));
    file.write(contents);
    return target;
}

void TestHome::changeSettings(const std::function<void(Settings&)>& change)
{
    // Edits a copy and installs it, so the change holds until the destructor puts back the
    // settings saved at construction.
    Settings settings = Settings::current();
    change(settings);
    Settings::replace(settings);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives a default-constructed, null array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString fixturePath(const QString& relative)
{
    // Only joins the path; nothing checks that the file exists.
    return QStringLiteral(TOLVA_TEST_FIXTURES) + u'/' + relative;
}

} // namespace tolva::testing
