/*
 * Edits the macOS preferences kept in one saved setup and applies them to this Mac. Preset rows,
 * grouped by their preset group, and a list of custom "other" settings both read and write the
 * single m_preferences list. Every edit passes through setPreferences, which saves to the model
 * and redraws through showPreferences and showBar. The bar's actions (use current values, apply,
 * undo, restart apps, restore a backup) each check m_isBusy, snapshot their inputs, and mark the
 * view busy. Each then runs its work in a startTask coroutine, mostly in the worker pool. When the
 * work finishes, a QPointer guard checks the view still exists before it reports through
 * setFailure or setOutcome.
 */
#include "ui/editors/MacPreferencesView.h"

#include "catalog/LocaleFormat.h"
#include "engine/StepWork.h"
#include "model/Error.h"
#include "model/Json.h"
#include "system/DataFile.h"
#include "system/WorkerThread.h"
#include "ui/common/DialogStack.h"
#include "ui/common/FormPanel.h"
#include "ui/common/MenuButton.h"
#include "ui/common/PlainText.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/editors/FormParts.h"

#include <QAbstractListModel>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace tolva {
namespace {

// A backup is a small JSON document; anything larger is not one.
constexpr qint64 largestBackup = 1024 * 1024;

using Preset = MacPreference::Preset;
using Applied = MacPreferences::Applied;

// Linear search by id. It returns the first match, or -1 when no entry has that id.
qsizetype indexOf(const QList<MacPreference>& preferences, const QString& id)
{
    for (qsizetype index = 0; index < preferences.size(); ++index) {
        if (preferences.at(index).id() == id)
            return index;
    }
    return -1;
}

// Booleans and texts match their own kind; integers and decimals match one
// another as double-precision numbers.
bool matches(const MacPreferenceValue& stored, const MacPreferenceValue& option)
{
    // Integers are widened to double, and otherwise the value's decimal is tried. A value with
    // neither has no amount.
    const auto amount = [](const MacPreferenceValue& value) -> std::optional<double> {
        if (const auto integer = value.integerValue())
            return double(*integer);
        return value.decimalValue();
    };
    // A numeric stored value matches only a numeric option: stored integer 2 matches option
    // decimal 2.0. An option with no amount never matches a number.
    if (const auto storedAmount = amount(stored)) {
        const auto optionAmount = amount(option);
        return optionAmount && *storedAmount == *optionAmount;
    }
    return stored == option;
}

QString failureText(const std::exception& failure)
{
    return localizedDescription(failure);
}

// Runs `work` on the pool into `result`; gives back what it threw, worded.
template <typename Work, typename Result>
QCoro::Task<std::optional<QString>> runInPool(Work work, Result& result)
{
    // `failure` stays empty when the work returns. `result` is assigned only then, so callers read
    // `result` only when no failure came back.
    std::optional<QString> failure;
    try {
        result = co_await worker::inPool(std::move(work));
    } catch (const std::exception& error) {
        // Only std::exception and its subclasses are caught and worded here; anything else leaves
        // the coroutine.
        failure = failureText(error);
    }
    co_return failure;
}

// What an apply or a restore wrote: "Undo" puts it back, and the restart
// names the same apps.
MacPreferencesView::Outcome writtenOutcome(const QString& message, const std::optional<Applied>& result)
{
    // A missing result means nothing was written. The outcome then holds neither an applied plan
    // nor a restart plan, so showBar hides both Undo and Restart.
    std::optional<MacPreferences::Plan> restart;
    if (result)
        restart = result->plan;
    return {message, result, restart};
}

// The bar's own surface under the form.
class BarSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { style::paintBar(*this); }
};

} // namespace

// The setup's other settings, one row each: key over domain, the value and
// the options symbol at the end.
class MacPreferencesView::CustomRows : public QAbstractListModel {
public:
    // Custom roles start just above Qt::UserRole so they never collide with Qt's own roles.
    enum Role { domainRole = Qt::UserRole + 1, valueRole, idRole };

    using QAbstractListModel::QAbstractListModel;

