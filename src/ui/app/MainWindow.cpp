#include "ui/app/MainWindow.h"

#include "ui/window/InstallConfirmation.h"
#include "ui/window/RootView.h"
#include "ui/window/SelectionBar.h"
#include "ui/window/Sidebar.h"
#include "ui/window/WindowPresenter.h"

#include <QCloseEvent>
#include <QDialog>
#include <QLayout>

namespace tolva {

MainWindow::MainWindow(AppModel& model, const FilePanelFactory& makeFilePanel, QWidget* parent)
    : QMainWindow(parent)
    , m_filePanel(makeFilePanel(this))
    , m_root(new RootView(model, this))
{
    setObjectName(QStringLiteral("main"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_root->setMinimumSize(minimumContentSize);
    setCentralWidget(m_root);

    m_sidebar = new Sidebar(model, *m_filePanel, m_root->sidebarColumn());
    m_root->sidebarColumn()->layout()->addWidget(m_sidebar);
    m_sidebar->setDestination(m_root->destination());
    connect(m_sidebar, &Sidebar::destinationChanged, m_root,
            [this](const std::optional<Destination>& destination) { m_root->setDestination(destination); });
    connect(m_root, &RootView::destinationChanged, m_sidebar,
            [this] { m_sidebar->setDestination(m_root->destination()); });

    m_selectionBar = new SelectionBar(model, *m_filePanel, m_root->bottomSlot());
    m_root->bottomSlot()->layout()->addWidget(m_selectionBar);
    // Its confirmation opens over whatever the window shows already.
    m_selectionBar->setPresenter([this](QDialog* dialog) {
        if (QDialog* top = m_root->presenter().top())
            dialog->setParent(top, dialog->windowFlags());
        dialog->open();
    });
    connect(m_selectionBar, &SelectionBar::reviewRequested, m_root,
            [this] { m_root->setDestination(Destination::selection()); });

    connect(m_root, &RootView::headingChanged, this, [this] { followHeading(); });
    followHeading();
}

MainWindow::~MainWindow()
{
    // The views hold the panel by reference: they go first.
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
