#pragma once

#include "ui/items/FilePanel.h"

#include <QList>
#include <QString>

#include <optional>

namespace tolva::testing {

// A file panel that answers at once from a script and records what it was
// asked. An empty script answers as a cancel.
class ScriptedFilePanel : public FilePanel {
public:
    struct Request {
        enum class Kind { open, save };
        Kind kind;
        QString title;
        QString proposedName; // empty for an open panel
        OpenOptions options;  // default for a save panel
        bool operator==(const Request&) const = default;
    };

    // The next answers, first first: a path, or none for a cancel.
    QList<std::optional<QString>> answers;
    QList<Request> requests;

    QCoro::Task<std::optional<QString>> chooseFileToOpen(QString title, OpenOptions options = {}) override;
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString title, QString proposedName) override;

    static Request open(const QString& title, const OpenOptions& options = {})
    {
        return {Request::Kind::open, title, {}, options};
    }
    static Request save(const QString& title, const QString& name) { return {Request::Kind::save, title, name, {}}; }

private:
    std::optional<QString> next();
};

} // namespace tolva::testing
