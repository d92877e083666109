/*
 * Turns an AppDetails record into line-per-part text for comparison with the .txt fixtures, and
 * looks up one fact's value by its label.
 */
#pragma once

#include "catalog/AppDetails.h"

#include "FixedLocale.h"

#include <QLocale>
#include <QStringList>

#include <optional>

namespace tolva::testing {

// A record as text, one line per part, line breaks inside texts written \n.
inline QString dump(const AppDetails& details)
{
    // The text is taken by value, so replace edits a copy; each newline becomes a backslash and n,
    // which keeps every part on one line.
    auto flat = [](QString text) { return text.replace(u'\n', QStringLiteral("\\n")); };
    // Parts come in a fixed order: texts, screenshots, download URL, sections with indented facts,
    // then listings with indented items. Absent optionals add no line.
    QStringList lines;
    if (details.about)
        lines << QStringLiteral("about: ") + flat(*details.about);
    if (details.whatsNew)
        lines << QStringLiteral("whatsNew: ") + flat(*details.whatsNew);
    if (details.caveats)
        lines << QStringLiteral("caveats: ") + flat(*details.caveats);
    for (const QUrl& url : details.screenshots)
        lines << QStringLiteral("screenshot: ") + url.toString();
    if (details.downloadURL)
        lines << QStringLiteral("downloadURL: ") + details.downloadURL->toString();
    for (const auto& section : details.sections) {
        lines << QStringLiteral("section ") + section.title;
        for (const auto& fact : section.facts)
            lines << QStringLiteral("  ") + fact.label + QStringLiteral(": ") + flat(fact.value);
    }
    for (const auto& listing : details.listings) {
        lines << QStringLiteral("listing ") + listing.title + (listing.isCode ? QStringLiteral(" (code)") : QString());
        for (const QString& item : listing.items)
            lines << QStringLiteral("  ") + item;
    }
    // The final newline matches fixture files that end in one; an empty record dumps as a lone
    // "\n".
    return lines.join(u'\n') + u'\n';
}

// The value of the first fact with this label, in any section.
inline std::optional<QString> factValue(const AppDetails& details, const QString& label)
{
    // Sections and facts are searched in order and the first match wins; nullopt means no fact has
    // the label, which tests compare against an expected absence.
    for (const auto& section : details.sections) {
        for (const auto& fact : section.facts) {
            if (fact.label == label)
                return fact.value;
        }
    }
    return std::nullopt;
}

} // namespace tolva::testing
