/*
 * The Extensions editor. It feeds SetupListEditor with the extension records and its texts, then
 * adds three actions to the list bar: the Dotfiles link, the "Use This Mac's" menu and the add
 * button. A capture asks Developer for one editor's installed extensions as a task. On success it
 * rewrites that editor's part of the setup through AppModel and refreshes the developer state.
 * m_capturing blocks a second capture and keeps the menu button disabled until the task ends and
 * follow runs.
 */
#include "ui/editors/ExtensionsView.h"

#include "app/AppModel.h"
#include "model/Error.h"
#include "system/Developer.h"
#include "ui/common/MenuButton.h"
#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/editors/AddExtensionsSheet.h"
#include "ui/editors/ListBar.h"

#include <QMenu>
#include <QPushButton>

namespace tolva {
namespace {

// The texts and symbol of the generic list editor, translated in ExtensionsView's context.
SetupListEditor::Kinds extensionKinds()
{
    return {
        ExtensionsView::tr("Editor"),
        ExtensionsView::tr("extension"),
        ExtensionsView::tr("No Extensions"),
        QStringLiteral("puzzlepiece.extension"),
        ExtensionsView::tr("Add VS Code and Cursor extensions to install them with this setup, or take the ones this "
                           "Mac has."),
        ExtensionsView::tr("Add Extensions…"),
    };
}

} // namespace

ExtensionsView::ExtensionsView(AppModel& model, const SavedSetup& setup, std::function<void()> showDotfiles,
                               QWidget* parent, PackageDirectory& directory)
    : SetupListEditor(model, setup, directory, records(), extensionKinds(), parent)
    , m_dotfilesLink(new QPushButton(tr("Settings live in Dotfiles")))
    , m_capture(new MenuButton(tr("Use This Mac's"), QString()))
    , m_add(new QPushButton(tr("Add Extensions…")))
{
    setObjectName(QStringLiteral("extensionsView"));

    m_dotfilesLink->setObjectName(QStringLiteral("showDotfiles"));
    m_dotfilesLink->setToolTip(tr("settings.json, keybindings.json and snippets restore with Dotfiles"));
    style::makeLink(*m_dotfilesLink);
    // The link may take this editor away: the screen lets it go later.
    connect(m_dotfilesLink, &QPushButton::clicked, this, [showDotfiles = std::move(showDotfiles)] {
        if (showDotfiles)
            showDotfiles();
    });

    m_capture->setObjectName(QStringLiteral("useThisMacsExtensions"));
    m_capture->setToolTip(tr("Replace an editor's extensions in this setup with the ones it has now"));
    auto* menu = new QMenu(m_capture);
    menu->setObjectName(QStringLiteral("useThisMacsMenu"));
    // Adds one action per editor in allEditors order. enableCaptures pairs actions with editors by
    // that same index, so the two orders must match.
    for (const Editor editor : allEditors()) {
        QAction* action = menu->addAction(plainText::forMenu(displayName(editor)));
        connect(action, &QAction::triggered, this, [this, editor] { captureExtensions(editor); });
    }
    // Tools come and go: each opening looks for them again.
    connect(menu, &QMenu::aboutToShow, this, &ExtensionsView::enableCaptures);
    m_capture->replaceMenu(menu);

    m_add->setObjectName(QStringLiteral("addExtensions"));
    m_add->setAutoDefault(false);
    style::makeProminent(*m_add);
    connect(m_add, &QPushButton::clicked, this, &ExtensionsView::openAddSheet);

    listBar()->addAction(m_dotfilesLink);
    listBar()->addAction(m_capture);
    listBar()->addAction(m_add);
    start();
}

const SetupRecordsOf<EditorExtension, Editor>& ExtensionsView::records()
{
    // Built once on first call and shared by every view. The casts pick the Editor overloads of
    // displayName and toString.
    static const SetupRecordsOf<EditorExtension, Editor> records({&SavedSetup::extensions, &EditorExtension::editor,
                                                                  &EditorExtension::identifier,
                                                                  &DeveloperState::extensions, &allEditors,
                                                                  &EditorExtension::validateIdentifier,
                                                                  static_cast<QString (*)(Editor)>(&displayName),
                                                                  static_cast<QString (*)(Editor)>(&toString)});
    return records;
}

DirectoryRow::Content ExtensionsView::rowContent(const EditorExtension& extension,
                                                 const std::optional<DirectoryEntry>& record)
{
    // The subtitle joins the identifier and the editor's display name with a middle dot. The
    // symbol is the same one the empty list uses.
    return {record, extension.identifier,
            extension.identifier + QStringLiteral(" \u00b7 ") + displayName(extension.editor),
            QStringLiteral("puzzlepiece.extension"), std::nullopt};
}

std::optional<Editor> ExtensionsView::editorScope() const
{
    // scope() is an index among the kinds, and records turns it into an Editor. No scope means
    // every editor is shown.
    if (const std::optional<int> kind = scope())
        return records().kind(*kind);
    return std::nullopt;
}

QList<EditorExtension> ExtensionsView::shownExtensions() const
{
    QList<EditorExtension> shown;
    for (const SetupListEntry& row : this->shown())
        shown.append(extension(row));
    return shown;
}

void ExtensionsView::removeSelected(const QSet<EditorExtension>& targets)
{
    // Maps each extension to its list entry, so the base class can remove the matching rows.
    QSet<SetupListEntry> entries;
    for (const EditorExtension& target : targets)
        entries.insert(entry(target));
    removeEntries(entries);
}

DirectoryRow::Content ExtensionsView::content(const SetupListEntry& entry,
                                              const std::optional<DirectoryEntry>& record) const
{
    return rowContent(extension(entry), record);
}

QCoro::Task<std::optional<DirectoryEntry>> ExtensionsView::lookUp(PackageDirectory& directory,
                                                                  SetupListEntry entry) const
{
    // Looks up the registry record for the row's editor and identifier.
    const EditorExtension shown = extension(entry);
    return directory.extension(shown.editor, shown.identifier);
}

AddSheet* ExtensionsView::makeAddSheet(QWidget* parent)
{
    return new AddExtensionsSheet(*appModel(), setupId(), parent, directory());
}

void ExtensionsView::follow()
{
    SetupListEditor::follow();
    // Whatever the base class enabled, the capture button stays off while a capture runs.
    m_capture->setEnabled(!m_capturing);
}

QMenu* ExtensionsView::captureMenu() const
{
    // Refreshes enablement the same way as aboutToShow, so callers that never open the menu still
    // see the current state.
    const_cast<ExtensionsView*>(this)->enableCaptures();
    return m_capture->menu();
}

void ExtensionsView::enableCaptures()
{
    const QList<QAction*> actions = m_capture->menu()->actions();
    const QList<Editor> editors = allEditors();
    // Stops at the shorter of the two lists. An entry is enabled only when Developer finds a
    // command for its editor.
    for (qsizetype index = 0; index < actions.size() && index < editors.size(); ++index)
        actions.at(index)->setEnabled(Developer::commandURL(editors.at(index)).has_value());
}

void ExtensionsView::captureExtensions(Editor editor)
{
    // Ignores a request while a capture runs or when there is no model.
    if (m_capturing || !appModel())
        return;
    m_capturing = editor;
    m_capture->setEnabled(false);
    // Nothing cancels a capture: the setup and this Mac's state change even
    // when the editor has gone meanwhile.
    QPointer<ExtensionsView> self(this);
    QPointer<AppModel> model(appModel());
    const QUuid id = setupId();
    // The task holds guarded pointers and a copied id rather than this, because it can outlive the
    // view or the model.
    startTask(*model, [self, model, id, editor]() -> QCoro::Task<void> {
        std::optional<QList<EditorExtension>> found;
        QString failure;
        try {
            // A thrown error becomes the user message and leaves found empty, which takes the
            // failure path below.
            found = co_await Developer::installedExtensions(editor);
        } catch (const std::exception& error) {
            failure = userMessage(error);
        }
        // On failure, only the view is reset and shown the error. The setup stays as it was.
        if (!found) {
            if (self) {
                self->m_capturing.reset();
                self->setError(failure);
                self->follow();
            }
            co_return;
        }
        if (model) {
            const QList<EditorExtension> listed = *found;
            // Keeps the other editors' extensions in their order and appends the listed ones; a
            // missing list counts as empty. For example, [A Code, B Cursor] with Cursor listing
            // [C, D] becomes [A, C, D].
            model->updateSetup(id, [editor, &listed](SavedSetup& setup) {
                QList<EditorExtension> kept;
                for (const EditorExtension& extension : setup.extensions.value_or(QList<EditorExtension>{})) {
                    if (extension.editor != editor)
                        kept.append(extension);
                }
                setup.extensions = kept + listed;
            });
            // Refreshes this Mac's developer state after the setup has changed.
            co_await model->refreshDeveloperState();
        }
        // On success the error goes away and follow enables the button again.
        if (self) {
            self->m_capturing.reset();
            self->setError(std::nullopt);
            self->follow();
        }
    });
}

} // namespace tolva
