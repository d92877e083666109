#pragma once

#include "AppModelHarness.h"
#include "StandInTools.h"
#include "TestHttpServer.h"

#include "catalog/IconStore.h"

#include <QImage>
#include <QNetworkAccessManager>

#include <memory>

class QAbstractButton;
class QAction;
class QMenu;
class QMessageBox;
class QWidget;

namespace tolva::testing {

// What the window tests build on: a real application model over a private
// home, stand-in brew and mas, every web service on the local test server,
// and icons loaded from there into the tests' own store.
class WindowTestHome {
public:
    WindowTestHome();
    ~WindowTestHome();
    WindowTestHome(const WindowTestHome&) = delete;
    WindowTestHome& operator=(const WindowTestHome&) = delete;

    TestHttpServer server; // first: the home's settings point at it
    ModelHome modelHome;
    StandInTools tools;
    std::unique_ptr<TestModel> model;

    // The icon store of the window tests: one for the process, as in the
    // program, since loads a test leaves behind run on after it; its disk
    // cache is a folder of its own. Tests use items no other test uses.
    static IconStore& icons();

    TestModel& m() { return *model; }
    // The stand-in brew as the model's Homebrew, or none.
    void useHomebrew(bool found);
    // Homebrew and the App Store list these items as installed (formulae
    // as requested ones), and nothing else.
    void installOnly(const QList<Item>& items);
    // Serves a square PNG of one colour at `path` on the test server.
    QUrl serveImage(const QString& path, QColor colour, int size = 64);

    // A catalogue entry with a title and, when given, a summary.
    static CatalogEntry entry(const Item& item, const QString& title,
                              const std::optional<QString>& summary = std::nullopt);
};

// Reads what a menu offers: each entry as its text (submenus by title,
// separators as "-" followed by a section's title), with a leading "!" when
// it is disabled.
QStringList menuEntries(const QMenu& menu);
// The entry of a menu (or its submenus) with the text; null when none.
QAction* findAction(const QMenu& menu, const QString& text);

// The button of a message box with the text; null when none.
QAbstractButton* messageBoxButton(QMessageBox& box, const QString& text);

// Pumps the event loop until nothing is queued, for grabs and timers of 0.
void settle();

} // namespace tolva::testing
