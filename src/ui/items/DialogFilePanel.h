#pragma once

#include "ui/items/FilePanel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QFileDialog;

namespace tolva {

// The file panels of the windowed app: a file dialog, modal to the window
// it belongs to, shown with open() so that no second event loop runs while
// it is up. A panel starts in the folder the last one ended in, the home
// folder at first. A window that closes under an open panel counts as a
// cancel.
class DialogFilePanel : public FilePanel {
public:
    explicit DialogFilePanel(QWidget* window);

    QCoro::Task<std::optional<QString>> chooseFileToOpen(QString title, OpenOptions options = {}) override;
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString title, QString proposedName) override;

private:
    QFileDialog* makeDialog(const QString& title) const;
    // Shows the dialog and waits for it; the chosen path on acceptance.
    // Touches nothing of the panel once it waits.
    static QCoro::Task<std::optional<QString>> run(QPointer<QFileDialog> dialog,
                                                   std::shared_ptr<QString> lastFolder);

    QPointer<QWidget> m_window;
    std::shared_ptr<QString> m_lastFolder;
};

} // namespace tolva
