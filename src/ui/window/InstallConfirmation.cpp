/*
 * Asks before an install run, inside a window-modal message box that stays current while it is
 * open. refresh() replans on selection, installed, catalogue and Homebrew changes. It chooses
 * between the Homebrew alert and the plan confirmation, and rebuilds the buttons only when the set
 * of buttons must change. The static functions turn a plan into texts, so they can be checked
 * without the dialog. act() compares the clicked button with the stored pointers and starts a
 * coroutine on the model. The pointers are kept in step with the box by clearButtons().
 */
#include "ui/window/InstallConfirmation.h"

#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"

#include <QPushButton>

namespace tolva {

QList<Item> InstallConfirmation::installs(const InstallPlan& plan)
{
    QList<Item> items;
    for (const InstallStep& step : plan.steps) {
        // Only install actions are collected; any other kind of step is skipped.
        if (const auto* install = std::get_if<InstallStep::Action::Install>(&step.action.value))
            items.append(install->item);
    }
    return items;
}

QList<Item> InstallConfirmation::adminItems(const AppModel& model, const QList<Item>& installs)
{
    const Catalog* catalog = model.catalogState().catalog();
    QList<Item> items;
    for (const Item& item : installs) {
        // Without a loaded catalogue, only App Store items count as needing admin rights.
        const CatalogEntry* entry = catalog ? catalog->entry(item) : nullptr;
        if (item.isMas() || (entry && entry->needsAdmin))
            items.append(item);
    }
    return items;
}

InstallConfirmation::Content InstallConfirmation::content(const AppModel& model, const InstallPlan& plan)
{
    const QList<Item> toInstall = installs(plan);
    Content content;
    content.offersInstall = !toInstall.isEmpty();
    // %n picks the plural form from the count of installs.
    content.title = toInstall.isEmpty() ? tr("Everything selected is already installed")
                                        : tr("Install %n items?", nullptr, int(toInstall.size()));

    // Example: three installs, one skipped item called X and one App Store app give four lines.
    // They are the opening line, "Already installed, skipped: X.", "1 need admin rights…" (the App
    // Store app) and the App Store sign-in line.
    QStringList lines{tr("Homebrew and the App Store will install these on this Mac.")};
    if (!plan.alreadyInstalled.isEmpty()) {
        QStringList titles;
        titles.reserve(plan.alreadyInstalled.size());
        for (const Item& item : plan.alreadyInstalled)
            titles.append(model.displayEntry(item).title);
        lines.append(tr("Already installed, skipped: %1.").arg(plainText::forList(titles)));
    }
    if (const qsizetype admin = adminItems(model, toInstall).size(); admin > 0)
        lines.append(tr("%1 need admin rights (Touch ID or your Mac password).").arg(admin));
    if (std::any_of(toInstall.cbegin(), toInstall.cend(), [](const Item& item) { return item.isMas(); }))
        lines.append(tr("App Store apps need you to be signed in to the App Store."));
    content.message = lines.join(u'\n');
    return content;
}

InstallConfirmation::InstallConfirmation(AppModel& model, QWidget* parent)
    : QMessageBox(parent)
    , m_model(&model)
{
    setObjectName(QStringLiteral("installConfirmation"));
    setWindowModality(Qt::WindowModal);
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) { act(button); });
    // What the plan depends on; runs change much else, and plan nothing.
    for (auto changed : {&AppModel::selectionChanged, &AppModel::installedChanged, &AppModel::catalogStateChanged,
                         &AppModel::homebrewChanged})
        connect(&model, changed, this, [this] { refresh(); });
    refresh();
}

void InstallConfirmation::clearButtons()
{
    // removeButton only takes the button out of the box, so deleteLater frees it. The pointers are
    // then cleared so that act() and the accessors never see a removed button.
    for (QAbstractButton* button : buttons()) {
        removeButton(button);
        button->deleteLater();
    }
    m_install = m_download = m_cancel = nullptr;
}

void InstallConfirmation::refresh()
{
    if (!m_model)
        return;
    const AppModel& model = *m_model;
    const bool asksForHomebrew = !model.homebrew();
    // No planning has happened before the first refresh, so no buttons exist yet and they must be
    // built either way.
    const bool first = m_plannings == 0;
    if (asksForHomebrew) {
        // While the alert is already showing, repeated refreshes leave its buttons alone; they are
        // only rebuilt when the box switches to the alert.
        if (first || !m_asksForHomebrew) {
            clearButtons();
            setIcon(QMessageBox::Warning);
            setWindowTitle(tr("Tolva needs Homebrew"));
            setText(tr("Tolva needs Homebrew"));
            setInformativeText(tr("Homebrew installs the apps and tools. Tolva will download Homebrew's official "
                                  "installer from GitHub and open it. Come back here when it's done."));
            m_download = addButton(tr("Download Homebrew Installer"), QMessageBox::AcceptRole);
            m_cancel = addButton(tr("Cancel"), QMessageBox::RejectRole);
            setDefaultButton(m_download);
            setEscapeButton(m_cancel);
        }
        m_asksForHomebrew = true;
        ++m_plannings; // counted alike, so waiting for Homebrew is seen
        return;
    }

    m_plan = model.planForItems();
    ++m_plannings;
    const Content shown = content(model, m_plan);
    // Buttons are rebuilt on the first plan, when leaving the Homebrew alert, or when the
    // availability of an install flips. Example: the selection becomes all installed, so
    // offersInstall is false while m_install is set. The rebuild leaves only "Cancel", which
    // becomes the default.
    if (first || m_asksForHomebrew || (m_install != nullptr) != shown.offersInstall) {
        clearButtons();
        setIcon(QMessageBox::Question);
        if (shown.offersInstall)
            m_install = addButton(tr("Install"), QMessageBox::AcceptRole);
        m_cancel = addButton(tr("Cancel"), QMessageBox::RejectRole);
        setDefaultButton(m_install ? m_install : m_cancel);
        setEscapeButton(m_cancel);
    }
    m_asksForHomebrew = false;
    setWindowTitle(shown.title);
    setText(shown.title);
    setInformativeText(shown.message);
    plainText::makePlain(*this);
}

void InstallConfirmation::act(QAbstractButton* button)
{
    if (!m_model || !button)
        return;
    AppModel& model = *m_model;
    // The run reads the selection when the task runs, not m_plan; a click on "Cancel" matches
    // neither branch.
    if (button == m_install) {
        // The whole selection as it is when the run starts: the run plans
        // again itself.
        QPointer<AppModel> target(&model);
        startTask(model, [target]() -> QCoro::Task<void> {
            // The model is checked again inside the task, since it may be destroyed before the
            // coroutine runs.
            if (!target)
                co_return;
            AppModel::RunKind kind = AppModel::RunKind::install(target->selection());
            co_await target->startRun(std::move(kind));
        });
    } else if (button == m_download) {
        // Downloads Homebrew's installer and hands it to the desktop; a
        // failure becomes the model's alert.
        QPointer<AppModel> target(&model);
        startTask(model, [target]() -> QCoro::Task<void> {
            if (target)
                co_await target->installHomebrew();
        });
    }
}

} // namespace tolva
