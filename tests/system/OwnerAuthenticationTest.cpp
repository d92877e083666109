/*
 * Tests the password path of owner authentication, taken when no biometrics are offered. A dialog
 * asks for the account password, and each answer is checked against the given account name. A
 * wrong answer brings the dialog back with a retry text, until the answer is right or the dialog
 * is cancelled; a nullopt answer cancels it.
 */
#include "platform/OwnerAuthentication.h"

#include <gtest/gtest.h>

using namespace tolva::platform;

TEST(PasswordOwnerAuthentication, AsksForTheAccountPasswordUntilRightOrCancelled)
{
    FakePasswordDialog dialog({QStringLiteral("nope"), QStringLiteral("right")});
    FakeLoginPasswordCheck check(QStringLiteral("right"));
    PasswordOwnerAuthentication owner(dialog, check, QStringLiteral("alice"));
    EXPECT_FALSE(owner.biometricsAvailable());
    EXPECT_TRUE(owner.evaluate(QStringLiteral("install wget")));
    ASSERT_EQ(dialog.shown.size(), 2);
    EXPECT_EQ(dialog.shown[0].message, QStringLiteral("Tolva is trying to install wget."));
    EXPECT_EQ(dialog.shown[1].informativeText, QStringLiteral("That isn't the password for alice. Try again."));
    EXPECT_EQ(check.names, (QStringList{"alice", "alice"}));

    FakePasswordDialog cancelling({QStringLiteral("nope"), std::nullopt});
    PasswordOwnerAuthentication refused(cancelling, check, QStringLiteral("alice"));
    EXPECT_FALSE(refused.evaluate(QStringLiteral("install wget")));
}
