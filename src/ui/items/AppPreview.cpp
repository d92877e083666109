/*
 * A modal sheet for one catalog entry. It holds a header (icon, title, summary, status pill, kind
 * line), a scrolling details area and a bar of actions. The constructor builds the sheet, draws
 * the loading state and ties `followModel` to the model's signals, so the pill and buttons track
 * installs, updates, selection and Homebrew. Each show starts two cancellable loads: the registry
 * details and the facts read from the app on this Mac. Each load writes its member and rebuilds
 * only its own part, and only while its run is live and the sheet exists. `done` stops both loads,
 * and the install, update and uninstall actions close the sheet before they act on the model.
 */
#include "ui/items/AppPreview.h"

#include "catalog/DetailsFetch.h"
#include "catalog/InstalledApps.h"
#include "system/CancellationError.h"
#include "system/UrlError.h"
#include "ui/common/ConsoleView.h"
#include "ui/common/DataLabels.h"
#include "ui/common/DisplayVersion.h"
#include "ui/common/PlainText.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/items/ExpandableText.h"
#include "ui/items/FactCard.h"
#include "ui/items/ItemIcon.h"
#include "ui/items/ItemRow.h"
#include "ui/items/ListingView.h"
#include "ui/items/Screenshots.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tolva {
namespace {

// One gap, used both by the outer stack and by the details area, so that every section sits the
// same distance apart whichever layout holds it.
constexpr int sectionSpacing = style::points(28);

// A stop request, or a request aborted on the way, brings no result.
bool isCancellation(const std::exception_ptr& failure)
{
    // Rethrowing is how the stored failure's type is inspected. A cancelled URL request or a
    // CancellationError counts as a stop; any other error is reported as a real failure.
    try {
        std::rethrow_exception(failure);
    } catch (const UrlError& error) {
        return error.code == UrlError::Code::cancelled;
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

AppPreview::AppPreview(AppModel& model, CatalogEntry entry, QWidget* parent)
    : QDialog(parent)
    , m_model(&model)
    , m_entry(std::move(entry))
{
    setObjectName(QStringLiteral("appPreview"));
    // Control characters are stripped from the title so the window title stays on one line.
    setWindowTitle(plainText::withoutControls(m_entry.title));
    // Window-modal blocks only the parent window, not the whole app.
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    setAutoFillBackground(true);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("previewContent"));
    auto* stack = new QVBoxLayout(content);
    const int padding = style::points(32);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(sectionSpacing);
    stack->addWidget(buildHeader());
    auto* details = new QWidget(content);
    details->setObjectName(QStringLiteral("previewDetails"));
    m_detailsArea = new QVBoxLayout(details);
    m_detailsArea->setContentsMargins(0, 0, 0, 0);
    m_detailsArea->setSpacing(sectionSpacing);
    stack->addWidget(details);
    // The stretch keeps short content at the top of the sheet instead of spreading it over the
    // fixed height.
    stack->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("previewScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget follows the viewport's width, so the wrapping labels wrap at the sheet's
    // edge; horizontal scrolling is therefore turned off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll, 1);
    layout->addWidget(style::divider(this));
    layout->addWidget(buildActions());

    // With no details and no error yet, this draws the loading indicator until the first fetch
    // ends.
    rebuildDetails();
    // Sets the pill and the buttons before the first show. Its call to rebuildFacts returns at
    // once here, because the facts slot only exists once details are loaded.
    followModel();
    // Any of these model changes can alter the pill, the button set or the reading indicator. Each
    // connection uses this sheet as context, so it ends with the sheet.
    for (const auto signal : {&AppModel::updatesChanged, &AppModel::installedChanged, &AppModel::selectedSetChanged,
                              &AppModel::isInstallingChanged, &AppModel::homebrewChanged}) {
        connect(&model, signal, this, &AppPreview::followModel);
    }
}

AppPreview::~AppPreview() = default;

// Loaded details win over an error. A successful load also clears the error, so `failed` means an
// error with no details.
AppPreview::DetailsState AppPreview::detailsState() const
{
    if (m_details)
        return DetailsState::loaded;
    return m_error ? DetailsState::failed : DetailsState::loading;
}

// A pending update outranks the installed mark. An installed item with an update found under its
// canonical item shows "Update installed → latest" instead of "Installed". Neither case gives no
// pill.
std::optional<Pill> AppPreview::statusPill(const AppModel& model, const Item& item)
{
    if (const auto update = model.updates().constFind(model.canonicalItem(item)); update != model.updates().cend()) {
        const QString text = tr("Update %1 \u2192 %2")
                                 .arg(displayVersion(update->installed), displayVersion(update->latest));
        return Pill{text, QStringLiteral("arrow.down"), style::SystemColor::accent};
    }
    if (model.isInstalled(item))
        return Pill::installed();
    return std::nullopt;
}

QString AppPreview::kindLine(const Item& item)
{
    return tr("%1 \u00b7 %2").arg(ItemRow::kindLabel(item), plainText::forLine(item.displayToken()));
}

QString AppPreview::replaceHelp(const QString& latest)
{
    return tr("This copy wasn't installed with Homebrew. Homebrew replaces it with %1 and keeps it updated from then "
              "on.")
        .arg(latest);
}

// Takes only a valid URL with a non-empty host and an http or https scheme in any letter case. A
// mailto link has no host and is refused; "HTTPS" lowercases to "https" and is accepted.
bool AppPreview::isWebLink(const std::optional<QUrl>& url)
{
    if (!url || !url->isValid() || url->host().isEmpty())
        return false;
    const QString scheme = url->scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

// Empty parts are kept, so blank lines in the caveats survive. A trailing newline gives a final
// empty line.
QStringList AppPreview::caveatLines(const QString& caveats)
{
    return caveats.split(u'\n');
}

QWidget* AppPreview::buildHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("previewHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(style::points(20));
    row->setAlignment(Qt::AlignTop);
    row->addWidget(new ItemIcon(m_entry, 96, header), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(style::points(8));
    // A word wider than the header wraps inside itself rather than
    // running under the scroll bar.
    auto* title = new WrappingLabel(m_entry.title, header);
    title->setObjectName(QStringLiteral("previewTitle"));
    title->setFont(style::font(style::TextStyle::largeTitle, QFont::Bold));
    texts->addWidget(title);
    if (m_entry.summary) {
        auto* summary = new WrappingLabel(*m_entry.summary, header);
        summary->setObjectName(QStringLiteral("previewSummary"));
        summary->setFont(style::font(style::TextStyle::title3));
        style::setTextColor(*summary, style::SystemColor::secondary);
        texts->addWidget(summary);
    }

    auto* versionLine = new QHBoxLayout;
    versionLine->setContentsMargins(0, 0, 0, 0);
    versionLine->setSpacing(style::points(8));
    // Created empty; followModel sets its pill or hides it.
    m_statusPill = new PillLabel(Pill{}, header);
    m_statusPill->setObjectName(QStringLiteral("previewStatusPill"));
    versionLine->addWidget(m_statusPill, 0, Qt::AlignVCenter);
    if (m_entry.needsAdmin) {
        auto* admin = new PillLabel(Pill::needsAdmin(), header);
        admin->setObjectName(QStringLiteral("previewNeedsAdmin"));
        versionLine->addWidget(admin, 0, Qt::AlignVCenter);
    }
    QLabel* kind = plainText::label(kindLine(m_entry.item), header);
    kind->setObjectName(QStringLiteral("previewKind"));
    kind->setFont(style::font(style::TextStyle::callout));
    style::setTextColor(*kind, style::SystemColor::tertiary);
    // The kind line can be selected, so its token can be copied.
    kind->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    versionLine->addWidget(kind, 0, Qt::AlignVCenter);
    versionLine->addStretch(1);
    texts->addLayout(versionLine);

    row->addLayout(texts, 1);
    return header;
}

QWidget* AppPreview::buildActions()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("previewActions"));
    auto* row = new QHBoxLayout(bar);
    const int padding = style::points(16);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(style::points(12));

    const auto button = [bar](const QString& name) {
        auto* result = new QPushButton(bar);
        result->setObjectName(name);
        // Return presses nothing here: no action of the sheet is the default.
        result->setAutoDefault(false);
        style::makeLarge(*result);
        return result;
    };

    // The link button exists only for a web homepage, so m_link can be null; App Store items get
    // their own label.
    if (isWebLink(m_entry.homepage)) {
        m_link = button(QStringLiteral("previewLink"));
        m_link->setText(m_entry.item.isMas() ? tr("View in App Store") : tr("Website"));
        m_link->setIcon(symbols::icon(QStringLiteral("safari")));
        style::makeLink(*m_link);
        connect(m_link, &QPushButton::clicked, this, &AppPreview::openHomepage);
        row->addWidget(m_link);
    }
    row->addStretch(1);

    // Every button after the stretch is created here; followModel alone decides which are visible
    // and enabled.
    m_uninstall = button(QStringLiteral("previewUninstall"));
    m_uninstall->setText(tr("Uninstall\u2026"));
    style::makeDestructive(*m_uninstall);
    connect(m_uninstall, &QPushButton::clicked, this, &AppPreview::uninstall);
    row->addWidget(m_uninstall);

    m_toggle = button(QStringLiteral("previewToggleSelection"));
    connect(m_toggle, &QPushButton::clicked, this, &AppPreview::toggleSelection);
    row->addWidget(m_toggle);

    m_update = button(QStringLiteral("previewUpdate"));
    style::makeProminent(*m_update);
    connect(m_update, &QPushButton::clicked, this, &AppPreview::update);
    row->addWidget(m_update);

    m_install = button(QStringLiteral("previewInstall"));
    m_install->setText(tr("Install"));
    style::makeProminent(*m_install);
    connect(m_install, &QPushButton::clicked, this, &AppPreview::install);
    row->addWidget(m_install);

    m_close = button(QStringLiteral("previewClose"));
    m_close->setText(tr("Close"));
    // Escape presses Close, which rejects the dialog and so runs done, stopping the loads.
    m_close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_close);
    return bar;
}

void AppPreview::followModel()
{
    // The model may already be destroyed while the sheet is still open; then the state is left as
    // it is.
    if (!m_model)
        return;
    const AppModel& model = *m_model;
    const Item& item = m_entry.item;

    const std::optional<Pill> pill = statusPill(model, item);
    m_statusPill->setVisible(pill.has_value());
    if (pill)
        m_statusPill->setPill(*pill);

    // This checks only the model's installed list under the canonical item, while `installed` asks
    // isInstalled. Uninstall is offered only for the former.
    const bool installedByHomebrew = model.installed().contains(model.canonicalItem(item));
    const bool installed = model.isInstalled(item);
    const auto update = model.updates().constFind(model.canonicalItem(item));
    const bool pending = update != model.updates().cend();
    const bool hasHomebrew = model.homebrew().has_value();

    m_uninstall->setVisible(installedByHomebrew);
    // Uninstall and Install are disabled during an install or without Homebrew. Update is disabled
    // only during an install.
    m_uninstall->setEnabled(!model.isInstalling() && hasHomebrew);

    m_toggle->setText(model.selectedSet().contains(item) ? tr("Remove from Selection") : tr("Add to Selection"));

    m_update->setVisible(pending);
    m_update->setEnabled(!model.isInstalling());
    if (pending) {
        // An update that is not managed gets its own label and a tooltip saying Homebrew will
        // replace the present copy.
        m_update->setText(update->managed ? tr("Update") : tr("Update with Homebrew"));
        m_update->setToolTip(update->managed ? QString() : plainText::forToolTip(replaceHelp(update->latest)));
    }

    // Install is hidden while an update is pending, so at most one of Update and Install shows.
    m_install->setVisible(!pending && !installed);
    m_install->setEnabled(!model.isInstalling() && hasHomebrew);

    // Whether the item is installed decides whether the facts slot shows the "reading" indicator,
    // so it is redrawn with the buttons.
    rebuildFacts();
}

void AppPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every show starts both loads, each handed the item's icon-store key as its identity.
    startLoads();
}

void AppPreview::done(int result)
{
    // Closing cancels the requests; the presenter clears the preview entry.
    stopLoads();
    QDialog::done(result);
}

void AppPreview::startLoads()
{
    if (!m_model)
        return;
    const QString identity = IconStore::key(m_entry.item);
    // The coroutines copy the entry and the session and hold the sheet through a guarded pointer,
    // because they may run on after the sheet is gone.
    const CatalogEntry entry = m_entry;
    QNetworkAccessManager* session = m_model->fetch().session;
    QPointer<AppPreview> self(this);

    auto loadDetails = [self, session, entry](ViewTask::Run run) -> QCoro::Task<void> {
        const DetailsFetch fetch(session);
        std::optional<AppDetails> loaded;
        std::exception_ptr failure;
        try {
            loaded = co_await fetch.details(entry, run.token());
        } catch (...) {
            failure = std::current_exception();
        }
        // After the await, the sheet is touched only if this run is still live and the sheet still
        // exists.
        if (!run.live() || !self)
            co_return;
        if (loaded) {
            // Success clears any earlier error, so the details state becomes loaded.
            self->m_details = std::move(loaded);
            self->m_error.reset();
        } else if (isCancellation(failure)) {
            co_return;
        } else {
            self->m_error = tr("Couldn't load details: ") + userMessage(failure);
        }
        self->rebuildDetails();
        // Emitted after the rebuild, so listeners see the new layout.
        emit self->contentChanged();
    };
    m_detailsTask.start(identity, std::move(loadDetails));

    auto readFacts = [self, entry](ViewTask::Run run) -> QCoro::Task<void> {
        // Facts exist only when the entry names an app bundle and that app is found on this Mac;
        // otherwise m_local stays empty.
        if (!entry.appBundleName)
            co_return;
        const std::optional<QString> bundle = InstalledApps::installedAppURL(*entry.appBundleName);
        if (!bundle)
            co_return;
        QList<AppDetails::Fact> facts = co_await InstalledApps::installedAppFacts(*bundle, run.token());
        if (!run.live() || !self)
            co_return;
        self->m_local = std::move(facts);
        self->rebuildFacts();
        emit self->contentChanged();
    };
    m_factsTask.start(identity, std::move(readFacts));
}

void AppPreview::stopLoads()
{
    m_detailsTask.stop();
    m_factsTask.stop();
}

void AppPreview::rebuildDetails()
{
    // Everything in the area is deleted, including the facts slot, so the pointer is cleared
    // before any path can use it.
    while (QLayoutItem* item = m_detailsArea->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_factsSlot = nullptr;
    QWidget* area = m_detailsArea->parentWidget();

    // Three states in order: an error with no details shows the error row, no details shows the
    // loading indicator, loaded details show the sections.
    if (!m_details && m_error) {
        auto* failure = new QWidget(area);
        failure->setObjectName(QStringLiteral("previewError"));
        auto* row = new QHBoxLayout(failure);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(style::points(6));
        const QColor secondary = style::color(style::SystemColor::secondary, palette());
        auto* symbol = new QLabel(failure);
        // The symbol is sized to the font's line height so it lines up with the first line of the
        // message.
        const int size = QFontMetrics(font()).height();
        symbol->setPixmap(symbols::pixmap(QStringLiteral("wifi.exclamationmark"), size, secondary, devicePixelRatioF()));
        QLabel* text = plainText::label(plainText::forLines(*m_error), failure);
        text->setObjectName(QStringLiteral("previewErrorText"));
        text->setWordWrap(true);
        style::setTextColor(*text, style::SystemColor::secondary);
        row->addWidget(symbol, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        m_detailsArea->addWidget(failure);
        return;
    }
    if (!m_details) {
        auto* loading = new ProgressIndicator(QString(), ProgressIndicator::Size::regular, area);
        loading->setObjectName(QStringLiteral("previewLoading"));
        loading->setMinimumHeight(style::points(120));
        m_detailsArea->addWidget(loading);
        return;
    }

    const AppDetails& details = *m_details;
    // Screenshots load through the model's network session, so they are skipped once the model is
    // gone.
    if (!details.screenshots.isEmpty() && m_model)
        m_detailsArea->addWidget(new Screenshots(details.screenshots, m_model->fetch().session, area));
    // Fixed texts of the documents: shown as they are, not looked up.
    if (details.about)
        m_detailsArea->addWidget(new ExpandableText(QStringLiteral("About"), *details.about, area));
    if (details.whatsNew)
        m_detailsArea->addWidget(new ExpandableText(QStringLiteral("What's New"), *details.whatsNew, area));
    // The facts slot sits after About and What's New and before the listings; rebuildFacts fills
    // it now and whenever the local facts or the model change.
    m_factsSlot = new QWidget(area);
    m_factsSlot->setObjectName(QStringLiteral("previewFacts"));
    auto* facts = new QVBoxLayout(m_factsSlot);
    facts->setContentsMargins(0, 0, 0, 0);
    m_detailsArea->addWidget(m_factsSlot);
    for (const AppDetails::Listing& listing : details.listings)
        m_detailsArea->addWidget(new ListingView(listing, area));
    if (details.caveats) {
        auto* notes = new QWidget(area);
        notes->setObjectName(QStringLiteral("previewAfterInstalling"));
        auto* stack = new QVBoxLayout(notes);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(style::points(8));
        QLabel* title = plainText::label(tr("After Installing"), notes);
        title->setFont(style::font(style::TextStyle::headline));
        stack->addWidget(title);
        stack->addWidget(new ConsoleView(caveatLines(*details.caveats), style::points(120), notes));
        m_detailsArea->addWidget(notes);
    }
    rebuildFacts();
}

void AppPreview::rebuildFacts()
{
    // Returns until the details have arrived; the local facts alone never draw cards.
    if (!m_factsSlot || !m_details || !m_model)
        return;
    QLayout* layout = m_factsSlot->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QList<AppDetails::Section> cards = m_details->sections;
    // The facts read from this Mac become one more card, "On This Mac", after the registry's
    // sections.
    if (m_local)
        cards.append(AppDetails::Section{QStringLiteral("On This Mac"), *m_local});
    if (!cards.isEmpty()) {
        layout->addWidget(new FactCardColumns(cards, m_factsSlot));
    } else if (m_model->isInstalled(m_entry.item) && m_entry.appBundleName) {
        auto* reading = new ProgressIndicator(tr("Reading the app on this Mac\u2026"), ProgressIndicator::Size::small,
                                              m_factsSlot);
        reading->setObjectName(QStringLiteral("previewReadingFacts"));
        layout->addWidget(reading);
    }
    // An empty slot is hidden, so it adds no extra section gap.
    m_factsSlot->setVisible(layout->count() > 0);
}

void AppPreview::uninstall()
{
    // The model and the item are copied first, because accept closes the sheet.
    QPointer<AppModel> model = m_model;
    const Item item = m_entry.item;
    accept();
    if (!model)
        return;
    // The model owns the wait, so that it outlives the sheet.
    QTimer::singleShot(uninstallDelayMilliseconds, model, [model, item] {
        if (model)
            model->setItemsToRemove(QList<Item>{item});
    });
}

void AppPreview::install()
{
    QPointer<AppModel> model = m_model;
    const Item item = m_entry.item;
    // The sheet closes before the run starts; the run gets the copied item.
    accept();
    if (model)
        startRun(*model, AppModel::RunKind::install({item}));
}

void AppPreview::update()
{
    QPointer<AppModel> model = m_model;
    const Item item = m_entry.item;
    accept();
    if (model)
        startRun(*model, AppModel::RunKind::update({item}));
}

void AppPreview::toggleSelection()
{
    // The sheet stays open; the selectedSetChanged signal brings followModel back to relabel the
    // button.
    if (m_model)
        m_model->toggleSelection(m_entry.item);
}

void AppPreview::openHomepage()
{
    // The URL is checked again before handing it to the system.
    if (isWebLink(m_entry.homepage))
        QDesktopServices::openUrl(*m_entry.homepage);
}

} // namespace tolva
