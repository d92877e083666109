#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tolva {

// How an open panel looks and what it lets the user pick.
struct FilePanelOpenOptions {
    // A folder instead of a file.
    bool foldersOnly = false;
    // Where the panel starts; empty for where the last one ended.
    QString startFolder;
    // Hidden files and folders are listed too.
    bool showsHiddenFiles = false;
    // The accept button's text; empty for the panel's own ("Open").
    QString acceptText;

    bool operator==(const FilePanelOpenOptions&) const = default;
};

// Asks the user for a file: one to open, or a place to save one. Every file
// the windows read or write on the user's behalf is named through this, so
// tests answer with a script instead of a dialog.
class FilePanel {
public:
    using OpenOptions = FilePanelOpenOptions;

    virtual ~FilePanel() = default;

    // The path of the one file (or folder) the user picked, any type; none
    // when they cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseFileToOpen(QString title, OpenOptions options = {}) = 0;
    // The path the user chose, starting from `proposedName` in the name
    // field; none when they cancelled. Replacing a file that is there is the
    // user's choice.
    virtual QCoro::Task<std::optional<QString>> chooseSaveLocation(QString title, QString proposedName) = 0;
};

} // namespace tolva
