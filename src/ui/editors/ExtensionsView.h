#pragma once

#include "model/EditorExtension.h"
#include "ui/editors/SetupLists.h"

#include <functional>
#include <optional>

class QPushButton;

namespace tolva {

class MenuButton;

// The Extensions section of a saved setup: its VS Code and Cursor
// extensions, narrowed by editor and search text, each with the registry's
// description and whether this Mac has it. Removes them, replaces one
// editor's with what that editor has now, opens the add sheet, and links to
// the Dotfiles section, where the editors' settings live.
class ExtensionsView : public SetupListEditor {
    Q_OBJECT
public:
    // `showDotfiles` is what the link does.
    ExtensionsView(AppModel& model, const SavedSetup& setup, std::function<void()> showDotfiles,
                   QWidget* parent = nullptr, PackageDirectory& directory = PackageDirectory::shared());

    // A setup's extensions, by editor and identifier.
    static const SetupRecordsOf<EditorExtension, Editor>& records();
    static SetupListEntry entry(const EditorExtension& extension) { return records().entry(extension); }
    static EditorExtension extension(const SetupListEntry& entry) { return records().record(entry); }
    // The row of an extension, with its registry record when there is one.
    static DirectoryRow::Content rowContent(const EditorExtension& extension,
                                            const std::optional<DirectoryEntry>& record);

    std::optional<Editor> editorScope() const;
    QList<EditorExtension> shownExtensions() const;
    void removeSelected(const QSet<EditorExtension>& targets);

    // "Use This Mac's" for one editor: the setup keeps the other editor's
    // extensions and takes what this one lists, in its order.
    void captureExtensions(Editor editor);
    const std::optional<Editor>& capturing() const { return m_capturing; }
    // The menu of "Use This Mac's", its entries enabled by the tools found
    // now.
    QMenu* captureMenu() const;

    QPushButton* dotfilesLink() const { return m_dotfilesLink; }
    MenuButton* captureButton() const { return m_capture; }
    QPushButton* addButton() const { return m_add; }

protected:
    DirectoryRow::Content content(const SetupListEntry& entry,
                                  const std::optional<DirectoryEntry>& record) const override;
    QCoro::Task<std::optional<DirectoryEntry>> lookUp(PackageDirectory& directory,
                                                      SetupListEntry entry) const override;
    AddSheet* makeAddSheet(QWidget* parent) override;
    void follow() override;

private:
    void enableCaptures();

    QPushButton* m_dotfilesLink;
    MenuButton* m_capture;
    QPushButton* m_add;
    std::optional<Editor> m_capturing;
};

} // namespace tolva
