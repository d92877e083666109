/*
 * Shows the assistant's review page as a scroll area holding one column: a centred summary with a
 * title and a note, above a grid of tiles, one per pick. The constructor builds the column and
 * hands the picks to setPicks, which matches the grid's tiles to the new list and then calls
 * follow. follow rewrites the summary for an empty or non-empty list and reloads every tile's
 * entry from the model. It runs again whenever the model reports a change to the catalogue state
 * or the App Store entries. A tile's click calls the remove function with its item and leaves
 * m_picks alone; the list only changes when setPicks is called again.
 */
#include "ui/run/ReviewPage.h"

#include "ui/common/Style.h"
#include "ui/run/AppTile.h"
#include "ui/run/AppTileGrid.h"
#include "ui/run/CentredColumn.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tolva {

// m_model is a QPointer, so setPicks and follow check it before each use and fall back if the
// model has been destroyed.
ReviewPage::ReviewPage(AppModel& model, QList<Item> picks, std::function<void(const Item&)> remove, QWidget* parent)
    : QScrollArea(parent)
    , m_model(&model)
    , m_remove(std::move(remove))
    , m_title(new QLabel())
    , m_note(new QLabel())
    , m_grid(new AppTileGrid())
{
    setObjectName(QStringLiteral("reviewPage"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // Together these keep the column as wide as the viewport, so the page only ever scrolls
    // vertically.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* column = new QWidget();
    column->setObjectName(QStringLiteral("reviewColumn"));
    m_title->setObjectName(QStringLiteral("reviewTitle"));
    m_title->setFont(style::font(style::TextStyle::largeTitle, QFont::Bold));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    m_note->setObjectName(QStringLiteral("reviewNote"));
    m_note->setFont(style::font(style::TextStyle::title3));
    m_note->setAlignment(Qt::AlignHCenter);
    m_note->setWordWrap(true);
    style::setTextColor(*m_note, style::SystemColor::secondary);
    auto* summary = new QWidget();
    auto* summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->setSpacing(style::points(10));
    summaryLayout->addWidget(m_title);
    summaryLayout->addWidget(m_note);

    m_grid->setParent(column);
    auto* layout = new QVBoxLayout(column);
    const int margin = style::points(40);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(style::points(28));
    // m_summary is kept so that follow can ask it to update its geometry after the texts change.
    m_summary = new CentredColumn(summary, style::points(560), column);
    layout->addWidget(m_summary);
    layout->addWidget(m_grid);
    layout->addStretch(1);
    setWidget(column);
    // With the viewport not painting its own background, the surface behind the scroll area shows
    // through.
    viewport()->setAutoFillBackground(false);

    // Entries the catalogue brings later replace the made-up ones.
    connect(&model, &AppModel::catalogStateChanged, this, [this] { follow(); });
    connect(&model, &AppModel::appStoreEntriesChanged, this, [this] { follow(); });
    // This call comes last because setPicks and follow use the grid and m_summary. Here the grid
    // is still empty, so every pick gets a new tile.
    setPicks(std::move(picks));
}

// Tiles whose item is still picked are reused in the new order; all others are dropped. Example:
// tiles A, B, C with new picks [C, A, D] drop B, reuse C and A, make a tile for D, and give the
// grid C, A, D.
void ReviewPage::setPicks(QList<Item> picks)
{
    m_picks = std::move(picks);
    QList<AppTile*> kept;
    for (AppTile* tile : m_grid->tiles()) {
        if (m_picks.contains(tile->entry().item)) {
            kept.append(tile);
        } else {
            // The tile may be the one whose click removed it.
            tile->hide();
            // hide takes the tile out of view at once, while deletion waits until control returns
            // to the event loop.
            tile->deleteLater();
        }
    }
    QList<AppTile*> tiles;
    for (const Item& pick : std::as_const(m_picks)) {
        const auto found = std::find_if(kept.cbegin(), kept.cend(),
                                        [&](const AppTile* tile) { return tile->entry().item == pick; });
        if (found != kept.cend()) {
            tiles.append(*found);
            continue;
        }
        // The lambda gets its own copy of the item, because the next setPicks replaces m_picks.
        const Item item = pick;
        // Without a model, the tile gets a CatalogEntry built from the item alone.
        const CatalogEntry entry = m_model ? m_model->displayEntry(item) : CatalogEntry{item, QString()};
        tiles.append(new AppTile(entry, true, false, [this, item] {
            // If no remove function was given, a click on the tile does nothing.
            if (m_remove)
                m_remove(item);
        }));
    }
    m_grid->setTiles(tiles);
    // follow runs after setTiles, so its reload of entries also reaches the tiles just made.
    follow();
}

QList<AppTile*> ReviewPage::tiles() const
{
    return m_grid->tiles();
}

void ReviewPage::follow()
{
    if (m_picks.isEmpty()) {
        m_title->setText(tr("Nothing picked"));
        m_note->setText(tr("That's fine: browse apps, kits and the App Store any time from the sidebar."));
    } else {
        m_title->setText(tr("Ready to install"));
        m_note->setText(tr("Tolva installs these one by one. Apps that need approval ask for Touch ID or your "
                           "password."));
    }
    // Another text may take another number of lines.
    m_summary->updateGeometry();
    // Without a model, the texts still change but the tiles keep the entries they have.
    if (!m_model)
        return;
    // A tile is told to load its icon only when the catalogue state's kind is ready.
    const bool ready = m_model->catalogState().kind() == AppModel::CatalogState::Kind::ready;
    for (AppTile* tile : m_grid->tiles()) {
        // Each tile's entry is read again, not only the new tiles', so a catalogue change reaches
        // tiles made before it.
        tile->setEntry(m_model->displayEntry(tile->entry().item));
        tile->setLoadsIcon(ready);
    }
}

} // namespace tolva
