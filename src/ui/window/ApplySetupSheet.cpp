#include "ui/window/ApplySetupSheet.h"

#include "ui/common/FormPanel.h"
#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/items/ItemIcon.h"
#include "ui/items/ItemRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tolva {
namespace {

using Kind = InstallStep::Action::Kind;

bool concernsItem(Kind kind)
{
    return kind == Kind::install || kind == Kind::update || kind == Kind::replace || kind == Kind::remove
        || kind == Kind::hold;
}

bool concernsDeveloperTools(Kind kind)
{
    return kind == Kind::service || kind == Kind::editorExtension || kind == Kind::globalPackage;
}

template <typename T>
bool hasAny(const std::optional<QList<T>>& list)
{
    return list && !list->isEmpty();
}

QList<Item> installItems(const InstallPlan& plan)
{
    QList<Item> items;
    for (const InstallStep& step : plan.steps) {
        if (step.action.kind() == Kind::install)
            items.append(*step.action.item());
    }
    return items;
}

ApplySetupSheet::Row note(const QString& text, const QString& help = {})
{
    return ApplySetupSheet::Row{text, {}, std::nullopt, true, help};
}

} // namespace

QString ApplySetupSheet::badge(const InstallStep::Action& action)
{
    switch (action.kind()) {
    case Kind::install:
        return tr("Install %1").arg(ItemRow::kindLabel(*action.item()).toLower());
    case Kind::update:
    case Kind::replace:
        return tr("Update");
    case Kind::remove:
        return tr("Remove");
    case Kind::hold:
        return tr("Hold at its version");
    default:
        return {};
    }
}

QList<ApplySetupSheet::Group> ApplySetupSheet::groups(const AppModel& model, const SavedSetup& setup,
                                                      const InstallPlan& plan)
{
    QList<Group> groups;

    // Apps & Tools: taps first, then every step on an item, then what is
    // skipped.
    Group packages{tr("Apps & Tools"), {}};
    bool hasPackageSteps = false;
    for (const InstallStep& step : plan.steps) {
        if (const auto* tap = std::get_if<InstallStep::Action::Tap>(&step.action.value))
            packages.rows.append(Row{tr("Add tap %1").arg(tap->name), tr("Tap"), std::nullopt, false, {}});
    }
    for (const InstallStep& step : plan.steps) {
        if (!concernsItem(step.action.kind()))
            continue;
        hasPackageSteps = true;
        const CatalogEntry entry = model.displayEntry(*step.action.item());
        packages.rows.append(Row{entry.title, badge(step.action), entry, false, {}});
    }
    if (!plan.alreadyInstalled.isEmpty() || !hasPackageSteps) {
        const int skipped = int(plan.alreadyInstalled.size());
        const QString text = setup.items.isEmpty() ? tr("None in this setup")
                                                   : tr("%n already installed, skipped", nullptr, skipped);
        packages.rows.append(note(text, model.formattedTitles(plan.alreadyInstalled)));
    }
    groups.append(packages);

    // Developer tools, when the setup has any or the plan touches them.
    Group developer{tr("Developer"), {}};
    for (const InstallStep& step : plan.steps) {
        if (concernsDeveloperTools(step.action.kind()))
            developer.rows.append(Row{model.stepTitle(step.action), {}, std::nullopt, false, {}});
    }
    if (!developer.rows.isEmpty() || hasAny(setup.extensions) || hasAny(setup.services) || hasAny(setup.packages)) {
        if (developer.rows.isEmpty())
            developer.rows.append(note(tr("Everything is already set up")));
        groups.append(developer);
    }

    // The setup's own dotfiles and preferences, whatever their steps say.
    Group dotfiles{tr("Dotfiles"), {}};
    if (setup.dotfiles) {
        for (const Dotfile& file : setup.dotfiles->files) {
            const QString mode = file.mode == Dotfile::Mode::copy ? tr("Copy") : tr("Link");
            dotfiles.rows.append(Row{tr("~/%1").arg(file.destination.value()), mode, std::nullopt, false, {}});
        }
    }
    if (dotfiles.rows.isEmpty())
        dotfiles.rows.append(note(tr("None in this setup")));
    groups.append(dotfiles);

    Group preferences{tr("Mac Preferences"), {}};
    for (const MacPreference& preference : setup.macPreferences.value_or(QList<MacPreference>{})) {
        const MacPreference::Preset* preset = MacPreference::Preset::find(preference.domain, preference.key);
        preferences.rows.append(Row{preset ? preset->title : preference.key,
                                    MacPreference::displayText(preference.value, preference.domain, preference.key),
                                    std::nullopt, false, {}});
    }
    if (preferences.rows.isEmpty())
        preferences.rows.append(note(tr("None in this setup")));
    groups.append(preferences);
    return groups;
}

