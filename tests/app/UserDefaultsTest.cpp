/*
 * Tests the settings store kept in `.config/tolva/tolva.conf` under a private home. The first test
 * writes the file by hand and checks how each raw value reads back as a Boolean and as text. The
 * second changes values through the store and checks three things: the `changed` signal carries
 * each key that really changed, another store over the same file reads the new values, and the
 * file keeps only what is still set.
 */
#include "app/UserDefaults.h"

#include "TestHome.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// The file keeps no types, so a Boolean is read back from its text; only
// the two exact words count, and anything else is told apart from false.
TEST(UserDefaults, ReadsBooleansOnlyFromTheirTwoWords)
{
    TestHome home;
    // The path handed back is compared with the store's own file just below, so every row reads
    // exactly this content.
    const QString file = home.writeFile(".config/tolva/tolva.conf", "[General]\n"
                                                                     "yes=true\n"
                                                                     "no=false\n"
                                                                     "capital=TRUE\n"
                                                                     "one=1\n"
                                                                     "empty=\n"
                                                                     "list=true, false\n"
                                                                     "path=/opt/homebrew/bin/brew\n");
    const UserDefaults defaults;
    ASSERT_EQ(defaults.file(), file);

    // `boolean` is the expected Boolean reading and `text` the expected string reading; nullopt
    // means that reading finds no value.
    const struct {
        const char* key;
        std::optional<bool> boolean;
        std::optional<QString> text;
    } rows[] = {
        {"yes", true, QStringLiteral("true")},
        {"no", false, QStringLiteral("false")},
        {"capital", std::nullopt, QStringLiteral("TRUE")},
        {"one", std::nullopt, QStringLiteral("1")},
        {"empty", std::nullopt, QString()},
        {"list", std::nullopt, std::nullopt},
        {"path", std::nullopt, QStringLiteral("/opt/homebrew/bin/brew")},
        {"absent", std::nullopt, std::nullopt},
    };
    // The text column separates three cases. "empty" reads as an empty string, "list" with its
    // comma gives no single string, and "absent" gives nothing at all.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        const QString key = QString::fromLatin1(row.key);
        EXPECT_EQ(defaults.boolean(key), row.boolean);
        EXPECT_EQ(defaults.string(key), row.text);
        // A value that is not a Boolean gives the caller's default.
        EXPECT_EQ(defaults.boolean(key, true), row.boolean.value_or(true));
        EXPECT_EQ(defaults.boolean(key, false), row.boolean.value_or(false));
    }
}

TEST(UserDefaults, WritesAtOnceAndTellsWhatChanged)
{
    TestHome home;
    UserDefaults defaults;
    QSignalSpy changed(&defaults, &UserDefaults::changed);

    defaults.setBoolean(UserDefaults::onboardingCompleteKey, true);
    defaults.setBoolean(UserDefaults::showsMenuBarItemKey, false);
    defaults.setString(UserDefaults::homebrewPathKey, QStringLiteral("/custom/brew"));
    defaults.remove(UserDefaults::homebrewPathKey);
    defaults.remove(QStringLiteral("never set")); // nothing to tell
    // Five calls give four signals because removing a key that was never set tells nothing. Index
    // 2, from setString, is not checked by key.
    ASSERT_EQ(changed.count(), 4);
    EXPECT_EQ(changed.at(0).at(0).toString(), UserDefaults::onboardingCompleteKey);
    EXPECT_EQ(changed.at(1).at(0).toString(), UserDefaults::showsMenuBarItemKey);
    EXPECT_EQ(changed.at(3).at(0).toString(), UserDefaults::homebrewPathKey);

    // Another store over the same file, as another process has, reads it.
    const UserDefaults other;
    EXPECT_EQ(other.boolean(UserDefaults::onboardingCompleteKey), true);
    EXPECT_EQ(other.boolean(UserDefaults::showsMenuBarItemKey), false);
    // The later removal undoes the set, so the file ends with just the two Booleans.
    EXPECT_FALSE(other.contains(UserDefaults::homebrewPathKey));
    EXPECT_EQ(readFile(home.path(".config/tolva/tolva.conf")),
              "[General]\nonboardingComplete=true\nshowsMenuBarItem=false\n");
}

} // namespace
