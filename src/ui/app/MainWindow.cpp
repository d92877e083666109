#include "ui/app/MainWindow.h"

#include "ui/window/RootView.h"

#include <QCloseEvent>

namespace tolva {

MainWindow::MainWindow(AppModel& model, const FilePanelFactory& makeFilePanel, QWidget* parent)
    : QMainWindow(parent)
    , m_filePanel(makeFilePanel(this))
    , m_root(new RootView(model, *m_filePanel, this))
{
    setObjectName(QStringLiteral("main"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_root->setMinimumSize(minimumContentSize);
    setCentralWidget(m_root);

    connect(m_root, &RootView::headingChanged, this, [this] { followHeading(); });
    followHeading();
}

MainWindow::~MainWindow()
{
    // The root view holds the panel by reference: it goes first.
    delete takeCentralWidget();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closing();
}

void MainWindow::followHeading()
{
    // "Tolva" until a screen names itself; the desktop adds the app's name.
    setWindowTitle(m_root->windowTitle());
}

} // namespace tolva
