#pragma once

#include "AppModelHarness.h"

#include "model/DotfilePath.h"

#include "AwaitOutcome.h"
#include "StandInTools.h"

#include <QDir>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

namespace tolva::testing {

// The outcome of a step run to its end; runStep never throws.
inline RunState::Outcome finished(QCoro::Task<RunState::Outcome> running)
{
    return awaitOutcome(std::move(running)).value.value_or(RunState::Outcome::skipped(QStringLiteral("threw")));
}

inline const Item firefox = cask(QStringLiteral("firefox"));
inline const Item wget = formula(QStringLiteral("wget"));
inline const Item xcode = app(497799835, QStringLiteral("Xcode"));

// A catalogue entry with a title, needing administrator rights or not.
inline CatalogEntry entryTitled(const Item& item, const QString& title, bool needsAdmin = false)
{
    CatalogEntry entry{item, title};
    entry.needsAdmin = needsAdmin;
    return entry;
}

// A model over a private home with stand-in brew, mas, sudo, VS Code's tool
// and npm; brew and mas sit in a Homebrew prefix of their own.
class ModelWithTools : public ::testing::Test {
protected:
    ModelWithTools()
    {
        TestHome::changeSettings([this](Settings& settings) {
            settings.sudo = tools.path(QStringLiteral("sudo"));
            settings.packageManagerFolders = {tools.folder()};
            settings.editorApplicationFolders = {};
            settings.vscodeCommandLocations = {tools.path(QStringLiteral("code"))};
            settings.cursorCommandLocations = {};
        });
        prefix.add(QStringLiteral("mas"));
        for (const char* name : {"sudo", "code", "npm"})
            tools.add(QString::fromLatin1(name));
        tools.write();
        model->setHomebrew(brew);
    }

    // A stand-in brew whose every call runs `body`.
    void brewRuns(const QString& body)
    {
        prefix.addScript(QStringLiteral("brew"), body);
        prefix.write();
    }

    RunState::Outcome runStep(const InstallStep::Action& action, std::optional<Homebrew> homebrew)
    {
        return finished(model->runStep(InstallStep{action, {}}, std::move(homebrew)));
    }

    // A Git repository in the home folder, "source", with one file, "zshrc",
    // and the configuration that links it to ~/.zshrc.
    DotfilesConfiguration zshrcRepository()
    {
        const QString source = home.home.path(QStringLiteral("source"));
        home.home.writeFile(QStringLiteral("source/zshrc"), "export EDITOR=vi\n");
        for (const QStringList& arguments :
             {QStringList{"init", "--quiet", "--initial-branch=main"}, QStringList{"add", "zshrc"},
              QStringList{"-c", "user.name=Test", "-c", "user.email=test@example.com", "commit", "--quiet", "-m",
                          "first"}}) {
            QProcess git;
            git.setWorkingDirectory(source);
            git.start(QStringLiteral("/usr/bin/git"), arguments);
            if (!git.waitForFinished(-1) || git.exitCode() != 0)
                ADD_FAILURE() << "git failed: " << git.readAllStandardError().toStdString();
        }
        return DotfilesConfiguration{QUrl::fromLocalFile(source).toString(), {},
                                     {{QUuid::createUuid(), DotfilePath::validated("zshrc"),
                                       DotfilePath::validated(".zshrc"), Dotfile::Mode::link}}};
    }

    ModelHome home;
    std::unique_ptr<TestModel> model = home.build();
    StandInTools prefix{home.home.path(QStringLiteral("homebrew/bin"))};
    StandInTools tools{home.home.path(QStringLiteral("tools"))};
    Homebrew brew{prefix.path(QStringLiteral("brew"))};
};

} // namespace tolva::testing
