#pragma once

#include "model/Error.h"

#include <QString>

namespace tolva {

// The error of the dotfiles feature. Its description is the sentence the
// user sees.
class DotfilesError : public Error {
public:
    enum class Case { invalid, changed, restore };

    // A configuration or path that fails its check; `message` is the sentence.
    static DotfilesError invalid(QString message) { return DotfilesError(Case::invalid, std::move(message)); }
    // A file on disk that differs from what the user previewed.
    static DotfilesError changed(QString path) { return DotfilesError(Case::changed, std::move(path)); }
    // Restoring a file failed; `message` is the whole sentence.
    static DotfilesError restore(QString message) { return DotfilesError(Case::restore, std::move(message)); }

    Case kind;
    QString text; // the message, or for `changed` the file's path

    QString description() const override;
    bool operator==(const DotfilesError&) const = default;

private:
    DotfilesError(Case kind, QString text)
        : kind(kind)
        , text(std::move(text))
    {
    }
};

} // namespace tolva