    // A flat list: only the invisible root has rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const MacPreference& setting = m_rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return setting.key;
        case Qt::AccessibleTextRole:
            // The view's translation context is used, so this text is translated alongside the
            // view's own tr() strings.
            return QCoreApplication::translate("tolva::MacPreferencesView", "Options for %1").arg(setting.key);
        case domainRole:
            return setting.domain;
        case valueRole:
            return MacPreference::displayText(setting.value, setting.domain, setting.key);
        case idRole:
            return setting.id();
        default:
            return {};
        }
    }

    const QList<MacPreference>& rows() const { return m_rows; }

    // Rows keep their place when only values change.
    void setRows(const QList<MacPreference>& rows)
    {
        // The order of ids is what decides between a reset and in-place updates.
        const auto ids = [](const QList<MacPreference>& list) {
            QStringList result;
            for (const MacPreference& setting : list)
                result.append(setting.id());
            return result;
        };
        // A different id sequence (an added, removed or reordered setting) resets the whole model.
        // Equal ids update only the rows whose setting changed: editing the value of row 1 of 3
        // emits dataChanged for row 1 alone.
        if (ids(rows) != ids(m_rows)) {
            beginResetModel();
            m_rows = rows;
            endResetModel();
            return;
        }
        for (qsizetype row = 0; row < rows.size(); ++row) {
            if (rows.at(row) != m_rows.at(row)) {
                m_rows[row] = rows.at(row);
                emit dataChanged(index(int(row)), index(int(row)));
            }
        }
    }

private:
    QList<MacPreference> m_rows;
};

class MacPreferencesView::CustomRowDelegate : public QStyledItemDelegate {
public:
    using Options = std::function<void(const QString& id, const QPoint& where)>;

    CustomRowDelegate(Options options, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_options(std::move(options))
    {
    }

    // One fixed height for every row. showPreferences also uses it to size the list to exactly its
    // rows.
    static int rowHeight() { return style::points(46); }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), rowHeight()};
    }

    // Where the options symbol stands in a row.
    static QRect symbolRect(const QRect& row)
    {
        const int size = style::points(18);
        // A square of 18 points at the row's right edge, centred vertically. For a row whose right
        // pixel is 399, the symbol spans x 382 to 399.
        return {row.right() - size + 1, row.center().y() - size / 2, size, size};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const QRect row = option.rect;
        const QPalette& palette = option.palette;
        const QRect symbol = symbolRect(row);
        symbols::paint(*painter, symbol, QStringLiteral("ellipsis.circle"),
                       style::color(style::SystemColor::accent, palette));

        const QString value = plainText::forLine(index.data(CustomRows::valueRole).toString());
        const QFont body = style::font(style::TextStyle::body);
        const QFontMetrics bodyMetrics(body);
        // The value takes its text width plus 2 points, but never more than a third of the row.
        // With a 300-wide row and a value needing 150, it gets 100 and is elided.
        const int valueRoom = std::min(bodyMetrics.horizontalAdvance(value) + style::points(2), row.width() / 3);
        const QRect valueRect(symbol.left() - style::points(8) - valueRoom, row.top(), valueRoom, row.height());
        const int oneLine = Qt::AlignVCenter | Qt::TextSingleLine;
        painter->setFont(body);
        painter->setPen(style::color(style::SystemColor::secondary, palette));
        painter->drawText(valueRect, Qt::AlignRight | oneLine,
                          bodyMetrics.elidedText(value, Qt::ElideRight, valueRect.width()));

        // Key and domain fill what is left, from the row's left edge to 12 points before the
        // value, inset 5 points at top and bottom.
        const QRect labels(row.left(), row.top() + style::points(5), valueRect.left() - style::points(12) - row.left(),
                           row.height() - style::points(10));
        const QFont caption = style::font(style::TextStyle::subheadline);
        const QFontMetrics captionMetrics(caption);
        const QRect keyRect(labels.left(), labels.top(), labels.width(), labels.height() / 2);
        // The key takes the top half. The domain takes the remainder, so an odd height gives the
        // extra pixel to the domain.
        const QRect domainRect(labels.left(), keyRect.bottom() + 1, labels.width(), labels.height() - keyRect.height());
        painter->setPen(style::color(style::SystemColor::primary, palette));
        // The key is elided with the body metrics because the painter still holds the body font at
        // this point.
        painter->drawText(keyRect, Qt::AlignLeft | oneLine,
                          bodyMetrics.elidedText(plainText::forLine(index.data(Qt::DisplayRole).toString()),
                                                 Qt::ElideRight, keyRect.width()));
        painter->setFont(caption);
        painter->setPen(style::color(style::SystemColor::secondary, palette));
        painter->drawText(domainRect, Qt::AlignLeft | oneLine,
                          captionMetrics.elidedText(plainText::forLine(index.data(CustomRows::domainRole).toString()),
                                                    Qt::ElideRight, domainRect.width()));

        // A separator goes above every row except the first, so lines appear only between rows.
        if (index.row() > 0) {
            painter->setPen(QPen(style::color(style::SystemColor::separator, palette), 1));
            painter->drawLine(row.left(), row.top(), row.right(), row.top());
        }
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Only a left-button release inside the options symbol is consumed. Every other event
        // returns false and keeps its default handling.
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() != Qt::LeftButton || !symbolRect(option.rect).contains(click->position().toPoint()))
            return false;
        // The callback gets the setting's id and the click in global coordinates, so the menu pops
        // up under the pointer.
        m_options(index.data(CustomRows::idRole).toString(), click->globalPosition().toPoint());
        return true;
    }

