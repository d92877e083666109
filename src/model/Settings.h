#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>

namespace tolva {

// Every web service and absolute program path the program uses, with the
// real values as defaults. Read in one place so that tests can point the
// services at a local server and the programs at stand-ins.
//
// The npm registry is deliberately absent: it is whatever the user's own npm
// is configured with, so that mirrors work too.
struct Settings {
    // Web services: scheme, host and port; paths are fixed by each client.
    QUrl homebrewFormulae{QStringLiteral("https://formulae.brew.sh")};
    QUrl appStore{QStringLiteral("https://itunes.apple.com")};
    // The App Store's web pages: an app's page is "/app/id" and its id.
    QUrl appStoreWeb{QStringLiteral("https://apps.apple.com")};
    QUrl githubApi{QStringLiteral("https://api.github.com")};
    QUrl githubWeb{QStringLiteral("https://github.com")};
    QUrl pypi{QStringLiteral("https://pypi.org")};
    QUrl crates{QStringLiteral("https://crates.io")};
    QUrl openVsx{QStringLiteral("https://open-vsx.org")};
    QUrl marketplace{QStringLiteral("https://marketplace.visualstudio.com")};
    // Named in the User-Agent header of registry requests.
    QUrl productWebsite{QStringLiteral("https://quorvel.app/tolva")};
    // The help page that "Tolva Help" opens, and the address that "Contact
    // Support" writes to.
    QUrl helpPage{QStringLiteral("https://quorvel.app/tolva/help")};
    QString supportAddress{QStringLiteral("support@quorvel.app")};
    // How long a request of the program's shared network session may go
    // without progress before it fails: a server that accepts and never
    // answers must not hold the start for good.
    std::chrono::milliseconds stalledTransferTimeout{std::chrono::seconds(60)};

    // Programs.
    QStringList homebrewLocations{QStringLiteral("/opt/homebrew/bin/brew"), QStringLiteral("/usr/local/bin/brew")};
    QString pgrep{QStringLiteral("/usr/bin/pgrep")};
    QString sudo{QStringLiteral("/usr/bin/sudo")};
    QString env{QStringLiteral("/usr/bin/env")};
    QString xcodeSelect{QStringLiteral("/usr/bin/xcode-select")};
    QString codesign{QStringLiteral("/usr/bin/codesign")};
    QString spctl{QStringLiteral("/usr/sbin/spctl")};
    QString killall{QStringLiteral("/usr/bin/killall")};
    // Present and executable once Apple's Command Line Tools are installed.
    QString commandLineToolsProbe{QStringLiteral("/Library/Developer/CommandLineTools/usr/bin/git")};
    QString git{QStringLiteral("/usr/bin/git")};
    // Runs a command as the administrator once the desktop has asked for
    // the password (installing the command-line wrapper).
    QString pkexec{QStringLiteral("/usr/bin/pkexec")};
    // Switches the user's own services, among them the daily upgrade.
    QString systemctl{QStringLiteral("/usr/bin/systemctl")};
    // Where Settings installs the shell script that runs this program from
    // a terminal.
    QString commandLineTool{QStringLiteral("/usr/local/bin/tolva")};

    // The editors' command-line tools: the folders that hold the Mac app
    // bundles ("~/" is the home folder), then the tools' own Linux places.
    QStringList editorApplicationFolders{QStringLiteral("/Applications"), QStringLiteral("~/Applications")};
    QStringList vscodeCommandLocations{QStringLiteral("/usr/share/code/bin/code"), QStringLiteral("/usr/bin/code"),
                                       QStringLiteral("/snap/bin/code")};
    QStringList cursorCommandLocations{QStringLiteral("/usr/share/cursor/resources/app/bin/cursor"),
                                       QStringLiteral("/usr/share/cursor/bin/cursor"), QStringLiteral("/usr/bin/cursor")};
    // Where npm, pipx, uv and cargo are looked for, in order; also the front
    // of their search path. /usr/bin is where Debian puts them.
    QStringList packageManagerFolders{QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin"),
                                      QStringLiteral("~/.local/bin"), QStringLiteral("~/.cargo/bin"),
                                      QStringLiteral("/usr/bin")};

    // The search path of every child process, after any tool folder.
    QString systemSearchPath{QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin")};

    // Application folders; a leading "~/" stands for the user's home folder.
    QStringList applicationFolders{QStringLiteral("/Applications"), QStringLiteral("/Applications/Utilities"),
                                   QStringLiteral("~/Applications")};

    // The user's preference domains, one property-list file each, as on a
    // Mac ("~/" is the home folder); and the files of the values that the
    // organization managing the computer fixes.
    QString preferencesFolder{QStringLiteral("~/Library/Preferences")};
    QString managedPreferencesFolder{QStringLiteral("/Library/Managed Preferences")};

    // The settings in force. Set once at start-up (or by a test) before any
    // other thread reads them.
    static const Settings& current();
    static void replace(const Settings& settings);

    // `path` with a leading "~/" replaced by the home folder.
    static QString expandHome(const QString& path);
};

} // namespace tolva
