#include "ui/common/DialogFinished.h"

#include <QCoroTask>
#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tolva;

namespace {

// A dialog that notes when its destruction has begun.
class WatchedDialog : public QDialog {
public:
    WatchedDialog(QWidget* parent, bool* destroying)
        : QDialog(parent)
        , m_destroying(destroying)
    {
    }
    ~WatchedDialog() override { *m_destroying = true; }

private:
    bool* m_destroying;
};

struct Resumed {
    bool resumed = false;
    int code = -1;
    bool wentAway = false;
    bool whileDestroying = false;
};

QCoro::Task<void> await(QDialog* dialog, const bool* destroying, Resumed* seen)
{
    DialogFinished finished(dialog);
    seen->code = co_await finished;
    seen->resumed = true;
    seen->wentAway = finished.wentAway();
    seen->whileDestroying = *destroying;
}

struct Ending {
    const char* name;
    std::function<void(QDialog&, std::unique_ptr<QWidget>&)> end;
    int code;
    bool wentAway;
};

// How the wait ends, for each way a dialog can end; one that goes with its
// window resumes the wait from inside its destructor, and says so.
TEST(DialogFinished, ResumesOnceWithHowTheDialogEnded)
{
    const Ending endings[] = {
        {"accepted", [](QDialog& dialog, auto&) { dialog.accept(); }, QDialog::Accepted, false},
        {"rejected", [](QDialog& dialog, auto&) { dialog.reject(); }, QDialog::Rejected, false},
        {"own code", [](QDialog& dialog, auto&) { dialog.done(7); }, 7, false},
        {"window gone", [](QDialog&, auto& window) { window.reset(); }, QDialog::Rejected, true},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        auto window = std::make_unique<QWidget>();
        bool destroying = false;
        auto* dialog = new WatchedDialog(window.get(), &destroying);
        dialog->open();
        Resumed seen;
        QCoro::Task<void> waiting = await(dialog, &destroying, &seen);
        EXPECT_FALSE(seen.resumed);
        ending.end(*dialog, window);
        ASSERT_TRUE(seen.resumed);
        EXPECT_EQ(seen.code, ending.code);
        EXPECT_EQ(seen.wentAway, ending.wentAway);
        EXPECT_EQ(seen.whileDestroying, ending.wentAway);
        // A dialog that ended and then goes resumes nothing a second time.
        seen.resumed = false;
        window.reset();
        EXPECT_FALSE(seen.resumed);
    }
}

} // namespace
