/*
 * Builds the tray menu and keeps it current. fill() clears the menu and rebuilds every entry from
 * one reading of the model. makeMenuBarView restarts a single-shot, zero-interval timer on each
 * model change signal, so several changes refill the menu once. Actions hold the model through a
 * QPointer and check it before use. statusLine and updateLine produce the texts, and updateLine
 * cuts long titles at a character boundary.
 */
#include "ui/run/MenuBarView.h"

#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace tolva {

namespace {

// Uses the same translation context as statusLine's plural string.
QString tr(const char* text)
{
    return QCoreApplication::translate("tolva::MenuBarView", text);
}

// Disabled entries act as plain text lines that can't be chosen.
QAction* addLine(QMenu& menu, const QString& text)
{
    QAction* line = menu.addAction(text);
    line->setEnabled(false);
    return line;
}

void fill(QMenu& menu, AppModel& model, const std::function<void()>& openMainWindow)
{
    menu.clear();
    // One reading for the count, the rows and Update All.
    const QList<Item> pending = model.pendingUpdates();
    addLine(menu, menuBarView::statusLine(model, pending.size()))->setObjectName(QStringLiteral("menuBarStatus"));
    // Names at most the first listedUpdates items: 11 pending list 8 titles, then "and 3 more".
    for (const Item& item : pending.mid(0, menuBarView::listedUpdates))
        addLine(menu, menuBarView::updateLine(model.displayEntry(item).title));
    if (pending.size() > menuBarView::listedUpdates)
        addLine(menu, tr("and %1 more").arg(pending.size() - menuBarView::listedUpdates));
    menu.addSeparator();

    QPointer<AppModel> target(&model);
    QAction* updateAll = menu.addAction(tr("Update All"));
    updateAll->setObjectName(QStringLiteral("menuBarUpdateAll"));
    // Disabled when nothing is pending or while a run is going.
    updateAll->setEnabled(!pending.isEmpty() && !model.isInstalling());
    // Captures the pending list as read when the menu was filled. A refill clears these actions
    // and makes new ones with a fresh list.
    QObject::connect(updateAll, &QAction::triggered, &menu, [target, pending, openMainWindow] {
        // The run shows in the main window's sheet: it comes first.
        openMainWindow();
        if (target)
            startRun(*target, AppModel::RunKind::update(pending));
    });

    QAction* check = menu.addAction(tr("Check for Updates"));
    check->setObjectName(QStringLiteral("menuBarCheckForUpdates"));
    check->setEnabled(!model.isCheckingUpdates());
    QObject::connect(check, &QAction::triggered, &menu, [target] {
        if (!target)
            return;
        // Checks the QPointer again after each await, since the model can be gone by the time a
        // step resumes. refreshInstalled finishes before checkForUpdates starts.
        startTask(*target, [target]() -> QCoro::Task<void> {
            if (!target)
                co_return;
            co_await target->refreshInstalled();
            if (!target)
                co_return;
            co_await target->checkForUpdates();
        });
    });
    menu.addSeparator();

    QAction* open = menu.addAction(tr("Open Tolva"));
    open->setObjectName(QStringLiteral("menuBarOpen"));
    QObject::connect(open, &QAction::triggered, &menu, [openMainWindow] { openMainWindow(); });
    QAction* quit = menu.addAction(tr("Quit Tolva"));
    quit->setObjectName(QStringLiteral("menuBarQuit"));
    quit->setShortcut(QKeySequence::Quit);
    QObject::connect(quit, &QAction::triggered, &menu, [] { QApplication::quit(); });
}

} // namespace

QString menuBarView::statusLine(const AppModel& model, qsizetype pending)
{
    // Installing takes precedence over checking, and checking takes precedence over the pending
    // count.
    if (model.isInstalling())
        return tr("Installing\u2026");
    if (model.isCheckingUpdates())
        return tr("Checking for updates\u2026");
    if (pending > 0)
        return QCoreApplication::translate("tolva::MenuBarView", "%n update available", nullptr, int(pending));
    return tr("Everything is up to date");
}

QString menuBarView::updateLine(const QString& title)
{
    QString shown = plainText::withoutControls(title);
    // With a 61-character title, the finder goes to 59 and steps back if that splits a character.
    // The kept text is trimmed and "…" is added, giving at most 60 characters.
    if (shown.size() > updateTitleLength) {
        // Cut between whole characters, and before the ampersands are
        // doubled, so that no lone one is left to underline a letter.
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, shown);
        characters.setPosition(updateTitleLength - 1);
        if (!characters.isAtBoundary())
            characters.toPreviousBoundary();
        shown = shown.left(std::max<qsizetype>(0, characters.position())).trimmed() + QChar(0x2026);
    }
    return plainText::forMenu(shown);
}

QMenu* makeMenuBarView(AppModel& model, std::function<void()> openMainWindow, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menuBarView"));
    fill(*menu, model, openMainWindow);
    // Filled again on the next turn, never inside the handler of one of its
    // own entries, and once for changes that come together.
    auto* refill = new QTimer(menu);
    // Starting the timer again while it is pending restarts it, so a burst of signals gives one
    // refill.
    refill->setSingleShot(true);
    refill->setInterval(0);
    QObject::connect(refill, &QTimer::timeout, menu, [menu, target = QPointer<AppModel>(&model), openMainWindow] {
        if (target)
            fill(*menu, *target, openMainWindow);
    });
    // Each of these signals only restarts the timer and never fills the menu directly.
    for (const auto changed : {&AppModel::updatesChanged, &AppModel::heldItemsChanged, &AppModel::isInstallingChanged,
                               &AppModel::isCheckingUpdatesChanged, &AppModel::catalogStateChanged})
        QObject::connect(&model, changed, refill, qOverload<>(&QTimer::start));
    return menu;
}

} // namespace tolva
