/*
 * Checks that SetupSection is parsed only from its exact display titles and listed in a fixed
 * order. It also checks that Destination values compare and hash equal only when both their case
 * and their payload match. Each table row pairs a text with the expected optional result, and the
 * distinct list is checked both pairwise and through a QSet.
 */
#include "app/Destination.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

TEST(SetupSection, IsMadeOnlyFromItsExactTitles)
{
    // A nullopt means the text must be rejected: lower case, the enumerator name, a leading space
    // and the empty string all fail to parse.
    const struct {
        const char* text;
        std::optional<SetupSection> section;
    } rows[] = {
        {"Apps & Tools", SetupSection::packages},
        {"Services", SetupSection::services},
        {"Extensions", SetupSection::extensions},
        {"Packages", SetupSection::globalPackages},
        {"Dotfiles", SetupSection::dotfiles},
        {"Preferences", SetupSection::preferences},
        {"packages", std::nullopt},
        {"apps & tools", std::nullopt},
        {"globalPackages", std::nullopt},
        {" Services", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(fromString<SetupSection>(QString::fromUtf8(row.text)), row.section) << row.text;

    QStringList titles;
    for (SetupSection section : allSetupSections())
        titles.append(title(section));
    // The order matters, not just the contents.
    EXPECT_EQ(titles, (QStringList{"Apps & Tools", "Services", "Extensions", "Packages", "Dotfiles", "Preferences"}));
}

// Places differ by case and payload, so the sidebar selects the right row.
TEST(Destination, ComparesAndHashesByCaseAndPayload)
{
    // The id is reused, so those two setup entries differ only by section.
    const QUuid id = QUuid::createUuid();
    const QList<Destination> distinct{
        Destination::kit(QStringLiteral("owner/name")),
        Destination::tap(QStringLiteral("owner/name")),
        Destination::setup(id, SetupSection::packages),
        Destination::setup(id, SetupSection::services),
        Destination::setup(QUuid::createUuid(), SetupSection::packages),
        Destination::kit(QStringLiteral("Owner/Name")),
        Destination::selection(),
        Destination::history(),
        Destination::updates(),
        Destination::installed(),
        Destination::browse(),
    };
    const QSet<Destination> set(distinct.cbegin(), distinct.cend());
    // The sizes match only if no two entries collapsed into one set element.
    EXPECT_EQ(set.size(), distinct.size());
    for (qsizetype i = 0; i < distinct.size(); ++i) {
        for (qsizetype j = 0; j < distinct.size(); ++j)
            EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " " << j;
    }
    EXPECT_EQ(Destination::setup(id, SetupSection::dotfiles), Destination::setup(id, SetupSection::dotfiles));
    // Separately built equal values must also hash alike, or set lookups would miss them.
    EXPECT_EQ(qHash(Destination::setup(id, SetupSection::dotfiles)), qHash(Destination::setup(id, SetupSection::dotfiles)));
    EXPECT_TRUE(set.contains(Destination::tap(QStringLiteral("owner/name"))));
}

} // namespace
