#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tolva {

// What a Homebrew clean-up would do, read from its two dry runs.
struct CleanupPreview {
    // The space it would free as Homebrew prints it ("1.2GB"); none when the
    // output does not say.
    std::optional<QString> space;
    // The formulae `brew autoremove` would remove, in the order printed.
    QStringList unneeded;

    CleanupPreview() = default;
    // From the texts of `brew cleanup --prune=all --dry-run` and
    // `brew autoremove --dry-run`; never fails.
    CleanupPreview(const QString& cleanupOutput, const QString& autoremoveOutput);

    bool operator==(const CleanupPreview&) const = default;
};

} // namespace tolva
