#include "TestItems.h"
#include "WindowTestHome.h"

#include "ui/items/ItemIcon.h"

#include <QCoroTask>
#include <QFileDialog>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// What a test leaves behind goes with its home: Qt's own settings (a file
// dialog saves its state when it goes) and the icon store shared by every
// test must not write into a home, or a later test brings a removed home
// back and the temporary folder fills with them.
TEST(WindowTestHome, NothingOfAHomeOutlivesItsTest)
{
    QString root;
    {
        WindowTestHome home;
        root = QFileInfo(home.modelHome.home.temporaryFolder()).path();
        ASSERT_TRUE(QFileInfo::exists(root));
        { QFileDialog dialog; }
        QCoro::waitFor(ItemIcon::load(WindowTestHome::entry(cask(QStringLiteral("leak-first")), QStringLiteral("A")), 32));
    }
    EXPECT_FALSE(QFileInfo::exists(root));
    {
        WindowTestHome next;
        { QFileDialog dialog; }
        QCoro::waitFor(ItemIcon::load(WindowTestHome::entry(cask(QStringLiteral("leak-next")), QStringLiteral("B")), 32));
    }
    EXPECT_FALSE(QFileInfo::exists(root)) << root.toStdString() << " came back";
}

} // namespace
