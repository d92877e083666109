#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/ProgressIndicator.h"
#include "ui/common/Style.h"
#include "ui/items/CleanupSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A data text as a label shows it: inside an isolate of its own.
QString isolated(const QString& text)
{
    // Wraps the text in the U+2068 and U+2069 isolate marks, so expected strings match labels that
    // show data.
    return QChar(0x2068) + text + QChar(0x2069);
}

// These are sample dry-run outputs; the empty ones stand for nothing to free and nothing to
// remove.
const QByteArray freesSpace = "==> This operation would free approximately 1.2GB of disk space.\n";
const QByteArray freesNothing = "";
const QByteArray twoUnneeded = "==> Would autoremove 2 unneeded formulae:\nlibidn2\ngettext\n";
const QByteArray noneUnneeded = "";

TEST(CleanupSheet, ResultTexts)
{
    // The count picks singular or plural, and when both space and dependencies are present they
    // join into one sentence.
    const struct {
        std::optional<QString> space;
        QStringList unneeded;
        const char* text;
    } rows[] = {
        {QStringLiteral("1.2GB"), {}, "Freed about 1.2GB."},
        {std::nullopt, {QStringLiteral("a")}, "Removed 1 unneeded dependency."},
        {std::nullopt, {QStringLiteral("a"), QStringLiteral("b")}, "Removed 2 unneeded dependencies."},
        {QStringLiteral("350MB"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
         "Freed about 350MB and removed 3 unneeded dependencies."},
    };
    for (const auto& row : rows) {
        CleanupPreview preview;
        preview.space = row.space;
        preview.unneeded = row.unneeded;
        EXPECT_TRUE(CleanupSheet::hasSomethingToClean(preview));
        EXPECT_EQ(CleanupSheet::summary(preview), QString::fromUtf8(row.text));
    }
    // A default preview has neither space nor dependencies, so there is nothing to clean.
    EXPECT_FALSE(CleanupSheet::hasSomethingToClean(CleanupPreview()));
}

// A sheet over a model whose stand-in brew answers the two dry runs.
struct CleanupFixture {
    CleanupFixture(QByteArray cleanupOutput, QByteArray autoremoveOutput)
        : cleanupOutput(std::move(cleanupOutput))
        , autoremoveOutput(std::move(autoremoveOutput))
    {
    }

    // The dry runs' answers; a test's own rules, added first, win.
    const QByteArray cleanupOutput;
    const QByteArray autoremoveOutput;

    WindowTestHome home;
    TestModel& model = home.m();
    std::unique_ptr<CleanupSheet> sheet;

    StandInTools::Tool& brew() { return home.tools.add(QStringLiteral("brew")); }

    // These defaults are registered after any rule a test added beforehand, so tests must call
    // brew().on before open().
    void writeTools()
    {
        brew().on(QStringLiteral("cleanup --prune=all --dry-run"), {cleanupOutput});
        brew().on(QStringLiteral("autoremove --dry-run"), {autoremoveOutput});
        home.tools.write();
    }

    void open()
    {
        writeTools();
        // Homebrew is switched on before the sheet exists; WithoutHomebrewNothingRuns reverses
        // this order on purpose.
        home.useHomebrew(true);
        sheet = std::make_unique<CleanupSheet>(model);
        sheet->show();
    }

    // Waits for the phase, then for its widgets to show.
    bool waitFor(CleanupSheet::Phase::Kind kind, int milliseconds = 10000)
    {
        // Polls until the phase matches or the time runs out; settle() runs even on timeout so the
        // caller can still inspect the widgets.
        const bool reached = QTest::qWaitFor([&] { return sheet->phase().kind() == kind; }, milliseconds);
        settle();
        return reached;
    }

    QStringList buttons() const
    {
        QStringList texts;
        for (const QPushButton* button : sheet->buttons())
            texts.append((button->isEnabled() ? QString() : QStringLiteral("!")) + button->text());
        return texts;
    }

    QPushButton* button(const QString& text) const
    {
        for (QPushButton* button : sheet->buttons()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

    QString message() const
    {
        const auto* label = sheet->findChild<QLabel*>(QStringLiteral("cleanupMessage"));
        // Returns an empty string when the phase shows no message label.
        return label ? label->text() : QString();
    }

    // The brew calls after the two dry runs, in order.
    QStringList cleanUpCalls() const
    {
        QStringList calls = home.tools.commandLines(QStringLiteral("brew"));
        // removeAll drops every repeat of the dry-run lines, not just the first.
        calls.removeAll(QStringLiteral("cleanup --prune=all --dry-run"));
        calls.removeAll(QStringLiteral("autoremove --dry-run"));
        return calls;
    }
};

TEST(CleanupSheet, NothingToCleanUp)
{
    CleanupFixture f(freesNothing, noneUnneeded);
    f.open();
    // Right after open() the sheet is still checking and offers only Done.
    EXPECT_EQ(f.sheet->phase().kind(), CleanupSheet::Phase::Kind::checking);
    EXPECT_EQ(f.sheet->findChild<ProgressIndicator*>(QStringLiteral("cleanupProgress"))->text(),
              QStringLiteral("Checking what can be removed\u2026"));
    EXPECT_EQ(f.buttons(), QStringList{QStringLiteral("Done")});
    ASSERT_TRUE(f.waitFor(CleanupSheet::Phase::Kind::ready));
    EXPECT_EQ(f.message(), isolated(QStringLiteral("Nothing to clean up. Homebrew has no old versions, cached "
                                                   "downloads or unneeded dependencies.")));
    EXPECT_EQ(f.buttons(), QStringList{QStringLiteral("Done")});
    // With nothing to clean, no form is built at all.
    EXPECT_EQ(f.sheet->findChild<QWidget*>(QStringLiteral("cleanupForm")), nullptr);
    EXPECT_EQ(f.sheet->width(), CleanupSheet::sheetWidth);
    saveScreenshot(*f.sheet, QStringLiteral("cleanup-nothing"));
    f.button(QStringLiteral("Done"))->click();
    EXPECT_FALSE(f.sheet->isVisible());
    // Done after an empty check runs nothing beyond the two dry runs.
    EXPECT_TRUE(f.cleanUpCalls().isEmpty());
}

TEST(CleanupSheet, OnlyUnneededFormulaeRemovesThemThenCleans)
{
    CleanupFixture f(freesNothing, twoUnneeded);
    f.open();
    ASSERT_TRUE(f.waitFor(CleanupSheet::Phase::Kind::ready));
    EXPECT_EQ(f.sheet->findChild<QLabel*>(QStringLiteral("cleanupSpace")), nullptr);
    auto* unneeded = f.sheet->findChild<QToolButton*>(QStringLiteral("cleanupUnneeded"));
    ASSERT_TRUE(unneeded);
    EXPECT_EQ(unneeded->text(), QStringLiteral("2 unneeded dependencies"));
    auto* names = f.sheet->findChild<QLabel*>(QStringLiteral("cleanupUnneededNames"));
    EXPECT_FALSE(names->isVisibleTo(f.sheet.get())) << "folded at first";
    unneeded->click();
    EXPECT_TRUE(names->isVisibleTo(f.sheet.get()));
    EXPECT_EQ(names->text(), QStringLiteral("\u2068libidn2\u2069, \u2068gettext\u2069")) << "each name isolated";
    EXPECT_EQ(f.buttons(), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Clean Up")}));
    saveScreenshot(*f.sheet, QStringLiteral("cleanup-ready"));

    f.button(QStringLiteral("Clean Up"))->click();
    EXPECT_EQ(f.sheet->phase().kind(), CleanupSheet::Phase::Kind::cleaning);
    ASSERT_TRUE(f.waitFor(CleanupSheet::Phase::Kind::done));
    const auto* result = f.sheet->findChild<QLabel*>(QStringLiteral("cleanupMessage"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text(), isolated(QStringLiteral("Removed 2 unneeded dependencies.")));
    EXPECT_EQ(f.buttons(), QStringList{QStringLiteral("Done")});
    saveScreenshot(*f.sheet, QStringLiteral("cleanup-done"));
    // Then the installed state is read again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.cleanUpCalls().contains(QStringLiteral("info --json=v2 --installed")); }, 10000))
        << f.cleanUpCalls().join(u'|').toStdString();
    const QStringList calls = f.cleanUpCalls();
    // Autoremove runs before cleanup, and cleanup still runs here even though its dry run freed
    // nothing.
    EXPECT_EQ(calls.mid(0, 2), (QStringList{QStringLiteral("autoremove"), QStringLiteral("cleanup --prune=all")}));
    EXPECT_TRUE(calls.mid(2).contains(QStringLiteral("info --json=v2 --installed")));
}

TEST(CleanupSheet, ALongListScrollsInsideTheForm)
{
    // 120 names are enough to push the unfolded form past its height limit.
    QByteArray many = "==> Would autoremove 120 unneeded formulae:\n";
    for (int i = 0; i < 120; ++i)
        many += "library-with-a-long-name-" + QByteArray::number(i) + "\n";
    CleanupFixture f(freesSpace, many);
    f.open();
    ASSERT_TRUE(f.waitFor(CleanupSheet::Phase::Kind::ready));
    auto* form = f.sheet->findChild<QWidget*>(QStringLiteral("cleanupFormScroll"));
    ASSERT_TRUE(form);
    const int folded = form->height();
    // Folded, the form is shorter than the limit; unfolded, it is capped at the limit and scrolls,
    // while the sheet width stays fixed.
    EXPECT_LT(folded, CleanupSheet::formHeightLimit);
    f.sheet->findChild<QToolButton*>(QStringLiteral("cleanupUnneeded"))->click();
    settle();
    EXPECT_EQ(form->height(), CleanupSheet::formHeightLimit);
    EXPECT_EQ(f.sheet->width(), CleanupSheet::sheetWidth);
}

TEST(CleanupSheet, OnlySpaceSkipsAutoremove)
{
    CleanupFixture f(freesSpace, noneUnneeded);
    f.open();
    ASSERT_TRUE(f.waitFor(CleanupSheet::Phase::Kind::ready));
    EXPECT_EQ(f.sheet->findChild<QLabel*>(QStringLiteral("cleanupSpace"))->text(), isolated(QStringLiteral("1.2GB")));
    // With no unneeded formulae there is no disclosure button, and the run below skips autoremove.
    EXPECT_EQ(f.sheet->findChild<QToolButton*>(QStringLiteral("cleanupUnneeded")), nullptr);
    f.button(QStringLiteral("Clean Up"))->click();
    ASSERT_TRUE(f.waitFor(CleanupSheet::Phase::Kind::done));
    EXPECT_EQ(f.message(), isolated(QStringLiteral("Freed about 1.2GB.")));
    EXPECT_EQ(f.cleanUpCalls().value(0), QStringLiteral("cleanup --prune=all"));
    EXPECT_FALSE(f.cleanUpCalls().contains(QStringLiteral("autoremove")));
}

TEST(CleanupSheet, AFailingAutoremoveSkipsCleanupAndStillRefreshes)
{
    CleanupFixture f(freesSpace, twoUnneeded);
    // Autoremove exits with status 1 and writes to standard error, which becomes the red failure
    // message without its trailing newline.
    f.brew().on(QStringLiteral("autoremove"), {"", "Error: gettext is needed by git\n", 1});
    f.open();
    ASSERT_TRUE(f.waitFor(CleanupSheet::Phase::Kind::ready));
    f.button(QStringLiteral("Clean Up"))->click();
    ASSERT_TRUE(f.waitFor(CleanupSheet::Phase::Kind::failed));
    EXPECT_EQ(f.message(), isolated(QStringLiteral("Error: gettext is needed by git")));
    EXPECT_EQ(f.sheet->findChild<QLabel*>(QStringLiteral("cleanupMessage"))->palette().color(QPalette::WindowText),
              style::color(style::SystemColor::red));
    EXPECT_EQ(f.buttons(), QStringList{QStringLiteral("Done")});
    saveScreenshot(*f.sheet, QStringLiteral("cleanup-failed"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.cleanUpCalls().contains(QStringLiteral("info --json=v2 --installed")); }, 10000));
    // The failed autoremove stops cleanup, yet the installed state is still read again.
    EXPECT_FALSE(f.cleanUpCalls().contains(QStringLiteral("cleanup --prune=all")));
}

TEST(CleanupSheet, AFailedDryRunIsTheMessage)
{
    CleanupFixture f(freesSpace, twoUnneeded);
    // The dry run fails with status 2 and no output, so the message falls back to naming the
    // command line.
    f.brew().on(QStringLiteral("cleanup --prune=all --dry-run"), {"", "", 2});
    f.open();
    ASSERT_TRUE(f.waitFor(CleanupSheet::Phase::Kind::failed));
    // No error output: the command line names what failed.
    EXPECT_EQ(f.message(), isolated(QStringLiteral("brew cleanup --prune=all --dry-run failed")));
}

TEST(CleanupSheet, WithoutHomebrewNothingRuns)
{
    CleanupFixture f(freesSpace, twoUnneeded);
    f.writeTools();
    f.sheet = std::make_unique<CleanupSheet>(f.model);
    // Homebrew is turned off after construction but before show, and the sheet still fails without
    // calling brew.
    f.home.useHomebrew(false);
    f.sheet->show();
    ASSERT_TRUE(f.waitFor(CleanupSheet::Phase::Kind::failed));
    EXPECT_EQ(f.message(), isolated(QStringLiteral("Tolva needs Homebrew for this.")));
    EXPECT_TRUE(f.home.tools.commandLines(QStringLiteral("brew")).isEmpty());
}

TEST(CleanupSheet, CleanUpWaitsForARunToEnd)
{
    CleanupFixture f(freesSpace, noneUnneeded);
    // A run already in progress leaves Clean Up disabled once ready, and it is enabled as soon as
    // the run ends.
    f.model.setIsInstalling(true);
    f.open();
    ASSERT_TRUE(f.waitFor(CleanupSheet::Phase::Kind::ready));
    EXPECT_EQ(f.buttons(), (QStringList{QStringLiteral("Cancel"), QStringLiteral("!Clean Up")}));
    f.model.setIsInstalling(false);
    EXPECT_EQ(f.buttons(), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Clean Up")}));
    // Escape is Cancel here.
    QSignalSpy finished(f.sheet.get(), &QDialog::finished);
    // Escape rejects the sheet, and finished fires exactly once.
    QTest::keyClick(f.sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(f.sheet->isVisible());
}

TEST(CleanupSheet, NothingClosesItWhileCleaning)
{
    CleanupFixture f(freesSpace, noneUnneeded);
    f.brew().on(QStringLiteral("cleanup --prune=all"), {"", "", 0, 1.0});
    f.open();
    ASSERT_TRUE(f.waitFor(CleanupSheet::Phase::Kind::ready));
    QSignalSpy finished(f.sheet.get(), &QDialog::finished);
    f.button(QStringLiteral("Clean Up"))->click();
    // While cleaning the sheet shows no buttons, and Escape, close() and reject() all leave it
    // open without finishing.
    EXPECT_TRUE(f.sheet->buttons().isEmpty());
    saveScreenshot(*f.sheet, QStringLiteral("cleanup-cleaning"));
    QTest::keyClick(f.sheet.get(), Qt::Key_Escape);
    f.sheet->close();
    f.sheet->reject();
    EXPECT_TRUE(f.sheet->isVisible());
    EXPECT_TRUE(finished.isEmpty());
    ASSERT_TRUE(f.waitFor(CleanupSheet::Phase::Kind::done));
    // Once done, Escape closes it normally.
    QTest::keyClick(f.sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(finished.size(), 1);
}

TEST(CleanupSheet, ClosingWhileCheckingDropsTheAnswers)
{
    CleanupFixture f(freesSpace, twoUnneeded);
    f.brew().on(QStringLiteral("cleanup --prune=all --dry-run"), {freesSpace, {}, 0, 0.5});
    f.open();
    QSignalSpy changed(f.sheet.get(), &CleanupSheet::phaseChanged);
    // The sheet is rejected while checking; the test waits for both dry runs to end, then waits a
    // little longer, so any late answer would show up as a phase change.
    f.sheet->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.home.tools.endedCalls(QStringLiteral("brew")) == 2; }, 10000));
    QTest::qWait(100);
    settle();
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(f.sheet->phase().kind(), CleanupSheet::Phase::Kind::checking);

    // The same when the sheet itself is gone before the answers come.
    CleanupFixture g(freesSpace, twoUnneeded);
    g.brew().on(QStringLiteral("cleanup --prune=all --dry-run"), {freesSpace, {}, 0, 0.5});
    g.open();
    // Destroying the sheet before the dry runs answer must not fail once the answers arrive; the
    // test has no assertion after this point.
    g.sheet.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.home.tools.endedCalls(QStringLiteral("brew")) == 2; }, 10000));
    QTest::qWait(100);
    settle();
}

} // namespace