private:
    Options m_options;
};

// A setup with no preferences starts as an empty list. The form and the bar are both built before
// showPreferences runs, because it writes to widgets from each.
MacPreferencesView::MacPreferencesView(AppModel& model, const SavedSetup& setup, FilePanel& panel, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_panel(panel)
    , m_setupId(setup.id)
    , m_preferences(setup.macPreferences.value_or(QList<MacPreference>{}))
{
    setObjectName(QStringLiteral("macPreferencesView"));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("macPreferencesForm"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(buildForm());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll, 1);
    layout->addWidget(buildBar());

    // The apply button's enabled state depends on isInstalling, so the bar is redrawn whenever
    // that changes.
    connect(&model, &AppModel::isInstallingChanged, this, &MacPreferencesView::showBar);
    showPreferences();
}

MacPreferencesView::~MacPreferencesView()
{
    // The sheet edits this editor's list and goes with it.
    if (m_sheet) {
        // Disconnecting first stops the finished signal, which reject() emits, from reaching the
        // lambda that touches m_editing during destruction.
        m_sheet->disconnect(this);
        m_sheet->reject();
    }
}

QString MacPreferencesView::backupsFolder() const
{
    // Empty once the model is gone. Otherwise it is this setup's folder under the model's backups
    // directory.
    return m_model ? StepWork::setupFolder(m_model->preferencesBackupsDirectory(), m_setupId) : QString();
}

const QStringList& MacPreferencesView::groupNames()
{
    // Built once, with each group named in the order it first appears among the presets: groups A,
    // B, A give [A, B].
    static const QStringList names = [] {
        QStringList result;
        for (const Preset& preset : MacPreference::presets()) {
            if (!result.contains(preset.group))
                result.append(preset.group);
        }
        return result;
    }();
    return names;
}

QList<MacPreference> MacPreferencesView::shownPreferences(const QList<MacPreference>& preferences)
{
    QList<MacPreference> shown;
    for (const MacPreference& setting : preferences) {
        // Settings that match a preset by domain and key appear in their preset row, so only the
        // rest are listed as custom.
        if (!Preset::find(setting.domain, setting.key))
            shown.append(setting);
    }
    return shown;
}

// Absent means unchanged, and present without a value means the system default. A value equal to
// an option, as matches() counts equality, yields that option's own value, so a stored 2 shows as
// a 2.0 option. Any other value is kept as it is.
Choice MacPreferencesView::choice(const QList<MacPreference>& preferences, const Preset& preset)
{
    const qsizetype index = indexOf(preferences, preset.id());
    if (index < 0)
        return Choice::unchanged();
    const std::optional<MacPreferenceValue>& value = preferences.at(index).value;
    if (!value)
        return Choice::systemDefault();
    for (const Preset::Option& option : preset.options) {
        if (matches(*value, option.value))
            return Choice::value(option.value);
    }
    return Choice::value(*value);
}

QList<MacPreference> MacPreferencesView::setChoice(QList<MacPreference> preferences, const Preset& preset,
                                                   const Choice& choice)
{
    const QString id = preset.id();
    switch (choice.kind()) {
    // A custom choice leaves the list alone, and unchanged removes the preset's entry entirely.
    case Choice::Kind::custom:
        return preferences;
    case Choice::Kind::unchanged:
        preferences.removeIf([&id](const MacPreference& setting) { return setting.id() == id; });
        return preferences;
    case Choice::Kind::systemDefault:
    case Choice::Kind::value:
        break;
    }
    // The system default stores the preset's entry with no value. A value choice stores its held
    // value.
    std::optional<MacPreferenceValue> value;
    if (const MacPreferenceValue* held = choice.heldValue())
        value = *held;
    const MacPreference setting{preset.domain, preset.key, value};
    const qsizetype index = indexOf(preferences, id);
    // An existing entry is replaced in place, keeping its position. A new one goes to the end.
    if (index >= 0)
        preferences[index] = setting;
    else
        preferences.append(setting);
    return preferences;
}

QString MacPreferencesView::applySummary(const std::optional<Applied>& result)
{
    // A missing result means the plan had nothing pending, so nothing was applied.
    if (!result)
        return QStringLiteral("This Mac already matches");
    const int count = result->plan.pendingCount();
    return count == 1 ? QStringLiteral("Applied 1 change")
                      : QStringLiteral("Applied %1 changes").arg(QString::number(count));
}

QString MacPreferencesView::restoreSummary(const std::optional<Applied>& result)
{
    if (!result)
        return QStringLiteral("This Mac already matches the backup");
    const int count = result->plan.pendingCount();
    return count == 1 ? QStringLiteral("Restored 1 change")
                      : QStringLiteral("Restored %1 changes").arg(QString::number(count));
}

QString MacPreferencesView::restartTitle(const MacPreferences::Plan& plan)
{
    const QStringList apps = MacPreferences::appsToRestart(plan);
    // An empty title is what showBar uses to hide the restart button.
    return apps.isEmpty() ? QString() : tr("Restart %1").arg(LocaleFormat::andList(apps));
}

void MacPreferencesView::setPreferences(const QList<MacPreference>& preferences)
{
    // An equal list changes nothing, not even the last outcome, so Undo and Restart stay visible.
    if (preferences == m_preferences)
        return;
    m_preferences = preferences;
    saveToSetup();
    // Any edit drops the last outcome, which hides its Undo and Restart.
    m_outcome.reset();
    showPreferences();
}

void MacPreferencesView::saveToSetup()
{
    if (!m_model)
        return;
    try {
        // A save failure is kept in m_error rather than thrown. A successful save clears the
        // previous error, and showPreferences then shows or hides the error panel.
        m_model->setMacPreferences(m_preferences, m_setupId);
        m_error.reset();
    } catch (const std::exception& failure) {
        m_error = failureText(failure);
    }
}

void MacPreferencesView::addCustomSetting()
{
    // Each sheet gets a new edit id. With no original, saving appends the setting.
    openSheet(CustomEdit{QUuid::createUuid(), PreferenceDraft{}, std::nullopt});
}

void MacPreferencesView::editSetting(const QString& id)
{
    const qsizetype index = indexOf(m_preferences, id);
    // An id no longer in the list opens nothing.
    if (index < 0)
        return;
    openSheet(CustomEdit{QUuid::createUuid(), draftText(m_preferences.at(index)), id});
}

void MacPreferencesView::removeSetting(const QString& id)
{
    QList<MacPreference> preferences = m_preferences;
    preferences.removeIf([&id](const MacPreference& setting) { return setting.id() == id; });
    setPreferences(preferences);
}

QMenu* MacPreferencesView::customMenu(const QString& id, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("customSettingMenu"));
    // Each action checks the guard before calling back into the view.
    QPointer<MacPreferencesView> self(this);
    menu->addAction(tr("Edit\u2026"), this, [self, id] {
        if (self)
            self->editSetting(id);
    });
    QAction* remove = menu->addAction(tr("Remove"), this, [self, id] {
        if (self)
            self->removeSetting(id);
    });
    remove->setObjectName(QStringLiteral("removeCustomSetting"));
    return menu;
}

