#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tolva {

// Asks the user for a file: one to open, or a place to save one. Every file
// the windows read or write on the user's behalf is named through this, so
// tests answer with a script instead of a dialog.
class FilePanel {
public:
    virtual ~FilePanel() = default;

    // The path of the one file the user picked, any type; none when they
    // cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseFileToOpen(QString title) = 0;
    // The path the user chose, starting from `proposedName` in the name
    // field; none when they cancelled. Replacing a file that is there is the
    // user's choice.
    virtual QCoro::Task<std::optional<QString>> chooseSaveLocation(QString title, QString proposedName) = 0;
};

} // namespace tolva
