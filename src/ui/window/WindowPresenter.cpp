#include "ui/window/WindowPresenter.h"

#include "ui/common/DialogStack.h"

#include <QDialog>
#include <QTimer>

namespace tolva {
namespace {

// The nearest open dialog under `widget`, else the window it is on.
QWidget* dialogBelow(QWidget* widget, QWidget* window)
{
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent == window || dialogStack::isOpenDialog(parent))
            return parent;
    }
    return window;
}

} // namespace

WindowPresenter::WindowPresenter(AppModel& model, QWidget* window)
    : QObject(window)
    , m_model(&model)
    , m_window(window)
{
}

WindowPresenter::~WindowPresenter()
{
    // The dialogs are the window's; they go with it without clearing anything.
    for (const Open& open : std::as_const(m_stack)) {
        if (open.dialog)
            open.dialog->disconnect(this);
    }
}

void WindowPresenter::add(Presentation presentation)
{
    for (const auto changed : std::as_const(presentation.changes))
        connect(m_model, changed, this, [this] { scheduleUpdate(); });
    m_presentations.append(std::move(presentation));
    scheduleUpdate();
}

QDialog* WindowPresenter::topmostDialog() const
{
    return dialogStack::topmostDialog(m_window);
}

QList<QDialog*> WindowPresenter::openDialogs() const
{
    QList<QDialog*> dialogs;
    for (const Open& open : m_stack) {
        if (open.dialog)
            dialogs.append(open.dialog);
    }
    return dialogs;
}

QDialog* WindowPresenter::top() const
{
    return m_stack.isEmpty() ? nullptr : m_stack.last().dialog.data();
}

QDialog* WindowPresenter::dialog(const QString& name) const
{
    for (const Open& open : m_stack) {
        if (m_presentations[open.presentation].name == name)
            return open.dialog;
    }
    return nullptr;
}

void WindowPresenter::scheduleUpdate()
{
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    // Requests set together (a title and its message) are seen together.
    QTimer::singleShot(0, this, [this] {
        if (m_updateScheduled)
            update();
    });
}

void WindowPresenter::update()
{
    m_updateScheduled = false;
    if (!m_model || !m_window)
        return;
    // Dialogs whose request went away, or changed under them, close.
    for (qsizetype index = m_stack.size() - 1; index >= 0; --index) {
        const Presentation& presentation = m_presentations[m_stack[index].presentation];
        const QDialog* dialog = m_stack[index].dialog;
        const bool shows = dialog && presentation.isRequested(*m_model)
            && (!presentation.stillShows || presentation.stillShows(*m_model, *dialog));
        if (!shows)
            close(index, false);
    }
    // Then what is asked for opens, in order, while the top lets it.
    for (;;) {
        if (!m_stack.isEmpty() && m_presentations[m_stack.last().presentation].layer == Presentation::Layer::alert)
            return;
        int next = -1;
        for (int index = 0; index < m_presentations.size() && next < 0; ++index) {
            const bool isOpen = std::any_of(m_stack.cbegin(), m_stack.cend(),
                                            [index](const Open& open) { return open.presentation == index; });
            if (!isOpen && m_presentations[index].isRequested(*m_model))
                next = index;
        }
        if (next < 0)
            return;
        open(next);
    }
}

void WindowPresenter::open(int presentation)
{
    // Over whatever is on top, ours or not: a run started from the tray shows
    // over an editor's sheet rather than under it.
    QDialog* over = dialogStack::topmostDialog(m_window);
    QWidget* parent = over ? static_cast<QWidget*>(over) : m_window.data();
    QDialog* dialog = m_presentations[presentation].build(*m_model, parent);
    dialog->setObjectName(m_presentations[presentation].name);
    m_stack.append(Open{presentation, dialog});
    connect(dialog, &QDialog::finished, this, [this, dialog] { finished(dialog); });
    // Taken along by a parent that went without closing: asked for again.
    connect(dialog, &QObject::destroyed, this, [this] { scheduleUpdate(); });
    if (over && indexOf(over) < 0)
        connect(over, &QDialog::finished, this, &WindowPresenter::foreignParentFinished, Qt::UniqueConnection);
    dialog->open();
}

void WindowPresenter::foreignParentFinished()
{
    if (auto* parent = qobject_cast<QDialog*>(sender()))
        moveDialogsAbove(parent);
}

void WindowPresenter::moveDialogsAbove(QWidget* closing)
{
    QWidget* below = dialogBelow(closing, m_window);
    // Direct children only: a dialog over one of them stays over it.
    const QList<QDialog*> above = closing->findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
    for (QDialog* moved : above) {
        if (!moved->isWindow() || !moved->isVisible() || moved == below)
            continue;
        moved->setParent(below, moved->windowFlags());
        moved->open();
        if (auto* dialog = qobject_cast<QDialog*>(below); dialog && indexOf(dialog) < 0 && indexOf(moved) >= 0)
            connect(dialog, &QDialog::finished, this, &WindowPresenter::foreignParentFinished, Qt::UniqueConnection);
    }
}

void WindowPresenter::finished(QDialog* dialog)
{
    if (m_closing)
        return;
    const qsizetype index = indexOf(dialog);
    if (index >= 0)
        close(index, true);
}

void WindowPresenter::close(qsizetype index, bool byUser)
{
    const Open closing = m_stack.takeAt(index);
    if (closing.dialog) {
        closing.dialog->disconnect(this);
        // The dialogs opened over this one, ours or not, move onto the one below.
        moveDialogsAbove(closing.dialog);
        if (closing.dialog->isVisible()) {
            m_closing = true;
            closing.dialog->done(QDialog::Rejected);
            m_closing = false;
        }
        closing.dialog->deleteLater();
    }
    if (byUser && m_model) {
        if (const auto& dismissed = m_presentations[closing.presentation].dismissed)
            dismissed(*m_model);
    }
    scheduleUpdate();
}

qsizetype WindowPresenter::indexOf(const QDialog* dialog) const
{
    for (qsizetype index = 0; index < m_stack.size(); ++index) {
        if (m_stack[index].dialog == dialog)
            return index;
    }
    return -1;
}

} // namespace tolva
