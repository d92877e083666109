/*
 * Builds the selection bar's row of controls and keeps it in step with the model. Each of eight
 * model signals reruns follow, which recounts the selection, sorts it into installed, missing and
 * updatable parts, and sets the text, visibility and enabled state of the labels and buttons. The
 * installed and updatable parts that follow keeps are what Uninstall and Update act on, so a click
 * acts on the selection as last shown. Install goes through one window-modal InstallConfirmation
 * at a time, tracked by a guarded pointer that is cleared when the dialog finishes. The model is
 * held by QPointer, so handlers check it is still there before using it.
 */
#include "ui/window/SelectionBar.h"

#include "ui/common/DialogStack.h"
#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/items/FilePanels.h"
#include "ui/window/InstallConfirmation.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolva {
namespace {

// The summary as a plain button: its two lines are its face.
class SummaryButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // Sized by its layout, the two stacked labels, so the whole summary fits; without a layout it
    // falls back to the push button's own hint. The minimum equals the hint, so the row never
    // squeezes the summary below what its labels need.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Skips the push button's own painting entirely and draws only a focus frame, and only while
    // focused, so the labels inside stay the whole face.
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
};

// The selected items for which test holds, kept in selection order; an empty selection gives an
// empty list.
template <typename Test>
QList<Item> selectedWhere(const AppModel& model, Test test)
{
    QList<Item> items;
    for (const Item& item : model.selection()) {
        if (test(item))
            items.append(item);
    }
    return items;
}

} // namespace

// Looks up each item's canonical form in the installed set, not the item as picked.
QList<Item> SelectionBar::installedPart(const AppModel& model)
{
    return selectedWhere(model,
                         [&model](const Item& item) { return model.installed().contains(model.canonicalItem(item)); });
}

QList<Item> SelectionBar::missingPart(const AppModel& model)
{
    return selectedWhere(model, [&model](const Item& item) { return !model.isInstalled(item); });
}

// An item counts only when the updates map holds an entry for its canonical form and that update
// is not held; a held update leaves the item out of Update.
QList<Item> SelectionBar::updatablePart(const AppModel& model)
{
    return selectedWhere(model, [&model](const Item& item) {
        const auto update = model.updates().constFind(model.canonicalItem(item));
        return update != model.updates().cend() && !update->isHeld;
    });
}

