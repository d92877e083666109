/*
 * Shows a list of catalog entries under a header that holds a select-all toggle and, depending on
 * the inputs, either an install button for the items not yet installed or the actions of a saved
 * setup. followInputs pushes the inputs to the header and the list, creating the install button or
 * the setup actions the first time each is needed; afterwards the two are only hidden or shown.
 * follow then recomputes the toggle's text, the install button's state and whether the empty state
 * or the list is shown. Every model signal that affects these calls follow again.
 */
#include "ui/window/CollectionView.h"

#include "ui/common/ScreenHeader.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/items/ItemList.h"
#include "ui/window/SetupActions.h"

#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tolva {

CollectionView::CollectionView(AppModel& model, FilePanel& panel, Inputs inputs, QWidget* actions, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_panel(panel)
    , m_inputs(std::move(inputs))
    , m_header(new ScreenHeader(m_inputs.symbol, m_inputs.title, this))
    , m_content(new QStackedLayout)
    , m_list(new ItemList(model, this))
{
    setObjectName(QStringLiteral("collectionView"));
    // The optional extra controls are added to the header only when given; passing null adds
    // nothing.
    if (actions)
        m_header->addControl(actions);
    m_selectToggle = m_header->addButton(tr("Select All"));
    m_selectToggle->setObjectName(QStringLiteral("selectAll"));
    connect(m_selectToggle, &QPushButton::clicked, this, &CollectionView::toggleAll);
    // Clicking the symbol only asks for a new icon when the kit is the user's own; followInputs
    // offers Change Icon under the same condition.
    connect(m_header, &ScreenHeader::symbolClicked, this, [this] {
        if (m_model && m_inputs.kit && m_inputs.kit->isCustom())
            m_model->setKitIconToChoose(m_inputs.kit->slug);
    });

    m_list->setShowsUpdateVersions(false);
    m_list->setMarksInstalled(true);
    m_content->setContentsMargins(0, 0, 0, 0);
    // The list is the stack's first page; setEmptyState adds the empty state as a second page.
    m_content->addWidget(m_list);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header); // with its divider
    layout->addLayout(m_content, 1);

    // Everything the toggle and the install button depend on.
    for (const auto changed :
         {&AppModel::selectedSetChanged, &AppModel::isInstallingChanged, &AppModel::homebrewChanged,
          &AppModel::installedChanged, &AppModel::catalogStateChanged, &AppModel::appStoreEntriesChanged,
          &AppModel::tapsChanged}) {
        connect(&model, changed, this, &CollectionView::follow);
    }
    followInputs();
}

void CollectionView::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    followInputs();
}

void CollectionView::setFilter(const QString& text)
{
    m_list->setFilter(text);
}

void CollectionView::setEmptyState(QWidget* emptyState)
{
    // The old empty state is taken out of the stack and deleted later; passing null just removes
    // it, and the list stays shown.
    if (m_emptyState) {
        m_content->removeWidget(m_emptyState);
        m_emptyState->deleteLater();
    }
    m_emptyState = emptyState;
    if (m_emptyState)
        m_content->addWidget(m_emptyState);
    follow();
}

QPushButton* CollectionView::installButton() const
{
    // The install button may still exist while a setup is shown, but it is reported as null there,
    // just as setupActions is reported as null when no setup is shown.
    return m_inputs.setup ? nullptr : m_install;
}

SetupActions* CollectionView::setupActions() const
{
    return m_inputs.setup ? m_setupActions : nullptr;
}

QList<Item> CollectionView::items() const
{
    // The items follow the entries' order, which is also the order toggleAll and the install run
    // receive them in.
    QList<Item> items;
    items.reserve(m_inputs.entries.size());
    for (const CatalogEntry& entry : m_inputs.entries)
        items.append(entry.item);
    return items;
}

QList<Item> CollectionView::missing() const
{
    // A setup never has missing items, so nothing is installed from a setup's screen; for entries
    // a, b, c with only b installed, the result is a, c.
    if (!m_model || m_inputs.setup)
        return {};
    QList<Item> missing;
    for (const Item& item : items()) {
        if (!m_model->isInstalled(item))
            missing.append(item);
    }
    return missing;
}

void CollectionView::toggleAll()
{
    if (m_model)
        m_model->toggleAll(items());
}

void CollectionView::installMissing()
{
    // The button's enabled state is checked again, and the missing items are recomputed at the
    // moment of the click.
    if (!m_model || !m_install || !m_install->isEnabled())
        return;
    startRun(*m_model, AppModel::RunKind::install(missing()));
}

void CollectionView::followInputs()
{
    if (!m_model)
        return;
    m_header->setSymbol(m_inputs.symbol);
    m_header->setTitle(m_inputs.title);
    m_header->setSubtitle(m_inputs.subtitle);
    // Only the user's own kit can be given another icon.
    const bool ownKit = m_inputs.kit && m_inputs.kit->isCustom();
    m_header->setSymbolAction(ownKit ? std::optional<QString>(tr("Change Icon")) : std::nullopt);

    // A setup has its actions where other lists have the install button.
    if (m_inputs.setup) {
        // The setup actions are created once, for the first setup shown; later setups reach them
        // through setSetup.
        if (!m_setupActions) {
            m_setupActions = new SetupActions(*m_model, m_panel, *m_inputs.setup, this);
            m_header->addControl(m_setupActions);
        }
        m_setupActions->setSetup(*m_inputs.setup);
    } else if (!m_install) {
        m_install = m_header->addButton(tr("Install Now"), true);
        m_install->setObjectName(QStringLiteral("installMissing"));
        connect(m_install, &QPushButton::clicked, this, &CollectionView::installMissing);
    }
    // Switching the inputs between a setup and a plain list keeps both controls but shows only the
    // one that fits.
    if (m_setupActions)
        m_setupActions->setVisible(m_inputs.setup.has_value());
    if (m_install)
        m_install->setVisible(!m_inputs.setup.has_value());

    m_list->setEntries(m_inputs.entries);
    m_list->setSetup(m_inputs.setup);
    m_list->setKit(m_inputs.kit);
    follow();
}

void CollectionView::follow()
{
    if (!m_model)
        return;
    const AppModel& model = *m_model;
    const QList<Item> listed = items();
    const QSet<Item>& selected = model.selectedSet();
    // An empty list never counts as all selected, so its toggle reads Select All and is disabled
    // on the next lines.
    const bool allSelected = !listed.isEmpty()
        && std::all_of(listed.cbegin(), listed.cend(), [&selected](const Item& item) { return selected.contains(item); });
    m_selectToggle->setText(allSelected ? tr("Deselect All") : tr("Select All"));
    m_selectToggle->setEnabled(!m_inputs.entries.isEmpty());

    if (m_install && !m_inputs.setup) {
        const QList<Item> toInstall = missing();
        m_install->setText(toInstall.isEmpty() ? tr("All Installed") : tr("Install Now"));
        m_install->setToolTip(toInstall.isEmpty()
                                  ? tr("Everything here is already installed")
                                  : tr("Install the %n not installed yet", nullptr, int(toInstall.size())));
        // Installing needs something missing, no run already in progress, and a known Homebrew.
        m_install->setEnabled(!toInstall.isEmpty() && !model.isInstalling() && model.homebrew().has_value());
    }

    // The empty state shows only when one is set and there are no entries at all; a filter that
    // hides every row still leaves the list shown.
    QWidget* shown = m_emptyState && m_inputs.entries.isEmpty() ? m_emptyState : static_cast<QWidget*>(m_list);
    m_content->setCurrentWidget(shown);
}

} // namespace tolva
