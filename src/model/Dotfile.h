#pragma once

#include "model/DotfilePath.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

namespace tolva {

// One file or folder of the dotfiles repository restored into the home
// folder.
struct Dotfile {
    enum class Mode {
        link, // a symbolic link at the destination into the repository copy
        copy, // a copy of the file or folder
    };

    QUuid id;                // identity, fixed once made
    DotfilePath source;      // inside the repository; fixed once made
    DotfilePath destination; // relative to the home folder
    Mode mode = Mode::link;

    static QList<Mode> allModes() { return {Mode::link, Mode::copy}; }
    static QString toString(Mode mode);
    // Throws JsonError (dataCorrupted) for any other text.
    static Mode modeFromString(const QString& text);

    QJsonValue encode() const;
    static Dotfile decode(const QJsonValue& value);

    bool operator==(const Dotfile&) const = default;
};

size_t qHash(const Dotfile& dotfile, size_t seed = 0) noexcept;

} // namespace tolva
