/*
 * Tests the gate that stands in front of a content widget and shows loading, failure or the
 * content according to the model's catalogue state. The Gate fixture builds a model-backed home,
 * gives the gate a label as its content, and sizes and shows it so visibility checks are
 * meaningful. The tests drive the catalogue state, the connection, the refresh flag and the retry
 * button. The last test serves catalogue files from the home's server so that a retry can succeed.
 */
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/ProgressStateView.h"
#include "ui/window/CatalogGate.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Connection = AppModel::Connection;

struct Gate {
    // home is declared before gate, so home.m() is ready when the gate is constructed.
    Gate()
        : gate(home.m(), new QLabel(QStringLiteral("The catalogue")))
    {
        gate.resize(640, 420);
        // The gate is shown so that content()->isVisible() reports what the gate actually
        // displays.
        gate.show();
    }

    WindowTestHome home;
    TestModel& model = home.m();
    CatalogGate gate;
};

TEST(CatalogGate, ShowsItsContentOnlyOnceTheCatalogueIsReady)
{
    Gate test;
    test.model.setCatalogState(AppModel::CatalogState::loading());
    EXPECT_EQ(test.gate.state(), CatalogGate::State::loading);
    auto* loading = test.gate.findChild<ProgressStateView*>(QStringLiteral("catalogLoading"));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->label(), QStringLiteral("Loading the Homebrew catalog\u2026"));
    // While the catalogue is loading, the content stays hidden.
    EXPECT_FALSE(test.gate.content()->isVisible());

    test.model.setCatalogState(AppModel::CatalogState::ready(Catalog()));
    EXPECT_EQ(test.gate.state(), CatalogGate::State::content);
    EXPECT_TRUE(test.gate.content()->isVisible());
}

TEST(CatalogGate, AFailureSaysYoureOfflineOnlyWhileTheMacIsOffline)
{
    // The offline wording replaces the stored error only while the connection is offline; online
    // and backOnline both show the original failure text.
    const QString offlineText = QStringLiteral(
        "Tolva downloads the list of apps and tools once, then works from it. It loads as soon as you're back online.");
    const struct {
        Connection connection;
        QString title;
        QString description;
        const char* grab;
    } rows[] = {
        {Connection::offline, QStringLiteral("You're offline"), offlineText, "catalog-gate-offline"},
        {Connection::online, QStringLiteral("Couldn't load the Homebrew catalog"),
         QStringLiteral("The Internet connection appears to be offline."), "catalog-gate-failed"},
        {Connection::backOnline, QStringLiteral("Couldn't load the Homebrew catalog"),
         QStringLiteral("The Internet connection appears to be offline."), nullptr},
    };
    Gate test;
    test.model.setCatalogState(AppModel::CatalogState::failed(QStringLiteral("The Internet connection appears to be offline.")));
    // One gate is reused across the rows, so a change of connection alone updates the texts while
    // the state stays failed.
    for (const auto& row : rows) {
        test.model.setConnection(row.connection);
        EXPECT_EQ(test.gate.state(), CatalogGate::State::failed);
        EXPECT_EQ(test.gate.failureView()->title(), row.title);
        // The description is wrapped in isolate marks U+2068 and U+2069, because it is data coming
        // from the failure.
        EXPECT_EQ(test.gate.failureView()->description(), QChar(0x2068) + row.description + QChar(0x2069));
        EXPECT_EQ(test.gate.retryButton()->text(), QStringLiteral("Try Again"));
        if (row.grab)
            saveScreenshot(test.gate, QString::fromUtf8(row.grab));
    }
}

TEST(CatalogGate, TryAgainDownloadsTheCatalogueAndWaitsForIt)
{
    Gate test;
    test.model.setCatalogState(AppModel::CatalogState::failed(QStringLiteral("First failure")));
    // A refresh under way: the button can't be pressed.
    test.model.setIsRefreshingCatalog(true);
    EXPECT_FALSE(test.gate.retryButton()->isEnabled());
    test.model.setIsRefreshingCatalog(false);
    ASSERT_TRUE(test.gate.retryButton()->isEnabled());

    // Nothing served: it fails again, with the new message.
    test.gate.retryButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return test.gate.failureView()->description() != QStringLiteral("First failure"); },
                                5000));
    EXPECT_EQ(test.gate.state(), CatalogGate::State::failed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !test.model.isRefreshingCatalog(); }, 5000));

    // This serves the formula and cask JSON fixtures at the paths the download requests.
    for (const auto& [path, fixture] : {std::pair{"/api/formula.json", "catalog/formula.json"},
                                        std::pair{"/api/cask.json", "catalog/cask.json"}})
        test.home.server.getFile(QString::fromUtf8(path), QString::fromUtf8(fixture));
    test.gate.retryButton()->click();
    settle();
    // After the second click, the failure view stays in place and retry stays disabled until the
    // download ends and the gate switches to its content.
    EXPECT_FALSE(test.gate.retryButton()->isEnabled()) << "disabled while the download runs";
    EXPECT_EQ(test.gate.state(), CatalogGate::State::failed) << "the failure stays until the download ends";
    ASSERT_TRUE(QTest::qWaitFor([&] { return test.gate.state() == CatalogGate::State::content; }, 5000));
}

} // namespace
