/*
 * Maps a place, with the search text and source, to a Route: an identity string and a builder for
 * the detail column's screen. route() switches on the destination's kind. Kits, setups and taps
 * are looked up in the model first, and a missing target gets a placeholder route whose identity
 * carries a "-missing:" prefix, so it never matches the real screen's. Three helpers wrap the
 * builders: placeholder for fixed empty states, screen for views that take the file panel, and
 * viewScreen for item views wrapped in a ViewScreen. Identities hold what must rebuild the screen
 * (the slug, the setup id, the tap name, or for browse the source) and never the query text.
 */
#include "ui/window/ScreenRoutes.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/FindSetup.h"
#include "ui/items/HistoryView.h"
#include "ui/items/InstalledView.h"
#include "ui/items/UpdatesView.h"
#include "ui/window/KitView.h"
#include "ui/window/PlaceholderScreen.h"
#include "ui/window/SearchResults.h"
#include "ui/window/SelectionView.h"
#include "ui/window/SetupView.h"
#include "ui/window/TapView.h"
#include "ui/window/ViewScreen.h"

namespace tolva::screenRoutes {
namespace {

using Heading = PlaceholderScreen::Heading;

// A screen that shows an empty state (or nothing) under a fixed heading.
Route placeholder(QString identity, PlaceholderScreen::HeadingOf heading, std::optional<QString> emptyTitle = {},
                  QString symbol = {})
{
    // The heading, empty title and symbol are moved into the builder, so every screen it builds
    // reuses the same values.
    return Route{std::move(identity),
                 [heading = std::move(heading), emptyTitle = std::move(emptyTitle),
                  symbol = std::move(symbol)](AppModel& model, const ListFilterText& listFilter, FilePanel&,
                                              const ScreenArguments& arguments) -> Screen* {
                     // A body is built only when there is an empty-state title; otherwise the
                     // placeholder gets a null body.
                     QWidget* body = emptyTitle ? new EmptyStateView(*emptyTitle, symbol) : nullptr;
                     return new PlaceholderScreen(model, listFilter, arguments, heading, body);
                 }};
}

PlaceholderScreen::HeadingOf fixedHeading(const QString& title)
{
    // The heading ignores the model and the arguments; fixedHeading({}) gives the empty title that
    // the missing-target routes use.
    return [title](const AppModel&, const ScreenArguments&) { return Heading{title, {}}; };
}

// A screen that takes the window's file panel.
template <typename View>
Route screen(QString identity)
{
    return Route{std::move(identity), [](AppModel& model, const ListFilterText& listFilter, FilePanel& panel,
                                         const ScreenArguments& arguments) -> Screen* {
                     // View must take the model, list filter, panel and arguments, as KitView,
                     // SetupView and TapView do here.
                     return new View(model, listFilter, panel, arguments);
                 }};
}

// Names the source for the browse identity; no kind becomes "all", so switching between everything
// and one kind rebuilds the screen.
QString kindName(const std::optional<Item::Kind>& kind)
{
    if (!kind)
        return QStringLiteral("all");
    switch (*kind) {
    case Item::Kind::formula:
        return QStringLiteral("formula");
    case Item::Kind::cask:
        return QStringLiteral("cask");
    case Item::Kind::mas:
        return QStringLiteral("mas");
    }
    // Reached only for a kind outside the listed cases, which gives an empty name.
    return {};
}

// A place that one of the item views fills. `filter` hands a view with a
// list the window's search text; none for a view without one.
template <typename View>
Route viewScreen(QString identity, void (View::*filter)(const QString&) = nullptr)
{
    return Route{std::move(identity), [filter](AppModel& model, const ListFilterText& listFilter, FilePanel&,
                                               const ScreenArguments& arguments) -> Screen* {
                     // The item view takes only the model; the ViewScreen around it gets the
                     // arguments and the list filter.
                     auto* view = new View(model);
                     ViewScreen::ApplyFilter apply;
                     // Without a filter method, apply stays empty, so a view like HistoryView
                     // never gets the search text.
                     if (filter)
                         apply = [view, filter](const QString& text) { (view->*filter)(text); };
                     return new ViewScreen(model, listFilter, arguments, view, std::move(apply));
                 }};
}

} // namespace

const Kit* findKit(const AppModel& model, const QString& slug)
{
    // The user's kits are searched before the built-in ones, so a custom kit with the same slug as
    // a built-in one wins.
    for (const QList<Kit>* kits : {&model.customKits(), &model.kits()}) {
        for (const Kit& kit : *kits) {
            if (kit.slug == slug)
                return &kit;
        }
    }
    return nullptr;
}

const TapListing* findTap(const AppModel& model, const QString& name)
{
    // Names are compared exactly, and the first match is returned.
    for (const TapListing& tap : model.taps()) {
        if (tap.name == name)
            return &tap;
    }
    return nullptr;
}

Route route(const AppModel& model, const ScreenArguments& arguments)
{
    const Destination& destination = arguments.destination;
    switch (destination.kind()) {
    case Destination::Kind::kit: {
        const QString slug = std::get<Destination::Kit>(destination.value).slug;
        // A deleted kit gets an identity of its own ("kit-missing:" and the slug rather than
        // "kit:" and the slug), so if the kit comes back its real screen is built afresh.
        if (!findKit(model, slug))
            return placeholder(QStringLiteral("kit-missing:") + slug, fixedHeading({}));
        return screen<KitView>(QStringLiteral("kit:") + slug);
    }
    case Destination::Kind::setup: {
        const QUuid id = std::get<Destination::Setup>(destination.value).id;
        // The bare UUID keys the identity, so the route reads "setup:" followed by the id without
        // braces.
        const QString key = id.toString(QUuid::WithoutBraces);
        if (!findSetup(model, id))
            return placeholder(QStringLiteral("setup-missing:") + key, fixedHeading({}),
                               QObject::tr("This setup was deleted"), QStringLiteral("square.stack"));
        // Another section of the same setup keeps the screen.
        return screen<SetupView>(QStringLiteral("setup:") + key);
    }
    case Destination::Kind::tap: {
        const QString name = std::get<Destination::Tap>(destination.value).name;
        if (!findTap(model, name))
            return placeholder(QStringLiteral("tap-missing:") + name, fixedHeading({}),
                               QObject::tr("This tap was removed"), QStringLiteral("shippingbox"));
        return screen<TapView>(QStringLiteral("tap:") + name);
    }
    // Selection has one fixed identity, so its screen is kept through every change of search text
    // and source.
    case Destination::Kind::selection:
        return Route{QStringLiteral("selection"), [](AppModel& model, const ListFilterText& listFilter, FilePanel&,
                                                     const ScreenArguments& arguments) -> Screen* {
                         return new SelectionView(model, listFilter, arguments);
                     }};
    case Destination::Kind::history:
        return viewScreen<HistoryView>(QStringLiteral("history"));
    case Destination::Kind::updates:
        // Updates and Installed take the search text through their setFilter; History, routed
        // above, takes none.
        return viewScreen<UpdatesView>(QStringLiteral("updates"), &UpdatesView::setFilter);
    case Destination::Kind::installed:
        return viewScreen<InstalledView>(QStringLiteral("installed"), &InstalledView::setFilter);
    // The source is part of the identity: everything is "browse:all" and casks are "browse:cask".
    // Picking casks therefore builds a new SearchResults, while typing only calls setArguments on
    // the current one.
    case Destination::Kind::browse:
        // A new source starts the screen afresh; new search text does not.
        return Route{QStringLiteral("browse:") + kindName(arguments.kind),
                     [](AppModel& model, const ListFilterText& listFilter, FilePanel&,
                        const ScreenArguments& arguments) -> Screen* {
                         return new SearchResults(model, listFilter, arguments);
                     }};
    }
    // Reached only for a kind outside the switch: an empty identity and an empty heading.
    return placeholder(QString(), fixedHeading({}));
}

} // namespace tolva::screenRoutes
