/*
 * Builds one assistant step as a scrollable column with a header, a loading indicator and a grid
 * with one tile per step option, in option order. The tiles are made once in the constructor.
 * After that, follow() pairs tiles with options by index and refreshes each tile's entry, icon
 * loading, picked mark and installed mark. It runs at construction, on setPicks, and on the
 * model's catalogue, App Store entries and installed signals. A click only calls the toggle
 * callback; the marks change when the assistant calls setPicks.
 */
#include "ui/run/StepPage.h"

#include "ui/common/PlainText.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/run/AppTile.h"
#include "ui/run/AppTileGrid.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tolva {

StepPage::StepPage(AppModel& model, OnboardingStep step, QList<Item> picks, std::function<void(const Item&)> toggle,
                   QWidget* parent)
    : QScrollArea(parent)
    , m_model(&model)
    , m_step(std::move(step))
    , m_picks(std::move(picks))
    , m_toggle(std::move(toggle))
    , m_loading(new ProgressIndicator(tr("Loading apps…")))
    , m_grid(new AppTileGrid())
{
    setObjectName(QStringLiteral("stepPage"));
    setFrameShape(QFrame::NoFrame);
    // With a resizable widget the column follows the viewport's width. With the horizontal
    // scrollbar off, the page scrolls only vertically.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* column = new QWidget();
    column->setObjectName(QStringLiteral("stepColumn"));
    column->setAutoFillBackground(false);
    auto* symbol = new QLabel(column);
    symbol->setObjectName(QStringLiteral("stepSymbol"));
    symbol->setAlignment(Qt::AlignHCenter);
    symbol->setPixmap(symbols::pixmap(m_step.symbol, style::points(36),
                                      style::color(style::SystemColor::accent, palette()), devicePixelRatioF()));
    auto* title = plainText::label(plainText::forLine(m_step.title), column);
    title->setObjectName(QStringLiteral("stepTitle"));
    title->setFont(style::font(style::TextStyle::largeTitle, QFont::Bold));
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    auto* subtitle = plainText::label(plainText::forLines(m_step.subtitle), column);
    subtitle->setObjectName(QStringLiteral("stepSubtitle"));
    subtitle->setFont(style::font(style::TextStyle::title3));
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    style::setTextColor(*subtitle, style::SystemColor::secondary);
    auto* header = new QVBoxLayout();
    header->setSpacing(style::points(10));
    header->addWidget(symbol);
    header->addWidget(title);
    header->addWidget(subtitle);

    m_loading->setParent(column);
    m_grid->setParent(column);
    auto* layout = new QVBoxLayout(column);
    const int margin = style::points(40);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(style::points(28));
    layout->addLayout(header);
    // The indicator takes stretch 1 so it fills the free space while shown. The trailing stretch
    // pushes the grid to the top once the indicator is hidden.
    layout->addWidget(m_loading, 1);
    layout->addWidget(m_grid);
    layout->addStretch(1);
    setWidget(column);
    // The page shows on the window's own background.
    viewport()->setAutoFillBackground(false);

    QList<AppTile*> tiles;
    for (const Item& option : std::as_const(m_step.options)) {
        // A copy captured by value, so each tile's lambda keeps its own Item rather than a
        // reference into the options list.
        const Item item = option;
        tiles.append(new AppTile(model.displayEntry(item), false, false, [this, item] {
            // An empty std::function would throw if called, so clicks do nothing without a
            // callback.
            if (m_toggle)
                m_toggle(item);
        }));
    }
    m_grid->setTiles(tiles);

    connect(&model, &AppModel::catalogStateChanged, this, [this] { follow(); });
    connect(&model, &AppModel::appStoreEntriesChanged, this, [this] { follow(); });
    connect(&model, &AppModel::installedChanged, this, [this] { follow(); });
    follow();
}

void StepPage::setPicks(QList<Item> picks)
{
    m_picks = std::move(picks);
    follow();
}

bool StepPage::isLoading() const
{
    // A null model counts as loading, as does any catalogue state other than ready.
    return !m_model || m_model->catalogState().kind() != AppModel::CatalogState::Kind::ready;
}

QList<AppTile*> StepPage::tiles() const
{
    return m_grid->tiles();
}

void StepPage::follow()
{
    const bool loading = isLoading();
    m_loading->setVisible(loading);
    m_grid->setVisible(!loading);
    // Visibility is settled first, so a missing model still shows the loading indicator.
    if (!m_model)
        return;
    const QList<AppTile*>& tiles = m_grid->tiles();
    // Bounded by both list lengths, so a tile without an option, or an option without a tile, is
    // skipped.
    for (qsizetype index = 0; index < tiles.size() && index < m_step.options.size(); ++index) {
        const Item& item = m_step.options.at(index);
        AppTile* tile = tiles.at(index);
        // The entry first: the icon loads for the entry the tile has.
        tile->setEntry(m_model->displayEntry(item));
        // Icons load only once the catalogue is ready.
        tile->setLoadsIcon(!loading);
        // Picked means the assistant's list contains an equal Item.
        tile->setPicked(m_picks.contains(item));
        tile->setInstalled(m_model->isInstalled(item));
    }
}

} // namespace tolva
