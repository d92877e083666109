/*
 * Checks Item::displayToken for formulae, casks and App Store apps built by the TestItems helpers.
 */
#include "model/Item.h"

#include "TestItems.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A cask under homebrew/cask shrinks to its bare name, while other taps and every formula keep the
// full reference. An App Store item shows "id" and its number.
TEST(Item, DisplayTokenNamesTheTapOrTheAppStoreId)
{
    const struct {
        Item item;
        const char* token;
    } rows[] = {
        {formula(QStringLiteral("wget")), "wget"},
        {formula(QStringLiteral("python@3.12")), "python@3.12"},
        {formula(QStringLiteral("owner/tools/cli")), "owner/tools/cli"},
        {cask(QStringLiteral("firefox")), "firefox"},
        {cask(QStringLiteral("homebrew/cask/firefox")), "firefox"},
        {cask(QStringLiteral("owner/apps/viewer")), "owner/apps/viewer"},
        {app(497799835, QStringLiteral("Xcode")), "id 497799835"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.item.displayToken(), QString::fromUtf8(row.token));
}

} // namespace
