#pragma once

#include "model/Settings.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace tolva::testing {

// A private home, data, caches and temporary folder for one test. While it
// lives, HOME and the XDG folders point into it and the settings are the
// defaults, but for Homebrew's usual places (`homebrewLocations`), which lie
// inside it too; both are put back when it goes.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString home() const;          // the home folder
    QString cachesFolder() const;  // the user's caches folder
    QString dataFolder() const;    // the user's application data folder
    QString temporaryFolder() const;

    // An absolute path inside the home folder.
    QString path(const QString& relative) const;
    // Writes a file inside the home folder, creating its folders.
    QString writeFile(const QString& relative, const QByteArray& contents) const;

    // Changes the settings in force for the rest of the test.
    static void changeSettings(const std::function<void(Settings&)>& change);

private:
    QTemporaryDir m_root;
    QHash<QByteArray, std::optional<QByteArray>> m_savedEnvironment;
    Settings m_savedSettings;
};

// Reads a whole file; empty when it does not exist.
QByteArray readFile(const QString& path);

// The folder of the fixtures that come with the tests.
QString fixturePath(const QString& relative);

} // namespace tolva::testing
