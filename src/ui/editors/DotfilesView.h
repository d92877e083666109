#pragma once

#include "engine/DotfilesPreview.h"
#include "engine/DotfilesRepository.h"
#include "model/Dotfile.h"
#include "model/DotfilesConfiguration.h"
#include "model/SavedSetup.h"
#include "ui/common/ViewTask.h"
#include "ui/editors/DotfilesPreviewView.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace tolva {

class AppModel;
class FilePanel;
class ProgressIndicator;

// The home-relative place proposed for a repository path that names an
// editor's settings file or folder ("settings.json", "keybindings.json",
// "snippets"): the Cursor user folder when the path mentions Cursor, the
// VS Code one when it mentions code; none for every other path.
std::optional<QString> suggestedDestination(const QString& path);

// The editor of a saved setup's dotfiles: the repository they come from, its
// branch or tag, and the files and folders of it restored into the home
// folder. It works on a draft of its own, written into the setup only by
// saving or by a preview that succeeded; it loads the repository to offer
// its paths and hands a restore preview to the review sheet. Built for one
// setup, whose id is its identity.
class DotfilesView : public QWidget {
    Q_OBJECT
public:
    // One editable entry of the draft.
    struct FileDraft {
        QUuid id;       // becomes the dotfile's
        QString source; // inside the repository; fixed
        QString destination; // inside the home folder, without "~/"
        Dotfile::Mode mode = Dotfile::Mode::link;

        bool operator==(const FileDraft&) const = default;
    };

    // The editor settings locations the rows offer.
    static const QString codeUserFolder;
    static const QString cursorUserFolder;

    // Asks `panel` for a local repository folder.
    DotfilesView(AppModel& model, const SavedSetup& setup, FilePanel& panel, QWidget* parent = nullptr);
    ~DotfilesView() override;

    const QUuid& setupId() const { return m_setup.id; }

    // The editor's state.
    const QString& repositoryURL() const { return m_repositoryURL; }
    const QString& ref() const { return m_ref; }
    const QList<FileDraft>& files() const { return m_files; }
    const std::optional<DotfilesRepository>& repository() const { return m_repository; }
    bool isLoading() const { return m_isLoading; }
    bool isPreviewing() const { return m_isPreviewing; }
    bool isChoosingFile() const { return m_isChoosingFile; }
    const QString& search() const { return m_search; }
    const std::optional<QString>& chosenPath() const { return m_chosenPath; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& note() const { return m_note; }
    const std::optional<DotfilesPreview>& preview() const { return m_preview; }

    // A repository is loaded from exactly the fields' address and branch,
    // surrounding blanks aside.
    bool repositoryIsCurrent() const;
    // The loaded paths the add popover offers for its search, those already
    // used as a source left out.
    QStringList availablePaths() const;
    // A loaded folder: some loaded path lies inside it.
    bool isFolder(const QString& path) const;

    // The actions of the controls.
    void saveConfiguration();
    void loadRepository();
    void chooseLocalRepository();
    void previewRestore();
    void openAddPopover();
    void addSelectedFiles();
    void removeFile(const QUuid& id);

    // The controls, for the window's tests.
    QPushButton* saveButton() const { return m_save; }
    QPushButton* previewButton() const { return m_previewButton; }
    QLineEdit* urlField() const { return m_urlField; }
    QLineEdit* refField() const { return m_refField; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* loadButton() const { return m_load; }
    QPushButton* addButton() const { return m_add; }
    // The add popover while it is open; null otherwise.
    QWidget* addPopover() const;
    // The review sheet while it is open; null otherwise.
    DotfilesPreviewView* previewSheet() const { return m_sheet; }

    // Where a popover of `size` opens from a button at `anchor` (both in
    // screen coordinates): `gap` below it, or above it when it doesn't fit
    // below, moved and cut to lie within `available`.
    static QRect popoverGeometry(const QRect& anchor, const QSize& size, const QRect& available, int gap);

    // A row's editor settings locations: a section per editor with one entry
    // per settings name; `choose` gets the entry's home-relative path.
    static QMenu* locationMenu(const std::function<void(const QString& destination)>& choose,
                               QWidget* parent = nullptr);

signals:
    // Any change of the state above.
    void stateChanged();

private:
    class AddPopover;
    class FileRow;

    void buildForm(QVBoxLayout* form);
    QWidget* buildRepositorySection();
    QWidget* buildFilesSection();

    DotfilesConfiguration makeConfiguration() const;
    void setRepositoryURL(const QString& text);
    void setRef(const QString& text);
    void setDestination(const QUuid& id, const QString& destination);
    void setMode(const QUuid& id, Dotfile::Mode mode);
    // The drafts changed: the note goes.
    void filesChanged();
    void finishLoad(std::optional<DotfilesRepository> loaded, std::optional<QString> failure);
    void finishPreview(std::optional<DotfilesPreview> preview, std::optional<QString> failure);
    void showPreview();
    void showFiles();
    void refresh();

    AppModel& m_model;
    FilePanel& m_panel;
    SavedSetup m_setup;

    QString m_repositoryURL;
    QString m_ref;
    QList<FileDraft> m_files;
    std::optional<DotfilesRepository> m_repository;
    QSet<QString> m_folders; // of the loaded repository
    bool m_isLoading = false;
    bool m_isPreviewing = false;
    bool m_isChoosingFile = false;
    QString m_search;
    std::optional<QString> m_chosenPath;
    std::optional<QString> m_error;
    std::optional<QString> m_note;
    std::optional<DotfilesPreview> m_preview;

    QPushButton* m_save;
    QPushButton* m_previewButton;
    QWidget* m_form;
    QLineEdit* m_urlField = nullptr;
    QLineEdit* m_refField = nullptr;
    QPushButton* m_choose = nullptr;
    ProgressIndicator* m_loadProgress = nullptr;
    QPushButton* m_load = nullptr;
    QWidget* m_filesEmpty = nullptr;
    QWidget* m_columns = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_add = nullptr;
    QWidget* m_errorSection = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_noteSection = nullptr;
    QLabel* m_noteText = nullptr;
    AddPopover* m_popover = nullptr;
    QPointer<DotfilesPreviewView> m_sheet;
    ViewTask m_choosing{this};
};

} // namespace tolva
