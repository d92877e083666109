#pragma once

#include "app/AppModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace tolva {

// One thing the model can ask the main window to present: a sheet or an
// alert, shown while a property of the model is set.
struct Presentation {
    // Sheets let what comes later open over them (an alert during a run shows
    // over the run sheet); an alert waits until the one before it has closed.
    enum class Layer { sheet, alert };

    QString name; // the object name of its dialog
    Layer layer = Layer::alert;
    // The model's signals after which the request may have changed.
    QList<void (AppModel::*)()> changes;
    // Whether the model asks for it now.
    std::function<bool(const AppModel&)> isRequested;
    // A dialog for the current request, not yet shown. Its buttons act on the
    // request as it was when the dialog was built.
    std::function<QDialog*(AppModel&, QWidget* parent)> build;
    // Whether an open dialog still shows what the model asks for; one that
    // doesn't is replaced. None: it always does (it follows the model itself).
    std::function<bool(const AppModel&, const QDialog&)> stillShows;
    // The user closed the dialog, by any button or key: clears the request.
    // None: only the model ends it (the run sheet).
    std::function<void(AppModel&)> dismissed;
};

// Presents what the model asks for, as window-modal dialogs opened with
// open() (never exec(): a nested event loop would resume coroutines and model
// changes inside it). Each opens over the window's topmost open dialog,
// whoever opened that one; requests pending together open one after another
// in the order the presentations were added. A dialog closes when its
// request goes away, and closing it clears its request. A dialog that closes
// hands the dialogs open over it to the one below it.
class WindowPresenter : public QObject {
    Q_OBJECT
public:
    // Dialogs open over `window` and the dialogs already open on it.
    WindowPresenter(AppModel& model, QWidget* window);
    ~WindowPresenter() override;

    // Adds a kind of presentation after the ones added before.
    void add(Presentation presentation);

    // The topmost open dialog over the window, whoever opened it.
    QDialog* topmostDialog() const;

    // The open dialogs this presenter opened, bottom to top.
    QList<QDialog*> openDialogs() const;
    QDialog* top() const;
    // The open dialog of the presentation with that name; null when closed.
    QDialog* dialog(const QString& name) const;

    // Looks at the model's requests now rather than on the next turn.
    void update();

private:
    struct Open {
        int presentation; // index into m_presentations
        QPointer<QDialog> dialog;
    };

    void scheduleUpdate();
    void open(int presentation);
    // Closes the dialog at `index` of the stack; those above it move down
    // onto the one below. `byUser`: its request is cleared.
    void close(qsizetype index, bool byUser);
    void finished(QDialog* dialog);
    // Another's dialog under one of ours closed: ours move onto the one below.
    void foreignParentFinished();
    // Moves the dialogs open over `closing` onto the dialog below it.
    void moveDialogsAbove(QWidget* closing);
    qsizetype indexOf(const QDialog* dialog) const;

    QPointer<AppModel> m_model;
    QPointer<QWidget> m_window;
    QList<Presentation> m_presentations;
    QList<Open> m_stack;
    bool m_updateScheduled = false;
    bool m_closing = false; // closing a dialog ourselves: its finished is ours
};

} // namespace tolva
