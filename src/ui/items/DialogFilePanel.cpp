/*
 * Shows Qt file dialogs for opening and for saving, and awaits them as coroutines that yield the
 * chosen path or nothing. Both choose methods set up a dialog from makeDialog and hand it to the
 * static run, which waits for it to finish. The last folder is a shared string, so run can update
 * it even after the panel itself is gone.
 */
#include "ui/items/DialogFilePanel.h"

#include "ui/common/DialogFinished.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace tolva {

DialogFilePanel::DialogFilePanel(QWidget* window)
    : m_window(window)
    , m_lastFolder(std::make_shared<QString>(QDir::homePath()))
{
}

QFileDialog* DialogFilePanel::makeDialog(const QString& title) const
{
    auto* dialog = new QFileDialog(m_window, title, *m_lastFolder);
    dialog->setObjectName(QStringLiteral("filePanel"));
    // Without a window the dialog blocks the whole app.
    dialog->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    // Every type of file: no filters, no suffix added to a typed name.
    return dialog;
}

QCoro::Task<std::optional<QString>> DialogFilePanel::chooseFileToOpen(QString title, OpenOptions options)
{
    QFileDialog* dialog = makeDialog(title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // foldersOnly switches to choosing one folder; otherwise one file that exists must be chosen.
    dialog->setFileMode(options.foldersOnly ? QFileDialog::Directory : QFileDialog::ExistingFile);
    if (options.foldersOnly)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    // An empty start folder keeps the last folder set in makeDialog.
    if (!options.startFolder.isEmpty())
        dialog->setDirectory(options.startFolder);
    if (options.showsHiddenFiles)
        dialog->setFilter(dialog->filter() | QDir::Hidden);
    dialog->setLabelText(QFileDialog::Accept, options.acceptText.isEmpty()
                                                  ? QCoreApplication::translate("DialogFilePanel", "Open")
                                                  : options.acceptText);
    return run(dialog, m_lastFolder);
}

QCoro::Task<std::optional<QString>> DialogFilePanel::chooseSaveLocation(QString title, QString proposedName)
{
    QFileDialog* dialog = makeDialog(title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The proposed name is filled in as the chosen file.
    dialog->selectFile(proposedName);
    return run(dialog, m_lastFolder);
}

QCoro::Task<std::optional<QString>> DialogFilePanel::run(QPointer<QFileDialog> dialog,
                                                         std::shared_ptr<QString> lastFolder)
{
    // open() returns at once; the wait happens on the awaitable below.
    dialog->open();
    DialogFinished finished(dialog);
    const int result = co_await finished;
    // A dialog that went with its window is being destroyed right now.
    if (finished.wentAway() || !dialog)
        co_return std::nullopt;
    // Deleted later in the event loop, so the selection can still be read now.
    dialog->deleteLater();
    const QStringList chosen = dialog->selectedFiles();
    // A cancelled dialog, or one that returns no files, leaves the last folder unchanged.
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    *lastFolder = QFileInfo(chosen.first()).absolutePath();
    // After choosing "/tmp/list.txt", the next dialog opens in "/tmp".
    co_return chosen.first();
}

} // namespace tolva
