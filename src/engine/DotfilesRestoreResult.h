#pragma once

#include <QString>

#include <optional>

namespace tolva {

// What a dotfiles restore did.
struct DotfilesRestoreResult {
    int restored = 0;  // entries put in place
    int unchanged = 0; // the preview's other entries: those that already matched
    // The restore's backup folder, when at least one replaced item went there.
    std::optional<QString> backupDirectory;

    bool operator==(const DotfilesRestoreResult&) const = default;
};

} // namespace tolva