void MacPreferencesView::openSheet(const CustomEdit& edit)
{
    // Only one sheet at a time; a second request while one is open is ignored.
    if (m_sheet)
        return;
    m_editing = edit;
    QSet<QString> taken;
    // The ids already in the list, including the one being edited, go to the sheet.
    for (const MacPreference& setting : std::as_const(m_preferences))
        taken.insert(setting.id());
    QPointer<MacPreferencesView> self(this);
    const std::optional<QString> original = edit.original;
    auto save = [self, original](const MacPreference& saved) {
        if (!self)
            return;
        QList<MacPreference> preferences = self->m_preferences;
        // Saving replaces the original entry if it is still in the list. Otherwise, for a new
        // setting or one removed meanwhile, the saved setting is appended.
        const qsizetype index = original ? indexOf(preferences, *original) : -1;
        if (index >= 0)
            preferences[index] = saved;
        else
            preferences.append(saved);
        self->setPreferences(preferences);
    };
    auto* sheet = new CustomSettingSheet(edit.draft, edit.original, taken, save, dialogStack::sheetParent(this));
    m_sheet = sheet;
    // The sheet deletes itself after closing. m_sheet is then left for the destructor and the next
    // openSheet to check.
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    connect(sheet, &QDialog::finished, this, [this, id = edit.id] {
        // The edit is cleared only if it is still this sheet's edit, matched by its id.
        if (m_editing && m_editing->id == id)
            m_editing.reset();
    });
    sheet->open();
}

PresetRow* MacPreferencesView::presetRow(const QString& presetId) const
{
    // Linear lookup by preset id; null when no row holds that preset.
    for (PresetRow* row : m_presetRows) {
        if (row->preset().id() == presetId)
            return row;
    }
    return nullptr;
}

// --- The bar's work ---

void MacPreferencesView::setBusy(bool busy)
{
    m_isBusy = busy;
    // Disabling the whole view blocks both the form and the bar while work runs. showBar then
    // shows the progress indicator.
    setEnabled(!busy);
    showBar();
}

