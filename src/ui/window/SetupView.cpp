/*
 * Shows a saved setup one section at a time. The constructor resolves the setup from the
 * arguments' destination, and showSection builds a fresh page for the current section: either a
 * CollectionView with a SetupComparisonBar, or a single editor widget. follow runs on each of the
 * listed model signals. It re-reads the setup, sets the heading and, in Apps & Tools only, gives
 * the list its entries and the bar the setup's drift. setArguments rebuilds the page only when the
 * section changes and otherwise just follows. The extras sheet is held in a QPointer, so it reads
 * null again once the sheet deletes itself on finishing.
 */
#include "ui/window/SetupView.h"

#include "catalog/LocaleFormat.h"
#include "ui/common/DialogStack.h"
#include "ui/common/FindSetup.h"
#include "ui/editors/DotfilesView.h"
#include "ui/editors/ExtensionsView.h"
#include "ui/editors/MacPreferencesView.h"
#include "ui/editors/PackagesView.h"
#include "ui/editors/ServicesView.h"
#include "ui/window/AddExtrasSheet.h"
#include "ui/window/CollectionView.h"
#include "ui/window/ListFilterText.h"
#include "ui/window/SetupComparisonBar.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tolva {
namespace {

// The setup alternative of the arguments' destination, or null when the destination is any other
// kind.
const Destination::Setup* setupPlace(const ScreenArguments& arguments)
{
    return std::get_if<Destination::Setup>(&arguments.destination.value);
}

} // namespace

SetupView::SetupView(AppModel& model, const ListFilterText& listFilter, FilePanel& panel, ScreenArguments arguments,
                     QWidget* parent)
    : Screen(model, listFilter, std::move(arguments), parent)
    , m_panel(panel)
    , m_content(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("setupView"));
    // A setup the model doesn't have yet keeps only its id; follow looks it up again by that id on
    // every model signal.
    if (const Destination::Setup* place = setupPlace(this->arguments())) {
        if (const SavedSetup* found = findSetup(model, place->id))
            m_setup = *found;
        else
            m_setup.id = place->id;
    }
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);

    // The setup, and whatever its entries and the comparison are made of.
    for (const auto changed :
         {&AppModel::setupsChanged, &AppModel::installedChanged, &AppModel::installedErrorChanged,
          &AppModel::homebrewChanged, &AppModel::catalogStateChanged, &AppModel::appStoreEntriesChanged,
          &AppModel::tapsChanged}) {
        // Each of these signals re-reads the setup and redraws; for the editors, follow stops
        // after the heading.
        connect(&model, changed, this, &SetupView::follow);
    }
    // The filter reaches only the Apps & Tools list, since m_collection is null in every other
    // section.
    connect(&listFilter, &ListFilterText::changed, this, [this](const QString& text) {
        if (m_collection)
            m_collection->setFilter(text);
    });
    showSection();
}

SetupView::~SetupView()
{
    // The sheet belongs to this screen and goes with it.
    delete m_extrasSheet.data();
}

void SetupView::setArguments(const ScreenArguments& arguments)
{
    Screen::setArguments(arguments);
    // Only a change of section replaces the page; the same section keeps its widgets and is just
    // refreshed.
    if (section() != m_shownSection)
        showSection();
    else
        follow();
}

SetupSection SetupView::section() const
{
    const Destination::Setup* place = setupPlace(arguments());
    // Arguments without a setup destination fall back to Apps & Tools.
    return place ? place->section : SetupSection::packages;
}

QString SetupView::savedText(const SavedSetup& setup)
{
    return tr("Saved %1").arg(LocaleFormat::abbreviatedDate(setup.createdAt.toDateTime()));
}

void SetupView::reviewExtras()
{
    // Nothing to offer without a comparison.
    if (m_extrasSheet || !m_drift)
        return;
    // The sheet is given the extra items of the drift that follow last drew, not a new comparison.
    auto* sheet = new AddExtrasSheet(model(), m_setup, m_drift->extra, dialogStack::sheetParent(this));
    m_extrasSheet = sheet;
    // Deleted after it finishes, which nulls m_extrasSheet and lets the next request open a new
    // sheet.
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->open();
}

void SetupView::showSection()
{
    const SetupSection shown = section();
    // Recorded so setArguments can tell whether later arguments change the section.
    m_shownSection = shown;
    if (m_page) {
        // The old page may be running the handler that led here (a link to
        // another section): it goes once control is back in the event loop.
        m_page->hide();
        m_content->removeWidget(m_page);
        m_page->deleteLater();
    }
    // Cleared before the new page is built, so follow and the accessors never reach widgets of the
    // page being torn down.
    m_collection = nullptr;
    m_bar = nullptr;
    m_editor = nullptr;
    m_page = new QWidget(this);
    auto* page = new QVBoxLayout(m_page);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    AppModel& model = this->model();
    // Copied by value so the editor's link below doesn't depend on m_setup.
    const QUuid id = m_setup.id;
    switch (shown) {
    case SetupSection::packages:
        m_collection = new CollectionView(model, m_panel, {}, nullptr, m_page);
        m_collection->setFilter(listFilter().text());
        m_bar = new SetupComparisonBar(m_page);
        connect(m_bar, &SetupComparisonBar::addRequested, this, &SetupView::reviewExtras);
        page->addWidget(m_collection, 1);
        page->addWidget(m_bar);
        break;
    case SetupSection::services:
        m_editor = new ServicesView(model, m_setup, m_page);
        break;
    case SetupSection::extensions: {
        // The link holds the model weakly and does nothing once it is gone; it leads to the
        // dotfiles section of the same setup.
        QPointer<AppModel> target(&model);
        m_editor = new ExtensionsView(model, m_setup, [target, id] {
            if (target)
                target->setReveal(Destination::setup(id, SetupSection::dotfiles));
        }, m_page);
        break;
    }
    case SetupSection::globalPackages:
        m_editor = new PackagesView(model, m_setup, m_page);
        break;
    case SetupSection::dotfiles:
        m_editor = new DotfilesView(model, m_setup, m_panel, m_page);
        break;
    case SetupSection::preferences:
        m_editor = new MacPreferencesView(model, m_setup, m_panel, m_page);
        break;
    }
    // Apps & Tools has no editor; its list and bar were already added in the switch.
    if (m_editor)
        page->addWidget(m_editor, 1);
    m_content->addWidget(m_page);
    // Fills the new page at once rather than waiting for the next model signal.
    follow();
}

void SetupView::follow()
{
    const AppModel& model = this->model();
    // A setup the model no longer has stays as it was last seen.
    if (const SavedSetup* found = findSetup(model, m_setup.id))
        m_setup = *found;
    const SetupSection shown = section();
    // Outside Apps & Tools the section's title goes with the setup's name.
    setHeading(m_setup.name, shown == SetupSection::packages ? QString() : tolva::title(shown));

    // The editors follow the stored setup themselves.
    if (!m_collection)
        return;

    // Every item, those ruled "remove" too, in the setup's order.
    QList<CatalogEntry> entries;
    entries.reserve(m_setup.items.size());
    for (const Item& item : std::as_const(m_setup.items))
        entries.append(model.displayEntry(item));
    m_collection->setInputs(CollectionView::Inputs{QStringLiteral("square.stack"), m_setup.name, savedText(m_setup),
                                                   std::move(entries), m_setup, std::nullopt});
    // Kept for reviewExtras as well as drawn in the bar.
    m_drift = model.setupStatus(m_setup);
    m_bar->setDrift(m_drift);
}

AddExtrasSheet* SetupView::extrasSheet() const
{
    return m_extrasSheet;
}

} // namespace tolva
