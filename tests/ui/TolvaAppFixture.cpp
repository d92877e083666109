/*
 * Builds the windowed app for tests and tears it down. The constructor marks the first-run
 * assistant done and points the command-line wrapper into the private home. make fills
 * TolvaApp::Parts with the fixture's fakes, and launch makes the app, launches it, then waits for
 * the model's start and its brew calls to end. The destructor drops the app before settling and
 * restoring the quit rule.
 */
#include "TolvaAppFixture.h"

#include "app/CLI.h"
#include "model/Settings.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace tolva::testing {

// The quit rule is saved here, before any app can change it, so the destructor can put it back.
TolvaAppFixture::TolvaAppFixture()
    : model(home.m())
    , defaults(model.defaults())
    , m_savedQuitRule(QApplication::quitOnLastWindowClosed())
{
    // Tests that want the first-run assistant remove this key before launching.
    defaults.setBoolean(UserDefaults::onboardingCompleteKey, true);
    // Never the machine's own wrapper.
    TestHome::changeSettings([this](Settings& settings) {
        settings.commandLineTool = home.modelHome.home.path(QStringLiteral("usr/local/bin/tolva"));
    });
}

TolvaAppFixture::~TolvaAppFixture()
{
    // The app goes first, and its pending deletions are processed while the fakes it refers to are
    // still alive as members.
    app.reset();
    settle();
    QApplication::setQuitOnLastWindowClosed(m_savedQuitRule);
}

TolvaApp& TolvaAppFixture::make()
{
    TolvaApp::Parts parts;
    parts.makeModel = [this]() -> AppModel& { return model; };
    parts.systemTrayAvailable = [this] { return trayAvailable; };
    // Every main window gets the same shared panel.
    parts.makeFilePanel = [this](QWidget*) { return std::static_pointer_cast<FilePanel>(panel); };
    parts.makeUpdaterController = [this] {
        auto controller = std::make_unique<platform::FakeSelfUpdateController>();
        // updater is a plain pointer to the controller that the app owns.
        updater = controller.get();
        return controller;
    };
    parts.autoUpdateAgent = [this]() -> platform::AutoUpdateAgent& { return agent; };
    parts.adminApproval = [this]() -> AdminApproval& { return approval; };
    parts.installCommandLineTool = [this] {
        return CLI::installCommandLineTool(*administratorShell, QCoreApplication::applicationFilePath(),
                                           Settings::current().commandLineTool);
    };
    app = std::make_unique<TolvaApp>(std::move(parts));
    return *app;
}

TolvaApp& TolvaAppFixture::launch()
{
    make().launch();
    // Until the model's start has run its course, and the reads it started
    // have ended.
    if (!QTest::qWaitFor([this] { return model.periodicCheck().has_value(); }, 5000))
        ADD_FAILURE() << "the model's start did not run its course";
    if (!QTest::qWaitFor(
            [this] {
                // Every brew call recorded so far must have ended: the ended count must equal the
                // number of calls.
                return home.tools.endedCalls(QStringLiteral("brew")) == home.tools.calls(QStringLiteral("brew")).size();
            },
            5000))
        ADD_FAILURE() << "the reads of this Mac did not end";
    settle();
    return *app;
}

MainWindow& TolvaAppFixture::window() const
{
    // Throws rather than returning null, so a test that expects an open window stops at once.
    MainWindow* window = app ? app->mainWindow() : nullptr;
    if (!window)
        throw std::logic_error("The main window isn't open.");
    return *window;
}

} // namespace tolva::testing