void MacPreferencesView::setFailure(const std::optional<QString>& error)
{
    m_error = error;
    showPreferences();
}

void MacPreferencesView::setOutcome(const std::optional<Outcome>& outcome)
{
    m_outcome = outcome;
    showBar();
}

void MacPreferencesView::useThisMacsValues()
{
    // With nothing chosen there is nothing to read, so the action does nothing.
    if (m_isBusy || !m_model || m_preferences.isEmpty())
        return;
    QPointer<MacPreferencesView> self(this);
    std::shared_ptr<platform::PreferencesStore> store = m_model->preferencesStore();
    // The work reads a copy, so edits made while it runs don't change what is read.
    const QList<MacPreference> copy = m_preferences;
    setBusy(true);
    startTask(*m_model, [self, store, copy]() -> QCoro::Task<void> {
        auto read = [store, copy] { return MacPreferences::currentValues(*store, copy); };
        std::optional<QList<MacPreference>> values;
        const std::optional<QString> failure = co_await runInPool(std::move(read), values);
        // The view may have closed while the pool worked. Nothing is touched then.
        if (!self)
            co_return;
        if (values)
            self->setPreferences(*values);
        else
            self->setFailure(failure);
        self->setBusy(false);
    });
}

void MacPreferencesView::applyToThisMac()
{
    if (m_isBusy || !m_model || m_preferences.isEmpty())
        return;
    QPointer<MacPreferencesView> self(this);
    std::shared_ptr<platform::PreferencesStore> store = m_model->preferencesStore();
    const QList<MacPreference> copy = m_preferences;
    const QString folder = backupsFolder();
    setBusy(true);
    // Any earlier error is cleared before the new attempt.
    setFailure(std::nullopt);
    startTask(*m_model, [self, store, copy, folder]() -> QCoro::Task<void> {
        auto work = [store, copy, folder]() -> std::optional<Applied> {
            const MacPreferences::Plan plan = MacPreferences::plan(*store, copy);
            // A plan with nothing pending writes nothing and gives no result, which applySummary
            // reports as "already matches".
            if (plan.pendingCount() < 1)
                return std::nullopt;
            return MacPreferences::apply(*store, plan, folder);
        };
        std::optional<Applied> result;
        const std::optional<QString> failure = co_await runInPool(std::move(work), result);
        if (!self)
            co_return;
        if (failure)
            self->setFailure(failure);
        else
            self->setOutcome(writtenOutcome(applySummary(result), result));
        self->setBusy(false);
    });
}

void MacPreferencesView::undo()
{
    if (m_isBusy || !m_model || !m_outcome || !m_outcome->applied)
        return;
    QPointer<MacPreferencesView> self(this);
    std::shared_ptr<platform::PreferencesStore> store = m_model->preferencesStore();
    // The undo works from the plan that was applied, copied before the task starts.
    const MacPreferences::Plan applied = m_outcome->applied->plan;
    const QString folder = backupsFolder();
    setBusy(true);
    setFailure(std::nullopt);
    startTask(*m_model, [self, store, applied, folder]() -> QCoro::Task<void> {
        // Written even when nothing is left to put back.
        auto work = [store, applied, folder] {
            // The plan that restores the applied values is built from the store's current state.
            return MacPreferences::apply(*store, MacPreferences::restorePlan(*store, applied), folder);
        };
        std::optional<Applied> result;
        const std::optional<QString> failure = co_await runInPool(std::move(work), result);
        if (!self)
            co_return;
        // A failed undo keeps the outcome and its "Undo" for another try.
        if (failure)
            self->setFailure(failure);
        else
            self->setOutcome(Outcome{tr("Undone"), std::nullopt, result->plan});
        self->setBusy(false);
    });
}

void MacPreferencesView::restartApps()
{
    if (m_isBusy || !m_model || !m_outcome || !m_outcome->restartPlan)
        return;
    QPointer<MacPreferencesView> self(this);
    // The plan is copied before the task starts.
    const MacPreferences::Plan plan = *m_outcome->restartPlan;
    setBusy(true);
    startTask(*m_model, [self, plan]() -> QCoro::Task<void> {
        std::optional<QString> failure;
        try {
            // This is awaited directly in the task, not through runInPool, and its failure is
            // worded with userMessage.
            co_await MacPreferences::restartApps(plan);
        } catch (const std::exception& error) {
            failure = userMessage(error);
        }
        if (!self)
            co_return;
        if (failure) {
            self->setFailure(failure);
        } else if (self->m_outcome) {
            Outcome outcome = *self->m_outcome;
            outcome.restartPlan.reset();
            self->setOutcome(outcome);
        }
        self->setBusy(false);
    });
}

