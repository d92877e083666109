/*
 * Ties the shared setup-list editor to global packages: the converters in records() turn each
 * GlobalPackage into a SetupListEntry and back, so the base class can list, filter, look up and
 * remove rows without knowing the type. The view adds a spinner and two buttons to the list bar.
 * followCapture() keeps them in step with the m_capturing flag and with whether any manager
 * command is found. captureAllPackages() runs a detached coroutine that asks each found manager in
 * turn, writes the result to the setup by id, refreshes the model's developer state and only then
 * clears the flag.
 */
#include "ui/editors/PackagesView.h"

#include "app/AppModel.h"
#include "model/Error.h"
#include "system/Developer.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/editors/AddPackagesSheet.h"
#include "ui/editors/ListBar.h"

#include <QPushButton>
#include <QShowEvent>

namespace tolva {
namespace {

// The words, icon name and help text the shared list editor shows for this section, in the order
// its Kinds fields take them.
SetupListEditor::Kinds packageKinds()
{
    return {
        PackagesView::tr("Manager"),
        PackagesView::tr("package"),
        PackagesView::tr("No Packages"),
        QStringLiteral("shippingbox"),
        PackagesView::tr("Command-line tools installed globally with npm, pipx, uv or Cargo. Add them to install with "
                         "this setup, or take the ones this Mac has."),
        PackagesView::tr("Add Packages…"),
    };
}

// True once a single manager's command is found. The search runs again on every call, so the
// answer follows what is installed now.
bool anyManagerFound()
{
    for (const PackageManager manager : allPackageManagers()) {
        if (Developer::commandURL(manager))
            return true;
    }
    return false;
}

} // namespace

// The spinner and both buttons are built in the initialiser list, so they exist before the body
// connects them and puts them in the bar.
PackagesView::PackagesView(AppModel& model, const SavedSetup& setup, QWidget* parent, PackageDirectory& directory)
    : SetupListEditor(model, setup, directory, records(), packageKinds(), parent)
    , m_spinner(new ProgressIndicator(QString(), ProgressIndicator::Size::small))
    , m_capture(new QPushButton(tr("Use This Mac's Packages")))
    , m_add(new QPushButton(tr("Add Packages…")))
{
    setObjectName(QStringLiteral("packagesView"));
    m_spinner->setObjectName(QStringLiteral("captureSpinner"));
    m_capture->setObjectName(QStringLiteral("useThisMacsPackages"));
    m_capture->setToolTip(tr("Replace this list with everything npm, pipx, uv and Cargo have installed"));
    m_capture->setAutoDefault(false);
    connect(m_capture, &QPushButton::clicked, this, &PackagesView::captureAllPackages);

    m_add->setObjectName(QStringLiteral("addPackages"));
    m_add->setAutoDefault(false);
    style::makeProminent(*m_add);
    connect(m_add, &QPushButton::clicked, this, &PackagesView::openAddSheet);

    listBar()->addAction(m_spinner);
    // The spinner keeps its small size in the large bar.
    m_spinner->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    listBar()->addAction(m_capture);
    listBar()->addAction(m_add);
    start();
}

// Built once, on the first call, and shared by every view. The static_casts pick the
// PackageManager overloads of displayName and toString, which could not be named unambiguously
// otherwise.
const SetupRecordsOf<GlobalPackage, PackageManager>& PackagesView::records()
{
    static const SetupRecordsOf<GlobalPackage, PackageManager> records(
        {&SavedSetup::packages, &GlobalPackage::manager, &GlobalPackage::name, &DeveloperState::packages,
         &allPackageManagers, &GlobalPackage::validateName, static_cast<QString (*)(PackageManager)>(&displayName),
         static_cast<QString (*)(PackageManager)>(&toString)});
    return records;
}

// The package's name is both the title and the last field. The manager's display name is the
// second line and "terminal" is the icon.
DirectoryRow::Content PackagesView::rowContent(const GlobalPackage& package,
                                               const std::optional<DirectoryEntry>& record)
{
    return {record, package.name, displayName(package.manager), QStringLiteral("terminal"), package.name};
}

std::optional<PackageManager> PackagesView::managerScope() const
{
    // The base keeps the scope as an index of a kind. records().kind turns it back into a manager,
    // and no scope gives nullopt.
    if (const std::optional<int> kind = scope())
        return records().kind(*kind);
    return std::nullopt;
}

QList<GlobalPackage> PackagesView::shownPackages() const
{
    QList<GlobalPackage> shown;
    // Each visible row is converted back from its entry, so the order is the base list's order.
    for (const SetupListEntry& row : this->shown())
        shown.append(package(row));
    return shown;
}

void PackagesView::removeSelected(const QSet<GlobalPackage>& targets)
{
    // All targets are collected first so the base removes them in a single removeEntries call.
    QSet<SetupListEntry> entries;
    for (const GlobalPackage& target : targets)
        entries.insert(entry(target));
    removeEntries(entries);
}

DirectoryRow::Content PackagesView::content(const SetupListEntry& entry,
                                            const std::optional<DirectoryEntry>& record) const
{
    return rowContent(package(entry), record);
}

QCoro::Task<std::optional<DirectoryEntry>> PackagesView::lookUp(PackageDirectory& directory,
                                                                SetupListEntry entry) const
{
    // The directory is asked by manager and name, the same pair that identifies a package in
    // records().
    const GlobalPackage shown = package(entry);
    return directory.package(shown.manager, shown.name);
}

AddSheet* PackagesView::makeAddSheet(QWidget* parent)
{
    return new AddPackagesSheet(*appModel(), setupId(), parent, directory());
}

void PackagesView::follow()
{
    SetupListEditor::follow();
    // The base brings its own parts up to date first, then the capture controls follow.
    followCapture();
}

void PackagesView::followCapture()
{
    // The spinner is shown only while a capture runs. The button stays off during a capture and
    // whenever no manager is found, because there would be nothing to ask.
    m_spinner->setVisible(m_capturing);
    m_capture->setEnabled(!m_capturing && anyManagerFound());
}

void PackagesView::showEvent(QShowEvent* event)
{
    SetupListEditor::showEvent(event);
    // A manager installed meanwhile counts.
    followCapture();
}

void PackagesView::captureAllPackages()
{
    // A second click while a capture runs does nothing, and so does a click when the model is
    // gone.
    if (m_capturing || !appModel())
        return;
    m_capturing = true;
    setError(std::nullopt);
    followCapture();
    // Nothing cancels a capture: the setup and this Mac's state change even
    // when the editor has gone meanwhile.
    QPointer<PackagesView> self(this);
    // Guarded pointers let the coroutine find out after each co_await whether the view or the
    // model was destroyed. The setup id is copied, so it stays usable without the view.
    QPointer<AppModel> model(appModel());
    const QUuid id = setupId();
    startTask(*model, [self, model, id]() -> QCoro::Task<void> {
        QList<GlobalPackage> collected;
        std::optional<QString> failure;
        // A failed manager does not stop the loop: the rest are still asked. Only the last
        // failure's message is kept.
        for (const PackageManager manager : allPackageManagers()) {
            if (!Developer::commandURL(manager))
                continue;
            try {
                const QList<GlobalPackage> listed = co_await Developer::installedPackages(manager);
                collected.append(listed);
            } catch (const std::exception& error) {
                failure = tr("Couldn't list %1 packages: %2").arg(displayName(manager), userMessage(error));
            }
            // From the first failure on, the current failure message is shown again after each
            // manager, as long as the view is still there.
            if (self && failure)
                self->setError(failure);
        }
        // The list is replaced only if every found manager answered. An empty collection is stored
        // as no list at all, not as an empty list.
        if (!failure && model) {
            const std::optional<QList<GlobalPackage>> list
                = collected.isEmpty() ? std::nullopt : std::optional(collected);
            model->updateSetup(id, [&list](SavedSetup& setup) { setup.packages = list; });
        }
        // This runs after a failure too, so the view's "on this Mac" state follows what the
        // managers report.
        if (model)
            co_await model->refreshDeveloperState();
        // If the view has gone, its flag is simply left as it was.
        if (self) {
            self->m_capturing = false;
            self->followCapture();
        }
    });
}

} // namespace tolva
