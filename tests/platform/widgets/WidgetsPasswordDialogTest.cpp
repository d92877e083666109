/*
 * Tests a password dialog in two ways: the window is built directly to check its labels, masked
 * field and buttons, and it is driven through ask, which shows it and returns only once it is
 * answered. Each whenShown call is queued before its ask, so that its action runs while ask is
 * waiting, finds the visible window and types or cancels.
 */
#include "platform/widgets/WidgetsPasswordDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tolva::platform;

namespace {

const PasswordPrompt prompt{QStringLiteral("Approve installs with your password"),
                            QStringLiteral("Enter your Mac password to install wget."), QStringLiteral("Install"),
                            QStringLiteral("Cancel")};

// Acts on the dialog once it is showing.
template <typename Action>
void whenShown(Action action)
{
    // A zero delay defers the action to the event loop run during ask; run now, it would find no
    // dialog showing.
    QTimer::singleShot(0, [action] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<PasswordDialogWindow*>(widget); window && window->isVisible()) {
                action(*window);
                return;
            }
        }
        // Reached only when no visible PasswordDialogWindow is found; this records a failure
        // without stopping the test.
        ADD_FAILURE() << "no dialog showing";
    });
}

} // namespace

TEST(WidgetsPasswordDialog, ShowsThePromptWithAMaskedField)
{
    PasswordDialogWindow window(prompt);
    EXPECT_EQ(window.messageLabel()->text(), prompt.message);
    EXPECT_TRUE(window.messageLabel()->font().bold());
    EXPECT_EQ(window.informativeLabel()->text(), prompt.informativeText);
    EXPECT_EQ(window.field()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(window.field()->size(), QSize(260, 24));
    EXPECT_EQ(window.acceptButton()->text(), QStringLiteral("Install"));
    EXPECT_TRUE(window.acceptButton()->isDefault());
    EXPECT_EQ(window.cancelButton()->text(), QStringLiteral("Cancel"));
}

TEST(WidgetsPasswordDialog, ReturnsWhatWasTypedOrNothingOnCancel)
{
    WidgetsPasswordDialog dialog;
    whenShown([](PasswordDialogWindow& window) {
        QTest::keyClicks(window.field(), QStringLiteral("s3cret "));
        window.field()->insert(QStringLiteral("\u00e4")); // QTest types ASCII only
        QTest::keyClick(window.field(), Qt::Key_Return); // the default button
    });
    // The trailing space and the non-ASCII letter come back as typed, so the text is returned
    // untrimmed.
    EXPECT_EQ(dialog.ask(prompt), QStringLiteral("s3cret \u00e4"));

    whenShown([](PasswordDialogWindow& window) {
        QTest::keyClicks(window.field(), QStringLiteral("typed"));
        window.cancelButton()->click();
    });
    EXPECT_FALSE(dialog.ask(prompt));
}
