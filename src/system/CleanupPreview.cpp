/*
 * Reads the two dry-run outputs line by line: the clean-up text for the amount of space freed, and
 * the autoremove text for the formula names listed under its header.
 */
#include "system/CleanupPreview.h"

#include "model/Text.h"

namespace tolva {
namespace {

std::optional<QString> freedSpace(const QString& line)
{
    static const QString before = QStringLiteral("would free approximately ");
    static const QString after = QStringLiteral(" of disk space");
    // Example: "This operation would free approximately 1.2GB of disk space." yields "1.2GB".
    const qsizetype marker = line.indexOf(before);
    if (marker < 0)
        return std::nullopt;
    const qsizetype start = marker + before.size();
    const qsizetype end = line.indexOf(after, start);
    if (end < 0)
        return std::nullopt;
    return line.mid(start, end - start);
}

} // namespace

CleanupPreview::CleanupPreview(const QString& cleanupOutput, const QString& autoremoveOutput)
{
    // When several lines match, the last one wins.
    for (const QString& line : text::splitLines(cleanupOutput)) {
        if (auto amount = freedSpace(line))
            space = amount;
    }

    // A "Would autoremove" header turns listing on and any other "==>" header turns it off; lines
    // in between are trimmed, and blank ones are skipped.
    bool listing = false;
    for (const QString& line : text::splitLines(autoremoveOutput)) {
        if (line.startsWith(QLatin1String("==> Would autoremove"))) {
            listing = true;
        } else if (line.startsWith(QLatin1String("==>"))) {
            listing = false;
        } else if (listing) {
            const QString name = text::trimmedSpaces(line);
            if (!name.isEmpty())
                unneeded.append(name);
        }
    }
}

} // namespace tolva