void MacPreferencesView::chooseBackup()
{
    if (m_isBusy || !m_model)
        return;
    QPointer<MacPreferencesView> self(this);
    FilePanel* panel = &m_panel;
    std::shared_ptr<platform::PreferencesStore> store = m_model->preferencesStore();
    const QString folder = backupsFolder();
    // The panel is awaited first. The view becomes busy only once a file is chosen, so cancelling
    // leaves everything as it was.
    startTask(*m_model, [self, panel, store, folder]() -> QCoro::Task<void> {
        FilePanel::OpenOptions options;
        options.startFolder = folder;
        options.acceptText = tr("Restore");
        const QString title = tr("Restore Mac Preferences Backup");
        const std::optional<QString> chosen = co_await panel->chooseFileToOpen(title, options);
        if (!chosen || chosen->isEmpty() || !self)
            co_return;
        self->setBusy(true);
        self->setFailure(std::nullopt);
        const QString file = *chosen;
        auto work = [store, file, folder]() -> std::optional<Applied> {
            // At most largestBackup bytes are read. A file that can't be read as a regular file
            // throws, and runInPool turns that into the shown error.
            const std::optional<QByteArray> bytes = dataFile::readRegularFile(file, largestBackup);
            if (!bytes)
                throw dataFile::notARegularFile(file, largestBackup);
            const MacPreferences::Plan backup = MacPreferences::Plan::decode(json::parse(*bytes));
            const MacPreferences::Plan restore = MacPreferences::restorePlan(*store, backup);
            // A backup that already matches this Mac writes nothing and gives no result.
            if (restore.pendingCount() < 1)
                return std::nullopt;
            return MacPreferences::apply(*store, restore, folder);
        };
        std::optional<Applied> result;
        const std::optional<QString> failure = co_await runInPool(std::move(work), result);
        if (!self)
            co_return;
        if (failure)
            self->setFailure(failure);
        else
            self->setOutcome(writtenOutcome(restoreSummary(result), result));
        self->setBusy(false);
    });
}

QMenu* MacPreferencesView::backupsMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("preferencesBackupsMenu"));
    QPointer<MacPreferencesView> self(this);
    menu->addAction(tr("Restore from Backup\u2026"), this, [self] {
        if (self)
            self->chooseBackup();
    });
    QAction* show = menu->addAction(tr("Show Backups in Finder"), this, [self] {
        if (self)
            QDesktopServices::openUrl(QUrl::fromLocalFile(self->backupsFolder()));
    });
    // Whether the folder is there when the menu opens.
    const auto check = [self, show] {
        if (self)
            show->setEnabled(QFileInfo::exists(self->backupsFolder()));
    };
    check();
    connect(menu, &QMenu::aboutToShow, this, check);
    return menu;
}

// --- Building and showing ---

