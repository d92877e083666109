/*
 * Shows one kit by resolving its slug from the screen's destination and feeding a CollectionView
 * placed behind a CatalogGate. follow() runs again on changes to the kits, catalogue, App Store
 * entries and taps, and rebuilds the collection's inputs. For the user's own kits, it also sets up
 * a menu button and an empty state. Both are recreated only when the kit they captured has
 * changed.
 */
#include "ui/window/KitView.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/MenuButton.h"
#include "ui/window/CatalogGate.h"
#include "ui/window/CollectionView.h"
#include "ui/window/KitMenu.h"
#include "ui/window/ListFilterText.h"
#include "ui/window/ScreenRoutes.h"

#include <QVBoxLayout>

namespace tolva {
namespace {

QString kitSlug(const ScreenArguments& arguments)
{
    // A destination that is not a kit gives an empty slug.
    const auto* kit = std::get_if<Destination::Kit>(&arguments.destination.value);
    return kit ? kit->slug : QString();
}

} // namespace

KitView::KitView(AppModel& model, const ListFilterText& listFilter, FilePanel& panel, ScreenArguments arguments,
                 QWidget* parent)
    : Screen(model, listFilter, std::move(arguments), parent)
{
    setObjectName(QStringLiteral("kitView"));
    if (const Kit* found = screenRoutes::findKit(model, kitSlug(this->arguments())))
        m_kit = *found;
    // Whether the kit is the user's own is decided here, and only then is the menu button created.
    const bool own = m_kit && m_kit->isCustom();
    if (own) {
        m_menuButton = new MenuButton(tr("Kit"), QStringLiteral("ellipsis.circle"));
        m_menuButton->setObjectName(QStringLiteral("kitMenuButton"));
        m_menuButton->setMenuIndicatorShown(false);
    }
    // The menu button is passed as the caller's actions; it stays null for kits that are not the
    // user's own.
    m_collection = new CollectionView(model, panel, {}, m_menuButton);
    listFilter.applyTo(m_collection, &CollectionView::setFilter);
    m_gate = new CatalogGate(model, m_collection, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_gate);

    // The kit itself, and whatever its entries are made of.
    for (const auto changed : {&AppModel::customKitsChanged, &AppModel::catalogStateChanged,
                               &AppModel::appStoreEntriesChanged, &AppModel::tapsChanged}) {
        connect(&model, changed, this, &KitView::follow);
    }
    follow();
}

QString KitView::countText(qsizetype count)
{
    // Example results: 0 gives "No items yet", 1 gives "1 item", and 5 gives "5 items".
    if (count == 0)
        return tr("No items yet");
    if (count == 1)
        return tr("1 item");
    return tr("%1 items").arg(QString::number(count));
}

void KitView::follow()
{
    // The previous kit is kept so the menu and empty state are rebuilt only on a real change.
    const std::optional<Kit> previous = m_kit;
    // A slug that is no longer found leaves m_kit at the last kit found, so the screen keeps
    // showing it.
    if (const Kit* found = screenRoutes::findKit(model(), kitSlug(arguments())))
        m_kit = *found;
    if (!m_kit)
        return;
    const Kit& kit = *m_kit;
    setHeading(kit.title);
    const bool own = kit.isCustom();
    // Own kits show their item count as the subtitle and pass the kit itself; other kits show
    // their summary.
    CollectionView::Inputs inputs{kit.symbol,
                                  kit.title,
                                  own ? countText(kit.items.size()) : kit.summary,
                                  model().kitEntries(kit),
                                  std::nullopt,
                                  own ? std::optional<Kit>(kit) : std::nullopt};
    m_collection->setInputs(std::move(inputs));
    if (!own)
        return;
    // The menu's entries and the empty state carry the kit as it was made
    // into them.
    if (!m_menuButton->menu() || previous != m_kit)
        m_menuButton->replaceMenu(kitMenu::menu(model(), kit, m_menuButton));
    // The empty state is rebuilt only when the symbol changes, since the symbol is the only kit
    // value built into it.
    if (!m_emptyState || !previous || previous->symbol != kit.symbol) {
        m_emptyState = new EmptyStateView(tr("This Kit Is Empty"), kit.symbol,
                                          tr("In Browse, right-click an app or tool and choose Add to Kit."));
        m_emptyState->setObjectName(QStringLiteral("kitEmptyState"));
        m_collection->setEmptyState(m_emptyState);
    }
}

} // namespace tolva
