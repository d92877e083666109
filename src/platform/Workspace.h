#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tolva::platform {

// The desktop's part in opening files: a downloaded installer package is
// handed to whatever application the desktop opens it with.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Hands the file to the desktop and returns at once; false when the
    // desktop could not open it (or there is no desktop to ask).
    virtual bool openFile(const QString& path) = 0;
};

// Opens files through the desktop's URL handlers, which need the windowed
// application's GUI object: without one nothing is opened.
class DesktopWorkspace : public Workspace {
public:
    bool openFile(const QString& path) override;
};

std::shared_ptr<Workspace> makeSystemWorkspace();

// The workspace for tests: records what it was asked to open.
class FakeWorkspace : public Workspace {
public:
    bool openFile(const QString& path) override
    {
        opened.append(path);
        return opens;
    }

    QStringList opened;
    bool opens = true; // what openFile answers
};

} // namespace tolva::platform
