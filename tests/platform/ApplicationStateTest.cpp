#include "platform/ApplicationState.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tolva::platform;

// The platform tests run inside a QApplication (see PlatformTestMain.cpp).
TEST(ApplicationState, TheGuiFormSeesTheApplicationObject)
{
    const std::shared_ptr<ApplicationState> state = makeSystemApplicationState();
    EXPECT_TRUE(state->hasApplication());
    EXPECT_EQ(state->isActive(), QGuiApplication::applicationState() == Qt::ApplicationActive);
    state->requestAttention(); // no windows of its own: nothing happens
}
