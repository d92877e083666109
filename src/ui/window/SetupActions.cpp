/*
 * Builds a saved setup's header controls: a menu button whose menu is rebuilt whenever the setup
 * changes, and an Apply button that opens one ApplySetupSheet at a time. Menu entries capture the
 * setup by value and the model through a QPointer, so each acts on the setup as it was when the
 * menu was built and does nothing once the model is gone. Exports run as tasks through startTask,
 * each awaiting a file-panel writer of the Export shape. Apply is disabled while the model is
 * installing.
 */
#include "ui/window/SetupActions.h"

#include "ui/common/DialogStack.h"
#include "ui/common/MenuButton.h"
#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/items/FilePanels.h"
#include "ui/window/ApplySetupSheet.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

namespace tolva {
namespace {

using Export = QCoro::Task<void> (*)(AppModel&, FilePanel&, SavedSetup);

// Adds a text entry and gives it an object name from the Latin-1 name.
QAction* addEntry(QMenu& menu, const QString& text, const char* name)
{
    QAction* action = menu.addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// An entry that writes the setup to a file the user names.
void addExport(QMenu& menu, AppModel& model, FilePanel& panel, const SavedSetup& setup, const QString& text,
               const char* name, Export write)
{
    // The guard and the setup copy are captured in the connection, so each export uses the setup
    // as it was when this menu was built.
    QPointer<AppModel> target(&model);
    FilePanel* files = &panel;
    // The menu is the connection's context, so the entry stops acting once the menu is deleted.
    QObject::connect(addEntry(menu, text, name), &QAction::triggered, &menu, [target, files, setup, write] {
        if (target)
            startTask(*target, [target, files, setup, write]() -> QCoro::Task<void> {
                if (target)
                    co_await write(*target, *files, setup);
            });
    });
}

// Adapts the Brewfile writer, which takes a list of items, to the Export shape by passing only the
// setup's items.
QCoro::Task<void> exportBrewfile(AppModel& model, FilePanel& panel, SavedSetup setup)
{
    return filePanels::exportBrewfile(model, panel, setup.items);
}

} // namespace

QMenu* SetupActions::menu(AppModel& model, FilePanel& panel, const SavedSetup& setup, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("setupActionsMenu"));
    menu->setToolTipsVisible(true);
    QPointer<AppModel> target(&model);

    QObject::connect(addEntry(*menu, tr("Rename\u2026"), "renameSetup"), &QAction::triggered, menu, [target, setup] {
        if (target)
            target->setNamePrompt(AppModel::NamePrompt::rename(setup));
    });
    menu->addSeparator();
    addExport(*menu, model, panel, setup, tr("Export Setup\u2026"), "exportSetup", &filePanels::exportSetup);
    // The last action is the Export Setup entry addExport has just added.
    menu->actions().constLast()->setToolTip(tr("Everything in this setup, as one file to import on another Mac"));
    addExport(*menu, model, panel, setup, tr("Export Brewfile\u2026"), "exportBrewfile", &exportBrewfile);
    addExport(*menu, model, panel, setup, tr("Export Ansible Playbook\u2026"), "exportAnsiblePlaybook",
              &filePanels::exportAnsiblePlaybook);
    addExport(*menu, model, panel, setup, tr("Export nix-darwin Flake\u2026"), "exportFlake",
              &filePanels::exportFlake);
    menu->addSeparator();
    // Delete captures only the id and acts at once, without asking.
    const QUuid id = setup.id;
    QAction* remove = addEntry(*menu, tr("Delete Setup"), "deleteSetup");
    style::makeDestructive(*remove);
    QObject::connect(remove, &QAction::triggered, menu, [target, id] {
        if (target)
            target->deleteSetup(id);
    });
    return menu;
}

SetupActions::SetupActions(AppModel& model, FilePanel& panel, SavedSetup setup, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_panel(panel)
    , m_setup(std::move(setup))
    , m_menuButton(new MenuButton(tr("Setup"), QStringLiteral("ellipsis.circle"), this))
    , m_apply(new QPushButton(tr("Apply"), this))
{
    setObjectName(QStringLiteral("setupActions"));
    m_menuButton->setObjectName(QStringLiteral("setupActionsButton"));
    m_menuButton->setToolTip(tr("Rename, export or delete this setup"));
    // Built from m_setup, the member, after the constructor argument has been moved into it.
    m_menuButton->replaceMenu(menu(model, panel, m_setup, m_menuButton));

    m_apply->setObjectName(QStringLiteral("applySetup"));
    m_apply->setToolTip(
        tr("Install this setup's apps and tools, restore its dotfiles and apply its Mac preferences"));
    style::makeProminent(*m_apply);
    // The play symbol is drawn at the font's line height, in the button-text colour and at the
    // widget's pixel ratio, so it matches the label.
    const int symbolSize = QFontMetrics(m_apply->font()).height();
    m_apply->setIcon(QIcon(symbols::pixmap(QStringLiteral("play.fill"), symbolSize,
                                           m_apply->palette().color(QPalette::ButtonText), devicePixelRatioF())));
    connect(m_apply, &QPushButton::clicked, this, &SetupActions::openApplySheet);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(style::points(16));
    row->addWidget(m_menuButton, 0, Qt::AlignTop);
    row->addWidget(m_apply, 0, Qt::AlignTop);
    for (QWidget* control : {static_cast<QWidget*>(m_menuButton), static_cast<QWidget*>(m_apply)})
        style::makeLarge(*control);

    // Apply follows the model's installing flag; follow sets it once now.
    connect(&model, &AppModel::isInstallingChanged, this, &SetupActions::follow);
    follow();
}

SetupActions::~SetupActions()
{
    // The review belongs to these controls and goes with them.
    delete m_applySheet.data();
}

void SetupActions::setSetup(SavedSetup setup)
{
    // An equal setup changes nothing: the menu is not rebuilt and the open sheet is left alone.
    if (setup == m_setup)
        return;
    m_setup = std::move(setup);
    // Without a model the old menu stays, but an open sheet still gets the new setup.
    if (m_model)
        m_menuButton->replaceMenu(menu(*m_model, m_panel, m_setup, m_menuButton));
    if (m_applySheet)
        m_applySheet->setSetup(m_setup);
}

void SetupActions::openApplySheet()
{
    // Nothing opens without a model, while a sheet is open, or while an install keeps Apply
    // disabled; the last test covers calls that do not come from the button.
    if (!m_model || m_applySheet || !m_apply->isEnabled())
        return;
    auto* sheet = new ApplySetupSheet(*m_model, m_setup, dialogStack::sheetParent(this));
    m_applySheet = sheet;
    // The sheet deletes itself once finished, which nulls the guarded pointer so Apply can open a
    // new one.
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->open();
}

void SetupActions::follow()
{
    if (m_model)
        m_apply->setEnabled(!m_model->isInstalling());
}

ApplySetupSheet* SetupActions::applySheet() const
{
    return m_applySheet;
}

} // namespace tolva