QWidget* MacPreferencesView::buildForm()
{
    // The column holds, from top to bottom: the error panel, one header and panel per preset
    // group, the other-settings panel, the footer and a closing stretch.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    const int inset = style::points(24);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(style::points(6));

    // A panel of rows with a divider between each two.
    const auto panelOf = [page](const QList<QWidget*>& rows) {
        auto* panel = new FormPanel(page);
        auto* lines = new QVBoxLayout(panel);
        lines->setContentsMargins(style::points(12), style::points(4), style::points(12), style::points(4));
        lines->setSpacing(0);
        // A divider goes before every row except the first.
        for (qsizetype index = 0; index < rows.size(); ++index) {
            if (index > 0)
                lines->addWidget(style::divider(panel));
            lines->addWidget(rows.at(index));
        }
        return panel;
    };

    auto* errorPanel = new FormPanel(page);
    // errorRow stores its message label in m_errorText, which showPreferences fills.
    QWidget* errorLine = formParts::errorRow(&m_errorText, errorPanel);
    auto* errorLayout = new QVBoxLayout(errorPanel);
    errorLayout->setContentsMargins(style::points(12), style::points(10), style::points(12), style::points(10));
    errorLayout->addWidget(errorLine);
    m_errorRow = errorPanel;
    m_errorRow->setObjectName(QStringLiteral("preferencesError"));
    column->addWidget(m_errorRow);

    for (const QString& group : groupNames()) {
        QList<QWidget*> rows;
        for (const Preset& preset : MacPreference::presets()) {
            if (preset.group != group)
                continue;
            // Each row starts from the choice derived from the current list.
            auto* row = new PresetRow(preset, choice(m_preferences, preset));
            connect(row, &PresetRow::choiceChanged, this, [this, row](const Choice& picked) {
                // The row's pick is folded into the list, then saved and shown through
                // setPreferences.
                setPreferences(setChoice(m_preferences, row->preset(), picked));
                // A write that changed nothing still shows the editor's choice.
                row->setChoice(choice(m_preferences, row->preset()));
            });
            m_presetRows.append(row);
            rows.append(row);
        }
        column->addSpacing(style::points(12));
        column->addWidget(formParts::header(group, page));
        column->addWidget(panelOf(rows));
    }

    m_customRows = new CustomRows(this);
    // Scroll bars are off and showPreferences fixes the height to the rows, so the outer scroll
    // area scrolls the whole form, list included.
    m_customList = new QListView;
    m_customList->setObjectName(QStringLiteral("customSettings"));
    m_customList->setModel(m_customRows);
    m_customList->setFrameShape(QFrame::NoFrame);
    m_customList->setUniformItemSizes(true);
    m_customList->setSelectionMode(QAbstractItemView::NoSelection);
    m_customList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_customList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_customList->viewport()->setAutoFillBackground(false);
    m_customList->setAutoFillBackground(false);
    m_customList->setContextMenuPolicy(Qt::CustomContextMenu);
    QPointer<MacPreferencesView> self(this);
    // Used both by the delegate's symbol click and by the context menu. Each menu deletes itself
    // once it closes.
    const auto popUp = [self](const QString& id, const QPoint& where) {
        if (!self)
            return;
        QMenu* menu = self->customMenu(id, self);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(where);
    };
    m_customList->setItemDelegate(new CustomRowDelegate(popUp, m_customList));
    connect(m_customList, &QListView::customContextMenuRequested, this, [this, popUp](const QPoint& at) {
        const QModelIndex index = m_customList->indexAt(at);
        // A right-click below the last row hits no index and opens nothing.
        if (index.isValid())
            popUp(index.data(CustomRows::idRole).toString(), m_customList->viewport()->mapToGlobal(at));
    });

    m_add = new QPushButton(tr("Add Custom Setting\u2026"));
    m_add->setObjectName(QStringLiteral("addCustomSetting"));
    style::makeLink(*m_add);
    connect(m_add, &QPushButton::clicked, this, &MacPreferencesView::addCustomSetting);
    auto* addLine = new QWidget;
    auto* addLayout = new QHBoxLayout(addLine);
    addLayout->setContentsMargins(0, style::points(6), 0, style::points(6));
    addLayout->addWidget(m_add);
    addLayout->addStretch(1);

    column->addSpacing(style::points(12));
    column->addWidget(formParts::header(tr("Other Settings"), page));
    auto* other = new FormPanel(page);
    other->setObjectName(QStringLiteral("otherSettings"));
    auto* otherLines = new QVBoxLayout(other);
    otherLines->setContentsMargins(style::points(12), style::points(4), style::points(12), style::points(4));
    otherLines->setSpacing(0);
    otherLines->addWidget(m_customList);
    auto* addDivider = style::divider(other);
    // The object name is how showPreferences finds this divider to hide it when there are no
    // custom rows.
    addDivider->setObjectName(QStringLiteral("otherSettingsDivider"));
    otherLines->addWidget(addDivider);
    addLine->setParent(other);
    otherLines->addWidget(addLine);
    column->addWidget(other);
    column->addWidget(formParts::footer(
        tr("Settings left at Don't Change aren't touched. System Default removes your change and goes back to how "
           "macOS ships. Some apps pick up changes only after reopening, or after you log out."),
        page));
    column->addStretch(1);
    return page;
}