QString ApplySetupSheet::notes(const AppModel& model, const SavedSetup& setup, const InstallPlan& plan)
{
    const QList<Item> installs = installItems(plan);
    QStringList notes;
    if (!model.homebrew()) {
        if (!installs.isEmpty())
            return tr("Homebrew isn't installed, so apps and tools will be skipped.");
    } else {
        if (std::any_of(installs.cbegin(), installs.cend(), [](const Item& item) { return item.isMas(); }))
            notes.append(tr("App Store apps need you signed in to the App Store."));
        // Only what the loaded catalogue knows to ask for rights counts.
        const Catalog* catalog = model.catalogState().catalog();
        const auto asksForRights = [catalog](const Item& item) {
            const CatalogEntry* entry = catalog ? catalog->entry(item) : nullptr;
            return entry && entry->needsAdmin;
        };
        if (std::any_of(installs.cbegin(), installs.cend(), asksForRights))
            notes.append(tr("Some installs ask for Touch ID or your password."));
    }
    const bool hasDotfiles = setup.dotfiles && !setup.dotfiles->files.isEmpty();
    if (hasDotfiles || hasAny(setup.macPreferences))
        notes.append(tr("Originals are backed up first."));
    return notes.join(u' ');
}

ApplySetupSheet::ApplySetupSheet(AppModel& model, SavedSetup setup, QWidget* parent)
    : QDialog(parent)
    , m_model(&model)
    , m_setup(std::move(setup))
    , m_title(plainText::label(QString(), this))
    , m_form(new QWidget)
    , m_formRows(new QVBoxLayout(m_form))
    , m_notes(plainText::label(QString(), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_apply(new QPushButton(tr("Apply Setup"), this))
{
    setObjectName(QStringLiteral("applySetupSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);

    // The header
    m_title->setObjectName(QStringLiteral("applySetupTitle"));
    m_title->setFont(style::font(style::TextStyle::title2, QFont::Bold));
    m_title->setWordWrap(true);
    QLabel* subtitle = plainText::label(
        tr("Runs top to bottom. You can stop after any step and retry what didn't finish."), this);
    subtitle->setObjectName(QStringLiteral("applySetupSubtitle"));
    subtitle->setWordWrap(true);
    style::setTextColor(*subtitle, style::SystemColor::secondary);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(style::points(24), style::points(24), style::points(24), 0);
    header->setSpacing(style::points(4));
    header->addWidget(m_title);
    header->addWidget(subtitle);

    // The grouped form
    m_form->setObjectName(QStringLiteral("applySetupForm"));
    m_formRows->setContentsMargins(style::points(20), style::points(16), style::points(20), style::points(16));
    m_formRows->setSpacing(style::points(6));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("applySetupScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_form);

    // The footer
    m_notes->setObjectName(QStringLiteral("applySetupNotes"));
    m_notes->setFont(style::font(style::TextStyle::callout));
    m_notes->setWordWrap(true);
    style::setTextColor(*m_notes, style::SystemColor::secondary);
    m_cancel->setObjectName(QStringLiteral("applySetupCancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_apply->setObjectName(QStringLiteral("applySetupApply"));
    m_apply->setDefault(true);
    style::makeProminent(*m_apply);
    connect(m_apply, &QPushButton::clicked, this, &ApplySetupSheet::apply);
    auto* footer = new QHBoxLayout;
    const int inset = style::points(20);
    footer->setContentsMargins(inset, inset, inset, inset);
    footer->setSpacing(style::points(12));
    footer->addWidget(m_notes, 1);
    footer->addWidget(m_cancel, 0, Qt::AlignVCenter);
    footer->addWidget(m_apply, 0, Qt::AlignVCenter);
    style::makeLarge(*m_cancel);
    style::makeLarge(*m_apply);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(scroll, 1);
    layout->addLayout(footer);

    // Whatever the plan reads; a change plans again.
    for (const auto changed :
         {&AppModel::installedChanged, &AppModel::updatesChanged, &AppModel::heldItemsChanged,
          &AppModel::developerStateChanged, &AppModel::catalogStateChanged, &AppModel::homebrewChanged,
          &AppModel::appStoreEntriesChanged, &AppModel::tapsChanged, &AppModel::isInstallingChanged}) {
        connect(&model, changed, this, &ApplySetupSheet::follow);
    }
    follow();
}

void ApplySetupSheet::setSetup(SavedSetup setup)
{
    if (setup == m_setup)
        return;
    m_setup = std::move(setup);
    follow();
}

void ApplySetupSheet::apply()
{
    if (!m_model || !m_apply->isEnabled())
        return;
    AppModel& model = *m_model;
    const QUuid id = m_setup.id;
    accept();
    // The run plans again for itself, once it has read this Mac afresh.
    startRun(model, AppModel::RunKind::setup(id));
}

void ApplySetupSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QPointer<AppModel> model = m_model;
    m_developerState.start(QStringLiteral("developer state"), [model](ViewTask::Run) -> QCoro::Task<void> {
        if (model)
            co_await model->refreshDeveloperState();
    });
}

void ApplySetupSheet::follow()
{
    if (!m_model)
        return;
    const AppModel& model = *m_model;
    const QString title = tr("Apply %1?").arg(m_setup.name);
    m_title->setText(title);
    setWindowTitle(title);
    m_plan = model.planForSetup(m_setup);
    QList<Group> shown = groups(model, m_setup, m_plan);
    if (!m_groupsShown || shown != m_groups) {
        m_groups = std::move(shown);
        showGroups();
    }
    m_notes->setText(notes(model, m_setup, m_plan));
    m_apply->setEnabled(!m_plan.steps.isEmpty() && !model.isInstalling());
}

void ApplySetupSheet::showGroups()
{
    m_groupsShown = true;
    while (QLayoutItem* item = m_formRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int iconSize = 20;
    for (const Group& group : std::as_const(m_groups)) {
        QLabel* title = plainText::label(group.title, m_form);
        title->setObjectName(QStringLiteral("applySetupGroupTitle"));
        title->setFont(style::font(style::TextStyle::headline));
        style::setTextColor(*title, style::SystemColor::secondary);
        title->setContentsMargins(style::points(4), style::points(10), 0, 0);
        m_formRows->addWidget(title);

        auto* panel = new FormPanel(m_form);
        panel->setObjectName(QStringLiteral("applySetupGroup"));
        auto* rows = new QVBoxLayout(panel);
        rows->setContentsMargins(style::points(12), style::points(4), style::points(12), style::points(4));
        rows->setSpacing(0);
        for (qsizetype index = 0; index < group.rows.size(); ++index) {
            const Row& row = group.rows.at(index);
            if (index > 0)
                rows->addWidget(style::divider(panel));
            auto* line = new QHBoxLayout;
            line->setContentsMargins(0, style::points(7), 0, style::points(7));
            line->setSpacing(style::points(8));
            if (row.entry) {
                auto* icon = new ItemIcon(*row.entry, iconSize, panel);
                line->addWidget(icon, 0, Qt::AlignVCenter);
            }
            QLabel* label = plainText::label(row.label, panel);
            label->setObjectName(QStringLiteral("applySetupRowLabel"));
            label->setWordWrap(true);
            if (row.isNote)
                style::setTextColor(*label, style::SystemColor::secondary);
            if (!row.help.isEmpty())
                label->setToolTip(plainText::forToolTip(row.help));
            line->addWidget(label, 1);
            if (!row.value.isEmpty()) {
                QLabel* value = plainText::label(row.value, panel);
                value->setObjectName(QStringLiteral("applySetupRowValue"));
                style::setTextColor(*value, style::SystemColor::secondary);
                line->addWidget(value, 0, Qt::AlignVCenter);
            }
            rows->addLayout(line);
        }
        m_formRows->addWidget(panel);
    }
    m_formRows->addStretch(1);
}

} // namespace tolva
