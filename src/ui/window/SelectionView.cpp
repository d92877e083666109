/*
 * Shows the selection as a list of display entries in selection order, stacked with an empty-state
 * view. Whenever the selection or the catalogue, App Store or tap data behind its entries changes,
 * follow rebuilds the whole list and picks the page to show.
 */
#include "ui/window/SelectionView.h"

#include "ui/common/EmptyStateView.h"
#include "ui/items/ItemList.h"
#include "ui/window/ListFilterText.h"

#include <QStackedLayout>

namespace tolva {

SelectionView::SelectionView(AppModel& model, const ListFilterText& listFilter, ScreenArguments arguments,
                             QWidget* parent)
    : Screen(model, listFilter, std::move(arguments), parent)
    , m_stack(new QStackedLayout(this))
    , m_list(new ItemList(model, this))
    , m_emptyState(new EmptyStateView(tr("Nothing selected yet"), QStringLiteral("checklist"),
                                      tr("Pick apps and tools from a kit or search to build your setup."), this))
{
    setObjectName(QStringLiteral("selectionView"));
    setHeading(tr("Selected"));
    m_emptyState->setObjectName(QStringLiteral("selectionEmptyState"));
    // Update versions hidden and installed items marked, so the list shows what is picked and
    // whether each is on the Mac.
    m_list->setShowsUpdateVersions(false);
    m_list->setMarksInstalled(true);
    listFilter.applyTo(m_list, &ItemList::setFilter);

    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_emptyState);

    // The selection, and whatever its entries are made of.
    for (const auto changed : {&AppModel::selectionChanged, &AppModel::catalogStateChanged,
                               &AppModel::appStoreEntriesChanged, &AppModel::tapsChanged}) {
        connect(&model, changed, this, &SelectionView::follow);
    }
    follow();
}

// True while the empty-state page is on top, which follow sets whenever the selection is empty.
bool SelectionView::showsEmptyState() const
{
    return m_stack->currentWidget() == m_emptyState;
}

// Builds the entries afresh from the selection each time, so titles follow catalogue changes; an
// empty selection shows the empty state instead of an empty list.
void SelectionView::follow()
{
    const AppModel& model = this->model();
    QList<CatalogEntry> entries;
    entries.reserve(model.selection().size());
    for (const Item& item : model.selection())
        entries.append(model.displayEntry(item));
    m_list->setEntries(std::move(entries));
    m_stack->setCurrentWidget(model.selection().isEmpty() ? static_cast<QWidget*>(m_emptyState) : m_list);
}

} // namespace tolva
