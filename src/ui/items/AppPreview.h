#pragma once

#include "app/AppModel.h"
#include "catalog/AppDetails.h"
#include "catalog/CatalogEntry.h"
#include "ui/common/Pill.h"
#include "ui/common/ViewTask.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tolva {

class PillLabel;

// The sheet that previews one catalogue entry: what the item is, its
// details (screenshots, texts, fact cards, listings, notes for after
// installing), the facts of the copy on this Mac, and the actions that fit
// its state. The details and the facts load while the sheet is shown and
// stop when it closes; everything else follows the model as it changes.
// The main window presents it while the model's preview entry is set and
// clears that when it closes.
class AppPreview : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 880;
    static constexpr int sheetHeight = 760;
    // Between closing the sheet and asking to confirm the removal.
    static constexpr int uninstallDelayMilliseconds = 300;

    enum class DetailsState { loading, loaded, failed };

    AppPreview(AppModel& model, CatalogEntry entry, QWidget* parent = nullptr);
    ~AppPreview() override;

    const CatalogEntry& entry() const { return m_entry; }
    const std::optional<AppDetails>& details() const { return m_details; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QList<AppDetails::Fact>>& local() const { return m_local; }
    DetailsState detailsState() const;

    // The status pill of the version line: the pending update, "Installed",
    // or none.
    static std::optional<Pill> statusPill(const AppModel& model, const Item& item);
    // "Command-line tool · wget" and the like.
    static QString kindLine(const Item& item);
    // The help text of "Update with Homebrew", naming the version as stored.
    static QString replaceHelp(const QString& latest);
    // Only web pages get a link: another scheme would be handed to whatever
    // program claims it.
    static bool isWebLink(const std::optional<QUrl>& url);
    // The lines of the notes for after installing; a trailing line break
    // gives an empty last line.
    static QStringList caveatLines(const QString& caveats);

    void done(int result) override;

signals:
    // The details, the load error or the facts of this Mac changed.
    void contentChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildActions();
    void startLoads();
    void stopLoads();
    void rebuildDetails();
    void rebuildFacts();
    void followModel();

    void uninstall();
    void install();
    void update();
    void toggleSelection();
    void openHomepage();

    QPointer<AppModel> m_model;
    const CatalogEntry m_entry;
    std::optional<AppDetails> m_details;
    std::optional<QString> m_error;
    std::optional<QList<AppDetails::Fact>> m_local;

    QVBoxLayout* m_detailsArea = nullptr;
    QWidget* m_factsSlot = nullptr;
    PillLabel* m_statusPill = nullptr;
    QPushButton* m_link = nullptr;
    QPushButton* m_uninstall = nullptr;
    QPushButton* m_toggle = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_install = nullptr;
    QPushButton* m_close = nullptr;

    ViewTask m_detailsTask{this};
    ViewTask m_factsTask{this};
};

} // namespace tolva