SelectionBar::SelectionBar(AppModel& model, FilePanel& panel, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_panel(panel)
    , m_review(new SummaryButton(this))
    , m_summary(plainText::label(QString(), m_review))
    , m_installed(plainText::label(QString(), m_review))
    , m_clear(new QPushButton(tr("Clear"), this))
    , m_save(new QToolButton(this))
    , m_saveMenu(new QMenu(m_save))
    , m_uninstall(new QPushButton(this))
    , m_primary(new QPushButton(this))
{
    setObjectName(QStringLiteral("selectionBar"));
    // The bar draws its own background in paintEvent with style::paintBar.
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // 1. The summary, which shows the Selected screen.
    m_review->setObjectName(QStringLiteral("reviewSelection"));
    m_review->setFlat(true);
    m_review->setToolTip(tr("Review the selection"));
    m_review->setCursor(Qt::PointingHandCursor);
    // The layout is set on the button itself; SummaryButton's size hints read it back.
    auto* summary = new QVBoxLayout(m_review);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(style::points(2));
    m_summary->setObjectName(QStringLiteral("selectionSummary"));
    m_summary->setFont(style::font(style::TextStyle::headline));
    m_installed->setObjectName(QStringLiteral("alreadyInstalled"));
    m_installed->setFont(style::font(style::TextStyle::callout));
    style::setTextColor(*m_installed, style::SystemColor::secondary);
    summary->addWidget(m_summary);
    summary->addWidget(m_installed);
    connect(m_review, &QPushButton::clicked, this, &SelectionBar::reviewRequested);

    // 3. Clear, at once.
    m_clear->setObjectName(QStringLiteral("clearSelection"));
    style::makeDestructive(*m_clear);
    // The guarded model is checked first, since the bar may outlive it.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->setSelection({});
    });

    // 4. Save, a menu at its natural size.
    m_save->setObjectName(QStringLiteral("saveSelection"));
    m_save->setText(tr("Save"));
    m_save->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_save->setPopupMode(QToolButton::InstantPopup);
    m_save->setMenu(m_saveMenu);
    m_save->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_saveMenu->setObjectName(QStringLiteral("saveMenu"));
    // Copied into each Save lambda, so an entry triggered after the model is gone does nothing.
    QPointer<AppModel> target(&model);
    connect(m_saveMenu->addAction(tr("Save as Setup\u2026")), &QAction::triggered, this, [target] {
        if (target)
            target->setNamePrompt(AppModel::NamePrompt::newSetup(target->selection(), tr("My setup")));
    });
    connect(m_saveMenu->addAction(tr("Save as Kit\u2026")), &QAction::triggered, this, [target] {
        if (target)
            target->setNamePrompt(AppModel::NamePrompt::newKit(target->selection()));
    });
    FilePanel* files = &m_panel;
    connect(m_saveMenu->addAction(tr("Export Brewfile\u2026")), &QAction::triggered, this, [target, files] {
        if (!target)
            return;
        // The selection is copied at click time, so the export writes what was selected then, even
        // if the selection changes while the file panel is open.
        const QList<Item> items = target->selection();
        // The task tests the guard again before handing the model to the exporter.
        startTask(*target, [target, files, items]() -> QCoro::Task<void> {
            if (target)
                co_await filePanels::exportBrewfile(*target, *files, items);
        });
    });

    // 5. Uninstall what Homebrew or the App Store lists; the window asks.
    m_uninstall->setObjectName(QStringLiteral("uninstallSelection"));
    style::makeDestructive(*m_uninstall);
    connect(m_uninstall, &QPushButton::clicked, this, [this] {
        // Removes the installed part as follow last computed it; the empty check keeps a click
        // from asking to remove nothing.
        if (m_model && !m_installedPart.isEmpty())
            m_model->setItemsToRemove(m_installedPart);
    });

    // 6. Install… or Update, filled with the accent.
    m_primary->setObjectName(QStringLiteral("primarySelectionAction"));
    style::makeProminent(*m_primary);
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, [this] { runPrimary(); });
    // Return acts while the bar has the focus; elsewhere lists keep the key.
    auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // Clicks the button rather than calling runPrimary, so Return takes the same path as the mouse
    // and only while the button is shown and enabled.
    connect(returnKey, &QShortcut::activated, this, [this] {
        if (m_primary->isVisible() && m_primary->isEnabled())
            m_primary->click();
    });

    // Enlarged before the Save button's height is measured below, so the menu button matches the
    // enlarged push buttons; measuring first would give the smaller height.
    for (QWidget* control : {static_cast<QWidget*>(m_clear), static_cast<QWidget*>(m_save),
                             static_cast<QWidget*>(m_uninstall), static_cast<QWidget*>(m_primary)})
        style::makeLarge(*control);
    // The menu button as tall as the push buttons beside it.
    m_save->setFixedHeight(std::max(m_clear->minimumHeight(), m_clear->sizeHint().height()));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(style::points(20), style::points(12), style::points(20), style::points(12));
    row->setSpacing(style::points(12));
    row->addWidget(m_review, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    row->addWidget(m_save, 0, Qt::AlignVCenter);
    row->addWidget(m_uninstall, 0, Qt::AlignVCenter);
    row->addWidget(m_primary, 0, Qt::AlignVCenter);

    // Any of these can change what the parts hold, the labels' counts or whether an action is
    // allowed; follow recomputes everything at once.
    for (auto changed : {&AppModel::selectionChanged, &AppModel::installedChanged, &AppModel::updatesChanged,
                         &AppModel::isInstallingChanged, &AppModel::homebrewChanged, &AppModel::catalogStateChanged,
                         &AppModel::appStoreEntriesChanged, &AppModel::tapsChanged})
        connect(&model, changed, this, [this] { follow(); });
    // Brings the bar up to date before the first signal arrives.
    follow();
}