QWidget* MacPreferencesView::buildBar()
{
    m_bar = new BarSurface(this);
    m_bar->setObjectName(QStringLiteral("preferencesBar"));
    m_bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_status = plainText::label(QString(), m_bar);
    m_status->setObjectName(QStringLiteral("preferencesStatus"));
    style::setTextColor(*m_status, style::SystemColor::secondary);

    m_outcomeRow = new QWidget(m_bar);
    auto* check = new QLabel(m_outcomeRow);
    const int symbolSize = style::points(16);
    check->setPixmap(symbols::pixmap(QStringLiteral("checkmark.circle.fill"), symbolSize,
                                     style::color(style::SystemColor::green), devicePixelRatioF()));
    check->setFixedSize(symbolSize, symbolSize);
    m_outcomeText = plainText::label(QString(), m_outcomeRow);
    m_outcomeText->setObjectName(QStringLiteral("preferencesOutcome"));
    auto* outcomeLine = new QHBoxLayout(m_outcomeRow);
    outcomeLine->setContentsMargins(0, 0, 0, 0);
    outcomeLine->setSpacing(style::points(6));
    outcomeLine->addWidget(check);
    outcomeLine->addWidget(m_outcomeText);

    m_undo = new QPushButton(tr("Undo"), m_bar);
    m_undo->setObjectName(QStringLiteral("undoPreferences"));
    connect(m_undo, &QPushButton::clicked, this, &MacPreferencesView::undo);
    m_restart = new QPushButton(m_bar);
    m_restart->setObjectName(QStringLiteral("restartApps"));
    m_restart->setToolTip(tr("Changes to these show after they restart"));
    connect(m_restart, &QPushButton::clicked, this, &MacPreferencesView::restartApps);

    m_progress = new ProgressIndicator(QString(), ProgressIndicator::Size::small, m_bar);
    m_progress->setObjectName(QStringLiteral("preferencesProgress"));

    m_more = new MenuButton(tr("More"), QStringLiteral("ellipsis.circle"), m_bar);
    m_more->setObjectName(QStringLiteral("preferencesMore"));
    m_more->setMenuIndicatorShown(false);
    // The backups menu is built with the button as its parent.
    m_more->replaceMenu(backupsMenu(m_more));

    m_useValues = new QPushButton(tr("Use This Mac's Values"), m_bar);
    m_useValues->setObjectName(QStringLiteral("useThisMacsValues"));
    m_useValues->setToolTip(tr("Set each chosen setting to what this Mac uses now"));
    connect(m_useValues, &QPushButton::clicked, this, &MacPreferencesView::useThisMacsValues);
    m_apply = new QPushButton(tr("Apply to This Mac"), m_bar);
    m_apply->setObjectName(QStringLiteral("applyPreferences"));
    style::makeProminent(*m_apply);
    connect(m_apply, &QPushButton::clicked, this, &MacPreferencesView::applyToThisMac);

    // The cast list gives the loop a single element type for the mixed button kinds.
    for (QWidget* control : {static_cast<QWidget*>(m_undo), static_cast<QWidget*>(m_restart),
                             static_cast<QWidget*>(m_more), static_cast<QWidget*>(m_useValues),
                             static_cast<QWidget*>(m_apply)})
        style::makeLarge(*control);

    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(style::points(20), style::points(12), style::points(20), style::points(12));
    row->setSpacing(style::points(12));
    row->addWidget(m_status, 0, Qt::AlignVCenter);
    row->addWidget(m_outcomeRow, 0, Qt::AlignVCenter);
    row->addWidget(m_undo, 0, Qt::AlignVCenter);
    row->addWidget(m_restart, 0, Qt::AlignVCenter);
    row->addWidget(m_progress, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_more, 0, Qt::AlignVCenter);
    row->addWidget(m_useValues, 0, Qt::AlignVCenter);
    row->addWidget(m_apply, 0, Qt::AlignVCenter);
    return m_bar;
}

void MacPreferencesView::showPreferences()
{
    // Every preset row is resynced from the list, because any edit may have changed it.
    for (PresetRow* row : std::as_const(m_presetRows))
        row->setChoice(choice(m_preferences, row->preset()));
    const QList<MacPreference> shown = shownPreferences(m_preferences);
    m_customRows->setRows(shown);
    // The list is exactly as tall as its rows: 3 settings give 3 × 46 points. It hides together
    // with its divider when there are none.
    m_customList->setFixedHeight(int(shown.size()) * CustomRowDelegate::rowHeight());
    m_customList->setVisible(!shown.isEmpty());
    if (auto* divider = findChild<QWidget*>(QStringLiteral("otherSettingsDivider")))
        divider->setVisible(!shown.isEmpty());
    m_errorRow->setVisible(m_error.has_value());
    // The error text stays set while hidden. An absent error leaves it empty.
    m_errorText->setText(plainText::forLines(m_error.value_or(QString())));
    showBar();
}

void MacPreferencesView::showBar()
{
    const int count = int(m_preferences.size());
    // Status and outcome take turns: the count shows only when there is no outcome to report.
    m_status->setVisible(!m_outcome);
    // The count includes preset and custom settings alike; %n picks the singular or plural
    // translation.
    m_status->setText(count > 0 ? tr("%n setting in this setup", nullptr, count) : tr("No settings chosen"));
    m_outcomeRow->setVisible(m_outcome.has_value());
    m_outcomeText->setText(m_outcome ? m_outcome->message : QString());
    // Undo needs an applied plan, which only a write that changed something leaves behind.
    m_undo->setVisible(m_outcome && m_outcome->applied);
    const QString restart = m_outcome && m_outcome->restartPlan ? restartTitle(*m_outcome->restartPlan) : QString();
    m_restart->setText(plainText::forMenu(restart));
    m_restart->setVisible(!restart.isEmpty());
    m_progress->setVisible(m_isBusy);
    m_useValues->setEnabled(!m_preferences.isEmpty());
    // Apply also needs a live model that isn't installing. isInstallingChanged re-runs this check.
    m_apply->setEnabled(!m_preferences.isEmpty() && m_model && !m_model->isInstalling());
}

} // namespace tolva
