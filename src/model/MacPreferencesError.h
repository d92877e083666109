#pragma once

#include "model/Error.h"

#include <QString>

namespace tolva {

// The error of the macOS preferences feature. Its description is the
// sentence the user sees.
class MacPreferencesError : public Error {
public:
    enum class Case { invalid, changed, write };

    // A record or typed text that fails validation; `text` is the sentence.
    static MacPreferencesError invalid(QString text) { return MacPreferencesError(Case::invalid, std::move(text)); }
    // A value on the Mac changed between the preview and the write; `setting`
    // is the setting's name.
    static MacPreferencesError changed(QString setting)
    {
        return MacPreferencesError(Case::changed, std::move(setting));
    }
    // A value could not be written; `text` is the sentence.
    static MacPreferencesError write(QString text) { return MacPreferencesError(Case::write, std::move(text)); }

    Case kind;
    QString text; // the sentence, or for `changed` the setting's name

    QString description() const override;
    bool operator==(const MacPreferencesError&) const = default;

private:
    MacPreferencesError(Case kind, QString text)
        : kind(kind)
        , text(std::move(text))
    {
    }
};

} // namespace tolva
