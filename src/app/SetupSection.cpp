/*
 * Gives each setup section its sidebar order, its raw text, a translated title and a sidebar
 * symbol name, each by switching over the six cases. The raw text also serves as the parse key:
 * fromString walks allSetupSections in order and returns the first section whose raw text matches
 * exactly, and the header's qHash hashes that same text.
 */
#include "app/SetupSection.h"

#include <QCoreApplication>

namespace tolva {

// Adding a section means extending this list and every switch below; fromString finds only
// sections listed here.
QList<SetupSection> allSetupSections()
{
    return {SetupSection::packages,       SetupSection::services, SetupSection::extensions,
            SetupSection::globalPackages, SetupSection::dotfiles, SetupSection::preferences};
}

QString toString(SetupSection section)
{
    switch (section) {
    case SetupSection::packages:
        return QStringLiteral("Apps & Tools");
    case SetupSection::services:
        return QStringLiteral("Services");
    case SetupSection::extensions:
        return QStringLiteral("Extensions");
    case SetupSection::globalPackages:
        return QStringLiteral("Packages");
    case SetupSection::dotfiles:
        return QStringLiteral("Dotfiles");
    case SetupSection::preferences:
        return QStringLiteral("Preferences");
    }
    // Only a value outside the six cases, such as one cast from an integer, gets here.
    Q_UNREACHABLE();
    return {};
}

template <>
std::optional<SetupSection> fromString<SetupSection>(const QString& text)
{
    for (SetupSection section : allSetupSections()) {
        // Compares against the untranslated raw text, so a translated title from title() does not
        // parse unless it happens to equal the English one.
        if (toString(section) == text)
            return section;
    }
    return std::nullopt;
}

QString title(SetupSection section)
{
    switch (section) {
    case SetupSection::packages:
        // Uses the same English source texts as toString, looked up under the "SetupSection"
        // context, so a missing translation shows the raw text.
        return QCoreApplication::translate("SetupSection", "Apps & Tools");
    case SetupSection::services:
        return QCoreApplication::translate("SetupSection", "Services");
    case SetupSection::extensions:
        return QCoreApplication::translate("SetupSection", "Extensions");
    case SetupSection::globalPackages:
        return QCoreApplication::translate("SetupSection", "Packages");
    case SetupSection::dotfiles:
        return QCoreApplication::translate("SetupSection", "Dotfiles");
    case SetupSection::preferences:
        return QCoreApplication::translate("SetupSection", "Preferences");
    }
    Q_UNREACHABLE();
    return {};
}

QString symbolName(SetupSection section)
{
    switch (section) {
    case SetupSection::packages:
        return QStringLiteral("square.stack");
    case SetupSection::services:
        return QStringLiteral("gearshape.2");
    case SetupSection::extensions:
        return QStringLiteral("puzzlepiece.extension");
    case SetupSection::globalPackages:
        return QStringLiteral("shippingbox");
    case SetupSection::dotfiles:
        return QStringLiteral("doc.text");
    case SetupSection::preferences:
        return QStringLiteral("slider.horizontal.3");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace tolva
