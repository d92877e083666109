#pragma once

#include "model/GlobalPackage.h"
#include "ui/editors/SetupLists.h"

#include <optional>

class QPushButton;

namespace tolva {

class ProgressIndicator;

// The Packages section of a saved setup: its global npm, pipx, uv and Cargo
// packages, narrowed by manager and search text, each with the registry's
// description and whether this Mac has it. Removes them, replaces the whole
// list with what this Mac's managers report, and opens the add sheet.
class PackagesView : public SetupListEditor {
    Q_OBJECT
public:
    PackagesView(AppModel& model, const SavedSetup& setup, QWidget* parent = nullptr,
                 PackageDirectory& directory = PackageDirectory::shared());

    // A setup's packages, by manager and name.
    static const SetupRecordsOf<GlobalPackage, PackageManager>& records();
    static SetupListEntry entry(const GlobalPackage& package) { return records().entry(package); }
    static GlobalPackage package(const SetupListEntry& entry) { return records().record(entry); }
    // The row of a package: always titled by its name.
    static DirectoryRow::Content rowContent(const GlobalPackage& package, const std::optional<DirectoryEntry>& record);

    std::optional<PackageManager> managerScope() const;
    QList<GlobalPackage> shownPackages() const;
    void removeSelected(const QSet<GlobalPackage>& targets);

    // "Use This Mac's Packages": every manager found, one after another; the
    // list is replaced only when none of them failed.
    void captureAllPackages();
    bool isCapturing() const { return m_capturing; }

    ProgressIndicator* captureSpinner() const { return m_spinner; }
    QPushButton* captureButton() const { return m_capture; }
    QPushButton* addButton() const { return m_add; }

protected:
    DirectoryRow::Content content(const SetupListEntry& entry,
                                  const std::optional<DirectoryEntry>& record) const override;
    QCoro::Task<std::optional<DirectoryEntry>> lookUp(PackageDirectory& directory,
                                                      SetupListEntry entry) const override;
    AddSheet* makeAddSheet(QWidget* parent) override;
    void follow() override;
    void showEvent(QShowEvent* event) override;

private:
    void followCapture();

    ProgressIndicator* m_spinner;
    QPushButton* m_capture;
    QPushButton* m_add;
    bool m_capturing = false;
};

} // namespace tolva
