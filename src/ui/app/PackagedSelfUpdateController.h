#pragma once

#include "app/UserDefaults.h"
#include "platform/SelfUpdateController.h"

#include <QString>

namespace tolva {

// The app's own updates on Linux: the app is installed from a package, and
// the system's package manager brings its new versions, so nothing here
// looks for any. A check the user asks for says so; the automatic-check
// setting is kept for Settings all the same.
class PackagedSelfUpdateController : public platform::SelfUpdateController {
public:
    // The setting's key in the user's settings; on unless turned off.
    static inline const QString automaticChecksKey = QStringLiteral("automaticallyChecksForUpdates");

    // Keeps the setting in the user's settings file, or in `settingsFile`.
    explicit PackagedSelfUpdateController(const QString& settingsFile = UserDefaults::defaultFile());

    // Shows the answer over the active window, or on its own.
    void checkForUpdates() override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;

    // The answer's text and its details.
    static QString answer();
    static QString answerDetails();

private:
    UserDefaults m_defaults;
};

} // namespace tolva