void SelectionBar::follow()
{
    if (!m_model)
        return;
    const AppModel& model = *m_model;
    const QList<Item>& selection = model.selection();
    const int count = int(selection.size());
    // Shown in the window only while there is a selection; a bar that is a
    // window of its own stays as its owner put it.
    if (!isWindow())
        setVisible(count > 0);
    if (count == 0 && m_confirmation)
        m_confirmation->reject(); // the bar and what it asked go together

    m_summary->setText(tr("%n items selected", nullptr, count));
    const QList<Item> alreadyInstalled
        = selectedWhere(model, [&model](const Item& item) { return model.isInstalled(item); });
    // The line shows only when some selected item is installed; its tooltip lists their display
    // titles.
    m_installed->setVisible(!alreadyInstalled.isEmpty());
    m_installed->setText(tr("%n already installed", nullptr, model.installedSelectionCount()));
    QStringList installedTitles;
    installedTitles.reserve(alreadyInstalled.size());
    for (const Item& item : alreadyInstalled)
        installedTitles.append(model.displayEntry(item).title);
    m_installed->setToolTip(plainText::listForToolTip({}, installedTitles));

    // Kept for the Uninstall click. With five selected and two installed the button reads
    // "Uninstall 2…"; with all five installed it reads "Uninstall…". It is enabled only with
    // Homebrew present and no install running.
    m_installedPart = installedPart(model);
    const int installedCount = int(m_installedPart.size());
    m_uninstall->setVisible(installedCount > 0);
    m_uninstall->setText(installedCount == count ? tr("Uninstall\u2026")
                                                 : tr("Uninstall %n\u2026", nullptr, installedCount));
    m_uninstall->setEnabled(!model.isInstalling() && model.homebrew());

    m_updatablePart = updatablePart(model);
    // Install wins over Update: with one item missing and three updatable the button reads
    // "Install…". Update shows only when nothing is missing, and with neither the button hides.
    if (!missingPart(model).isEmpty()) {
        m_primaryAction = Primary::install;
        m_primary->setText(tr("Install\u2026"));
    } else if (!m_updatablePart.isEmpty()) {
        m_primaryAction = Primary::update;
        const int updates = int(m_updatablePart.size());
        // With five selected and two updatable this gives "Update 2"; with all five updatable,
        // plain "Update".
        m_primary->setText(updates == count ? tr("Update") : tr("Update %n", nullptr, updates));
    } else {
        m_primaryAction = Primary::none;
    }
    m_primary->setVisible(m_primaryAction != Primary::none);
    // Disabled, not hidden, while an install runs, so the row keeps its shape.
    m_primary->setEnabled(!model.isInstalling());
}

void SelectionBar::runPrimary()
{
    // Checked again here, because Return and direct calls can reach this while an install has
    // started since follow last ran.
    if (!m_model || m_model->isInstalling())
        return;
    switch (m_primaryAction) {
    case Primary::install:
        confirmInstall();
        break;
    case Primary::update:
        // Update starts a run at once over the updatable part as last shown, without a
        // confirmation.
        startRun(*m_model, AppModel::RunKind::update(m_updatablePart));
        break;
    case Primary::none:
        break;
    }
}

void SelectionBar::confirmInstall()
{
    // One confirmation at a time: a request while one is open returns without a second dialog.
    if (!m_model || m_confirmation)
        return;
    // Parented to the sheet parent from dialogStack rather than to the bar.
    auto* confirmation = new InstallConfirmation(*m_model, dialogStack::sheetParent(this));
    m_confirmation = confirmation;
    // Any ending, by a button or by the window, lets the bar ask again.
    connect(confirmation, &QDialog::finished, this, [this, confirmation] {
        // Compared before clearing, so a late finish from an older dialog cannot clear a newer
        // one's pointer; deleteLater lets the finished signal finish delivering before the dialog
        // goes.
        if (m_confirmation == confirmation)
            m_confirmation = nullptr;
        confirmation->deleteLater();
    });
    // Window-modal, shown without a second event loop.
    confirmation->open();
}

// Paints the shared bar background; the child controls draw over it.
void SelectionBar::paintEvent(QPaintEvent*)
{
    style::paintBar(*this);
}

} // namespace tolva
