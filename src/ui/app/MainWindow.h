#pragma once

#include "app/AppModel.h"
#include "ui/items/FilePanel.h"

#include <QMainWindow>
#include <QSize>

#include <functional>
#include <memory>

namespace tolva {

class RootView;

// The main window: the root view framed to at least 820 by 520, the
// window's own file panels, through which the root view and the menu
// commands ask for files, and the app's menus in its menu bar. Its title
// follows the screen shown. It goes when it is closed; the app makes it
// again when asked to open it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Makes the file panels of a window.
    using FilePanelFactory = std::function<std::shared_ptr<FilePanel>(QWidget* window)>;

    static constexpr QSize minimumContentSize{820, 520};
    static constexpr QSize defaultSize{1280, 820};

    MainWindow(AppModel& model, const FilePanelFactory& makeFilePanel, QWidget* parent = nullptr);
    ~MainWindow() override;

    RootView& root() const { return *m_root; }
    // Shared with the work that waits on a panel, which may outlast the
    // window.
    const std::shared_ptr<FilePanel>& filePanel() const { return m_filePanel; }

signals:
    // The window is closing and about to go.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void followHeading();

    std::shared_ptr<FilePanel> m_filePanel;
    RootView* m_root;
};

} // namespace tolva
