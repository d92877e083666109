/*
 * Shows one tap's items as a collection that carries a Refresh button. follow() looks the tap up
 * by the name in the screen's arguments whenever the taps, the catalog or the App Store entries
 * change. It keeps the last listing it found and feeds the collection a heading, a summary and the
 * tap's items as display entries. refresh() adds the tap again by name through a background task.
 */
#include "ui/window/TapView.h"

#include "model/Ref.h"
#include "ui/common/StartTask.h"
#include "ui/window/CollectionView.h"
#include "ui/window/ListFilterText.h"
#include "ui/window/ScreenRoutes.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tolva {
namespace {

// Gives an empty name when the destination is not a tap.
QString tapName(const ScreenArguments& arguments)
{
    const auto* tap = std::get_if<Destination::Tap>(&arguments.destination.value);
    return tap ? tap->name : QString();
}

} // namespace

TapView::TapView(AppModel& model, const ListFilterText& listFilter, FilePanel& panel, ScreenArguments arguments,
                 QWidget* parent)
    : Screen(model, listFilter, std::move(arguments), parent)
    , m_refresh(new QPushButton(tr("Refresh")))
{
    setObjectName(QStringLiteral("tapView"));
    m_refresh->setObjectName(QStringLiteral("refreshTap"));
    m_refresh->setAutoDefault(false);
    connect(m_refresh, &QPushButton::clicked, this, &TapView::refresh);
    // The Refresh button is handed to the collection view instead of being added to this screen's
    // layout.
    m_collection = new CollectionView(model, panel, {}, m_refresh, this);
    listFilter.applyTo(m_collection, &CollectionView::setFilter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_collection);

    for (const auto changed :
         {&AppModel::tapsChanged, &AppModel::catalogStateChanged, &AppModel::appStoreEntriesChanged}) {
        connect(&model, changed, this, &TapView::follow);
    }
    follow();
}

QString TapView::summary(const TapListing& tap)
{
    const QString counts = tr("%1 command-line tools, %2 apps")
                               .arg(QString::number(tap.formulae.size()), QString::number(tap.casks.size()));
    // Only an owner/repo name, as adding a tap stores it, has an address; a
    // name edited into the taps file shows its counts alone.
    const bool isTapName = [&] {
        try {
            Ref::checkedTap(tap.name);
            return true;
        } catch (const RefError&) {
            return false;
        }
    }();
    const std::optional<QUrl> repository
        = isTapName ? TapListing::repositoryURL(tap.name) : std::optional<QUrl>();
    if (!repository)
        return counts;
    // The address as written: the host, then the path with its escapes.
    const QString address = repository->host(QUrl::FullyEncoded) + repository->path(QUrl::FullyEncoded);
    return tr("%1 \u00b7 %2").arg(counts, address);
}

void TapView::refresh()
{
    // Falls back to the name in the arguments when no listing was ever found, so Refresh can still
    // add a tap the model does not list.
    const QString name = m_tap ? m_tap->name : tapName(arguments());
    QPointer<AppModel> target(&model());
    startTask(model(), [target, name]() -> QCoro::Task<void> {
        if (target)
            co_await target->addTap(name);
    });
}

void TapView::follow()
{
    // When the lookup finds nothing, m_tap keeps the listing it held before.
    if (const TapListing* found = screenRoutes::findTap(model(), tapName(arguments())))
        m_tap = *found;
    // Until a listing is found, the screen sets no heading and gives the collection no inputs.
    if (!m_tap)
        return;
    const TapListing& tap = *m_tap;
    setHeading(tap.name);
    QList<CatalogEntry> entries;
    for (const Item& item : tap.items())
        entries.append(model().displayEntry(item));
    m_collection->setInputs(CollectionView::Inputs{QStringLiteral("shippingbox"), tap.name, summary(tap),
                                                   std::move(entries), std::nullopt, std::nullopt});
}

} // namespace tolva
