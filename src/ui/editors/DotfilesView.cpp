/*
 * Edits one saved setup's dotfiles configuration as a draft: repository address, ref, and a list
 * of file drafts, each with a source, a destination and a mode. Form fields write the draft
 * through setters, which clear the note and call refresh; refresh derives every control's text,
 * enabled state and visibility from the draft and the two busy flags. Loading runs as a task that
 * ends in finishLoad, which stores the repository's paths and derives its folders. Only a loaded
 * repository that matches the trimmed address and ref lets the add popover offer paths and lets
 * preview run. Preview builds the configuration, computes a DotfilesPreview on its own thread,
 * saves the configuration, then opens a DotfilesPreviewView sheet, and m_preview stays set until
 * that sheet ends.
 */
#include "ui/editors/DotfilesView.h"

#include "app/AppModel.h"
#include "engine/StepWork.h"
#include "model/DotfilePath.h"
#include "model/Error.h"
#include "model/Text.h"
#include "system/WorkerThread.h"
#include "ui/common/DialogStack.h"
#include "ui/common/FormPanel.h"
#include "ui/common/PlainText.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/ScreenHeader.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/editors/DotfilesPreviewView.h"
#include "ui/editors/FormParts.h"
#include "ui/editors/RowPicker.h"
#include "ui/items/FilePanel.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace tolva {

// Paths relative to the home folder, shown after the "~/" label of each destination field;
// suggestedDestination and locationMenu join a settings name onto one of these two.
const QString DotfilesView::codeUserFolder = QStringLiteral("Library/Application Support/Code/User");
const QString DotfilesView::cursorUserFolder = QStringLiteral("Library/Application Support/Cursor/User");

namespace {

// The settings an editor keeps in its user folder; the last is a folder.
const QStringList editorSettingsNames{QStringLiteral("settings.json"), QStringLiteral("keybindings.json"),
                                      QStringLiteral("snippets")};

// Column widths in points, shared by each FileRow and the column headers, so each header label
// sits over its row widget; removeWidth is the space the headers leave for the remove button.
constexpr int sourceWidth = 160;
constexpr int methodWidth = 94;
constexpr int removeWidth = 24;
// Fixed width of the captions beside the repository fields.
constexpr int labelWidth = 140;

// Text after the last slash, or the whole path if it has none: "zsh/.zshrc" gives ".zshrc", and
// "a/b/" gives an empty string.
QString lastComponent(const QString& path)
{
    return path.section(u'/', -1);
}

// A section of the grouped form: a header over a rounded panel that holds
// the rows, and an optional footer under it.
QWidget* formSection(const QString& header, const QString& footer, QVBoxLayout*& rows, QWidget* parent)
{
    // rows comes back pointing at the panel's layout, so callers add their rows there and reach
    // the panel through rows->parentWidget(); an empty header or footer leaves its label out.
    auto* section = new QWidget(parent);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style::points(6));
    if (!header.isEmpty()) {
        QLabel* title = plainText::label(header, section);
        title->setFont(style::font(style::TextStyle::headline));
        title->setContentsMargins(style::points(4), 0, 0, 0);
        layout->addWidget(title);
    }
    auto* panel = new FormPanel(section);
    // Out-parameter: the caller's pointer now refers to this panel's layout.
    rows = new QVBoxLayout(panel);
    const int inset = style::points(12);
    rows->setContentsMargins(inset, style::points(8), inset, style::points(8));
    rows->setSpacing(style::points(8));
    layout->addWidget(panel);
    if (!footer.isEmpty()) {
        QLabel* note = plainText::label(footer, section);
        note->setWordWrap(true);
        note->setFont(style::font(style::TextStyle::footnote));
        note->setContentsMargins(style::points(4), 0, style::points(4), 0);
        style::setTextColor(*note, style::SystemColor::secondary);
        layout->addWidget(note);
    }
    return section;
}

} // namespace

// Suggests a destination only when the last component is one of the three editor settings names,
// choosing the editor from the lowered whole path. For example, "editors/Cursor/settings.json"
// gives cursorUserFolder + "/settings.json", "vscode/keybindings.json" and "dev/code/snippets"
// give codeUserFolder plus the name, and "misc/settings.json" gives nothing.
std::optional<QString> suggestedDestination(const QString& path)
{
    const QString name = lastComponent(path);
    if (!editorSettingsNames.contains(name))
        return std::nullopt;
    // Lowered so that the editor names match whatever their case in the repository path.
    const QString lowered = path.toLower();
    // Cursor first: its folders often carry "vscode" in their names too.
    if (lowered.contains(QLatin1String("cursor")))
        return DotfilesView::cursorUserFolder + u'/' + name;
    if (lowered.contains(QLatin1String("vscode")) || lowered.contains(QLatin1String("code")))
        return DotfilesView::codeUserFolder + u'/' + name;
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// One entry of the draft: where it comes from, where it goes, how.

class DotfilesView::FileRow : public QWidget {
public:
    // Each control writes its change back to the view by the draft's id, not its position, so a
    // row stays tied to its draft whatever else is added or removed. The QPointer owner keeps a
    // handler from calling into a view that is already gone.
    FileRow(DotfilesView& view, const FileDraft& draft, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("dotfilesFileRow"));
        // The id is copied into the handlers: the draft reference points into the view's list,
        // which later adds and removals change.
        const QUuid id = draft.id;
        QPointer<DotfilesView> owner(&view);

        QLabel* source = plainText::label(QString(), this);
        source->setObjectName(QStringLiteral("dotfileSource"));
        source->setFixedWidth(style::points(sourceWidth));
        // Control characters are stripped and the middle is elided to the fixed column width; the
        // tooltip and accessible name keep the full source.
        source->setText(source->fontMetrics().elidedText(plainText::withoutControls(draft.source), Qt::ElideMiddle, style::points(sourceWidth)));
        source->setToolTip(plainText::forToolTip(draft.source));
        source->setAccessibleName(draft.source);

        QLabel* home = plainText::label(QStringLiteral("~/"), this);
        style::setTextColor(*home, style::SystemColor::secondary);

        auto* destination = new QLineEdit(draft.destination, this);
        destination->setObjectName(QStringLiteral("dotfileDestination"));
        destination->setAccessibleName(DotfilesView::tr("Destination for %1").arg(draft.source));
        // Every keystroke updates the draft through setDestination, which doesn't rebuild the
        // rows, so the field keeps its focus and cursor.
        connect(destination, &QLineEdit::textChanged, this, [owner, id](const QString& text) {
            if (owner)
                owner->setDestination(id, text);
        });

        auto* location = new QToolButton(this);
        location->setObjectName(QStringLiteral("dotfileLocation"));
        location->setAutoRaise(true);
        location->setPopupMode(QToolButton::InstantPopup);
        location->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        const int size = QFontMetrics(font()).height();
        location->setIconSize(QSize(size, size));
        location->setIcon(QIcon(symbols::pixmap(QStringLiteral("chevron.up.chevron.down"), size,
                                                style::color(style::SystemColor::secondary, palette()),
                                                devicePixelRatioF())));
        location->setToolTip(plainText::forToolTip(DotfilesView::tr("Editor settings locations")));
        location->setAccessibleName(DotfilesView::tr("Choose an editor settings location for %1").arg(draft.source));
        // The menu only sets the field's text; the field's textChanged handler then writes the
        // draft, so both ways of editing go through setDestination.
        QPointer<QLineEdit> field(destination);
        // Parented to the button, so the menu lives and dies with this row.
        location->setMenu(locationMenu(
            [field](const QString& chosen) {
                // The field writes the draft.
                if (field)
                    field->setText(chosen);
            },
            location));

        auto* method = new RowPicker(this);
        method->setObjectName(QStringLiteral("dotfileMethod"));
        method->setFixedWidth(style::points(methodWidth));
        method->setAccessibleName(DotfilesView::tr("Restore method for %1").arg(draft.source));
        // Items follow the order of Dotfile::allModes, each carrying its mode as an int; the label
        // is "Link" for link and "Copy" for every other mode.
        for (const Dotfile::Mode mode : Dotfile::allModes()) {
            method->addItem(mode == Dotfile::Mode::link ? QStringLiteral("Link") : QStringLiteral("Copy"),
                            QVariant::fromValue(int(mode)));
        }
        // Set before the signal is connected below, so showing the draft's current mode never
        // calls setMode.
        method->setCurrentIndex(int(Dotfile::allModes().indexOf(draft.mode)));
        // The index is checked because a cleared combo box reports -1, which has no item data to
        // convert into a mode.
        connect(method, &QComboBox::currentIndexChanged, this, [owner, id, method](int index) {
            if (owner && index >= 0)
                owner->setMode(id, Dotfile::Mode(method->itemData(index).toInt()));
        });

        auto* remove = new QToolButton(this);
        remove->setObjectName(QStringLiteral("dotfileRemove"));
        remove->setAutoRaise(true);
        remove->setFixedWidth(style::points(removeWidth));
        remove->setIconSize(QSize(size, size));
        remove->setIcon(QIcon(symbols::pixmap(QStringLiteral("minus.circle"), size,
                                              style::color(style::SystemColor::secondary, palette()),
                                              devicePixelRatioF())));
        remove->setToolTip(plainText::forToolTip(DotfilesView::tr("Remove %1 from this setup").arg(draft.source)));
        remove->setAccessibleName(DotfilesView::tr("Remove %1").arg(draft.source));
        connect(remove, &QToolButton::clicked, this, [owner, id] {
            if (owner)
                owner->removeFile(id);
        });

        // The "~/" prefix, the field and the location menu button form one stretching column,
        // matching the stretching "Destination in Home" header.
        auto* destinationLine = new QHBoxLayout;
        destinationLine->setSpacing(style::points(4));
        destinationLine->addWidget(home);
        destinationLine->addWidget(destination, 1);
        destinationLine->addWidget(location);

        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(style::points(12));
        layout->addWidget(source, 0, Qt::AlignVCenter);
        layout->addLayout(destinationLine, 1);
        layout->addWidget(method, 0, Qt::AlignVCenter);
        layout->addWidget(remove, 0, Qt::AlignVCenter);
    }
};

// ---------------------------------------------------------------------------
// The add popover: the loaded paths not yet in the draft, searchable.

namespace {

// The offered paths, each with a folder or document symbol.
class PathListModel : public QAbstractListModel {
public:
    // isFolder is asked each time a row's symbol is drawn, so the model holds no folder set of its
    // own.
    PathListModel(std::function<bool(const QString&)> isFolder, QObject* parent)
        : QAbstractListModel(parent)
        , m_isFolder(std::move(isFolder))
    {
    }

    // An unchanged list skips the reset, so a refresh that changes nothing keeps the list's scroll
    // position and current item.
    void setPaths(const QStringList& paths)
    {
        if (paths == m_paths)
            return;
        beginResetModel();
        m_paths = paths;
        endResetModel();
    }
    const QStringList& paths() const { return m_paths; }

    // A flat list: only the invisible root has children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_paths.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Guards against an index that outlived a shorter list.
        if (!index.isValid() || index.row() >= m_paths.size())
            return {};
        const QString& path = m_paths.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return path;
        case Qt::ToolTipRole:
            return plainText::forToolTip(path);
        case Qt::DecorationRole:
            return symbol(m_isFolder(path) ? QStringLiteral("folder") : QStringLiteral("doc"));
        default:
            return {};
        }
    }

private:
    // Icons are cached per symbol name in the mutable hash, so a repaint doesn't draw them again;
    // they're drawn at 16 points with a fixed pixel ratio of 2.0 in the accent color.
    QIcon symbol(const QString& name) const
    {
        auto found = m_icons.find(name);
        if (found == m_icons.end()) {
            const int size = style::points(16);
            found = m_icons.insert(name, QIcon(symbols::pixmap(name, size, style::color(style::SystemColor::accent),
                                                                2.0)));
        }
        return *found;
    }

    std::function<bool(const QString&)> m_isFolder;
    QStringList m_paths;
    mutable QHash<QString, QIcon> m_icons;
};

} // namespace

// A Qt::Popup child of the view that keeps no choice of its own: it writes the search text and
// chosen path into the view's m_search and m_chosenPath, and refresh copies them back into its
// widgets.
class DotfilesView::AddPopover : public QWidget {
public:
    static constexpr int width = 440;
    static constexpr int height = 380;

    // The folder test captures the view by reference; the popover is the view's child, so the view
    // outlives it.
    explicit AddPopover(DotfilesView& view)
        : QWidget(&view, Qt::Popup)
        , m_view(view)
        , m_search(new QLineEdit(this))
        , m_list(new QListView(this))
        , m_model(new PathListModel([&view](const QString& path) { return view.isFolder(path); }, this))
        , m_empty(plainText::label(DotfilesView::tr("No matching paths."), this))
        , m_add(new QPushButton(DotfilesView::tr("Add Selected"), this))
    {
        setObjectName(QStringLiteral("dotfilesAddPopover"));
        setFixedSize(style::points(width), style::points(height));
        setAutoFillBackground(true);

        QLabel* title = plainText::label(DotfilesView::tr("Add a repository file or folder"), this);
        title->setFont(style::font(style::TextStyle::headline));

        m_search->setObjectName(QStringLiteral("dotfilesSearch"));
        m_search->setPlaceholderText(DotfilesView::tr("Search"));
        m_search->setAccessibleName(DotfilesView::tr("Search"));
        m_search->setClearButtonEnabled(true);

        m_list->setObjectName(QStringLiteral("dotfilesPaths"));
        m_list->setModel(m_model);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_list->setUniformItemSizes(true);
        m_list->setTextElideMode(Qt::ElideMiddle);
        m_list->setIconSize(QSize(style::points(16), style::points(16)));

        m_empty->setObjectName(QStringLiteral("dotfilesNoPaths"));
        style::setTextColor(*m_empty, style::SystemColor::secondary);

        auto* cancel = new QPushButton(DotfilesView::tr("Cancel"), this);
        cancel->setObjectName(QStringLiteral("dotfilesAddCancel"));
        cancel->setAutoDefault(false);
        m_add->setObjectName(QStringLiteral("dotfilesAddSelected"));
        m_add->setAutoDefault(false);
        style::makeProminent(*m_add);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(style::points(8));
        buttons->addStretch(1);
        buttons->addWidget(cancel);
        buttons->addWidget(m_add);

        auto* layout = new QVBoxLayout(this);
        const int padding = style::points(16);
        layout->setContentsMargins(padding, padding, padding, padding);
        layout->setSpacing(style::points(12));
        layout->addWidget(title);
        layout->addWidget(m_search);
        layout->addWidget(m_list, 1);
        layout->addWidget(m_empty);
        layout->addLayout(buttons);

        // Typing writes the view's search and refreshes the view, which refreshes this popover
        // while a choice is open, re-filtering the offered paths.
        connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_view.m_search = text;
            m_view.refresh();
        });
        // Skipped while refresh fills the list: the model reset and the select or clear there can
        // emit selectionChanged, and writing that back would drop a choice that a search only
        // hides and would start another refresh from within refresh.
        connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (m_filling)
                return;
            const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
            if (selected.isEmpty())
                m_view.m_chosenPath.reset();
            else
                m_view.m_chosenPath = m_model->paths().value(selected.first().row());
            m_view.refresh();
        });
        // Closing hides the popover, and hideEvent then ends the choice on the view.
        connect(cancel, &QPushButton::clicked, this, &QWidget::close);
        connect(m_add, &QPushButton::clicked, this, [this] { m_view.addSelectedFiles(); });
    }

    QLineEdit* searchField() const { return m_search; }

    // Follows the view's search, paths and choice.
    void refresh()
    {
        // Written only when it differs, so text the user just typed isn't set again, which would
        // fire textChanged and move the cursor.
        if (m_search->text() != m_view.m_search)
            m_search->setText(m_view.m_search);
        const QStringList offered = m_view.availablePaths();
        m_filling = true;
        m_model->setPaths(offered);
        // The choice outlives a search that hides it, and shows again with it.
        const qsizetype row = m_view.m_chosenPath ? offered.indexOf(*m_view.m_chosenPath) : -1;
        if (row < 0)
            m_list->selectionModel()->clearSelection();
        else
            m_list->selectionModel()->select(m_model->index(int(row)), QItemSelectionModel::ClearAndSelect);
        m_filling = false;
        m_empty->setVisible(offered.isEmpty());
        // Add works only on a choice the list currently shows.
        m_add->setEnabled(row >= 0);
    }

protected:
    // Reached by Cancel, a click outside the popup, or addSelectedFiles; if the view still counts
    // as choosing, the flag ends here so the view's refresh stops driving this popover.
    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        if (m_view.m_isChoosingFile) {
            m_view.m_isChoosingFile = false;
            m_view.refresh();
        }
    }

private:
    DotfilesView& m_view;
    QLineEdit* m_search;
    QListView* m_list;
    PathListModel* m_model;
    QLabel* m_empty;
    QPushButton* m_add;
    bool m_filling = false;
};

// ---------------------------------------------------------------------------

DotfilesView::DotfilesView(AppModel& model, const SavedSetup& setup, FilePanel& panel, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_panel(panel)
    , m_setup(setup)
    , m_save(new QPushButton(tr("Save Configuration"), this))
    , m_previewButton(new QPushButton(tr("Preview Restore"), this))
    , m_form(new QWidget)
{
    setObjectName(QStringLiteral("dotfilesView"));
    // The draft starts from the saved setup, with sources and destinations kept as their plain
    // strings; no repository is loaded, so Add and Preview stay disabled until a load matches the
    // address and ref.
    if (setup.dotfiles) {
        m_repositoryURL = setup.dotfiles->repository;
        m_ref = setup.dotfiles->ref;
        for (const Dotfile& file : setup.dotfiles->files)
            m_files.append(FileDraft{file.id, file.source.value(), file.destination.value(), file.mode});
    }

    // The header: what this is, and the two actions on the whole draft.
    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    const int inset = style::points(24);
    headerLayout->setContentsMargins(inset, inset, inset, inset);
    headerLayout->setSpacing(style::points(12));
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(style::points(16));
    auto* symbol = new QLabel(header);
    symbol->setAccessibleName(QString());
    const int symbolSize = ScreenHeader::symbolSize();
    symbol->setFixedSize(symbolSize, symbolSize);
    symbol->setPixmap(symbols::pixmap(QStringLiteral("doc.on.doc"), symbolSize,
                                      style::color(style::SystemColor::accent, palette()), devicePixelRatioF()));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(style::points(4));
    QLabel* title = plainText::label(tr("Dotfiles"), header);
    title->setFont(style::font(style::TextStyle::title, QFont::Bold));
    QLabel* subtitle = plainText::label(tr("Restore shell, Git and app configuration from a repository."), header);
    subtitle->setWordWrap(true);
    style::setTextColor(*subtitle, style::SystemColor::secondary);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    titleRow->addWidget(symbol, 0, Qt::AlignTop);
    titleRow->addLayout(texts, 1);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(style::points(8));
    actions->addStretch(1);
    m_save->setObjectName(QStringLiteral("dotfilesSave"));
    m_previewButton->setObjectName(QStringLiteral("dotfilesPreview"));
    // Created with the view as parent, then moved into the header they sit in.
    for (QPushButton* button : {m_save, m_previewButton}) {
        button->setAutoDefault(false);
        style::makeLarge(*button);
        button->setParent(header);
        actions->addWidget(button);
    }
    style::makeProminent(*m_previewButton);
    headerLayout->addLayout(titleRow);
    headerLayout->addLayout(actions);

    // The form scrolls under the header.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dotfilesForm"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // m_form has no parent until setWidget below, where the scroll area takes ownership of it.
    auto* formLayout = new QVBoxLayout(m_form);
    formLayout->setContentsMargins(inset, style::points(20), inset, inset);
    formLayout->setSpacing(style::points(20));
    // buildForm creates every control that showFiles and refresh use, so it has to run before the
    // two calls at the end of this constructor.
    buildForm(formLayout);
    scroll->setWidget(m_form);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(style::divider(this));
    layout->addWidget(scroll, 1);

    connect(m_save, &QPushButton::clicked, this, &DotfilesView::saveConfiguration);
    connect(m_previewButton, &QPushButton::clicked, this, &DotfilesView::previewRestore);
    // Preview is disabled while the model installs, so the state has to be derived again whenever
    // that changes.
    connect(&model, &AppModel::isInstallingChanged, this, &DotfilesView::refresh);
    // Rows first, then the derived state, so the view is complete before it is first shown.
    showFiles();
    refresh();
}

DotfilesView::~DotfilesView() = default;

// The error and note sections have no header or footer and hold one symbol line each; refresh
// shows each only while its message is set.
void DotfilesView::buildForm(QVBoxLayout* form)
{
    form->addWidget(buildRepositorySection());
    form->addWidget(buildFilesSection());

    QVBoxLayout* rows = nullptr;
    m_errorSection = formSection(QString(), QString(), rows, m_form);
    m_errorSection->setObjectName(QStringLiteral("dotfilesErrorSection"));
    // symbolLine hands back its text label through m_errorText, which the next lines use.
    rows->addWidget(formParts::symbolLine(QStringLiteral("exclamationmark.triangle"), style::SystemColor::red,
                                          m_errorText, m_errorSection));
    m_errorText->setObjectName(QStringLiteral("dotfilesError"));
    // Selectable so that an error message can be copied.
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addWidget(m_errorSection);

    m_noteSection = formSection(QString(), QString(), rows, m_form);
    m_noteSection->setObjectName(QStringLiteral("dotfilesNoteSection"));
    rows->addWidget(formParts::symbolLine(QStringLiteral("checkmark.circle"), style::SystemColor::secondary,
                                          m_noteText, m_noteSection));
    m_noteText->setObjectName(QStringLiteral("dotfilesNote"));
    form->addWidget(m_noteSection);
    form->addStretch(1);
}

QWidget* DotfilesView::buildRepositorySection()
{
    QVBoxLayout* rows = nullptr;
    QWidget* section = formSection(tr("Repository"),
                                   tr("HTTPS works for public repositories. SSH uses your existing keys. Loading a "
                                      "repository downloads files; it doesn't run its scripts."),
                                   rows, m_form);
    section->setObjectName(QStringLiteral("dotfilesRepositorySection"));
    // The panel created by formSection, which owns every widget of this section.
    QWidget* panel = rows->parentWidget();

    // Creates a captioned row and stores its field in the referenced member; the field starts with
    // the draft's text before the textChanged connections below exist, so filling it calls no
    // setter.
    const auto fieldRow = [&](const QString& label, QLineEdit*& field, const char* name, const QString& prompt,
                              const QString& text) {
        auto* row = new QHBoxLayout;
        row->setSpacing(style::points(16));
        QLabel* caption = plainText::label(label, panel);
        caption->setFixedWidth(style::points(labelWidth));
        field = new QLineEdit(text, panel);
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(label);
        field->setPlaceholderText(prompt);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field->setFrame(false);
        row->addWidget(caption);
        row->addWidget(field, 1);
        rows->addLayout(row);
    };
    // An example address, not a text of the program.
    fieldRow(tr("Repository URL"), m_urlField, "dotfilesURL", QStringLiteral("https://github.com/you/dotfiles.git"),
             m_repositoryURL);
    // Thin lines between the rows of the panel.
    rows->addWidget(style::divider(panel));
    fieldRow(tr("Branch or tag"), m_refField, "dotfilesRef", tr("Default branch"), m_ref);
    rows->addWidget(style::divider(panel));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(style::points(8));
    m_choose = new QPushButton(tr("Choose Local Repository\u2026"), panel);
    m_choose->setObjectName(QStringLiteral("dotfilesChooseLocal"));
    m_loadProgress = new ProgressIndicator(QString(), ProgressIndicator::Size::small, panel);
    m_loadProgress->setObjectName(QStringLiteral("dotfilesLoadProgress"));
    m_load = new QPushButton(tr("Load Repository"), panel);
    m_load->setObjectName(QStringLiteral("dotfilesLoad"));
    for (QPushButton* button : {m_choose, m_load})
        button->setAutoDefault(false);
    buttons->addWidget(m_choose);
    buttons->addStretch(1);
    buttons->addWidget(m_loadProgress);
    buttons->addWidget(m_load);
    rows->addLayout(buttons);

    // Connected only after the fields hold the draft's values, so the setters see only user edits
    // and later setText calls.
    connect(m_urlField, &QLineEdit::textChanged, this, &DotfilesView::setRepositoryURL);
    connect(m_refField, &QLineEdit::textChanged, this, &DotfilesView::setRef);
    connect(m_choose, &QPushButton::clicked, this, &DotfilesView::chooseLocalRepository);
    connect(m_load, &QPushButton::clicked, this, &DotfilesView::loadRepository);
    return section;
}

// The empty message and the column headers swap in showFiles depending on whether the draft has
// files; m_rows, nested inside this panel's layout, holds the FileRow widgets that showFiles
// rebuilds.
QWidget* DotfilesView::buildFilesSection()
{
    QVBoxLayout* rows = nullptr;
    QWidget* section = formSection(tr("Files and Folders"),
                                   tr("Link keeps the file connected to Tolva's local repository copy. Copy restores "
                                      "an independent file. Folder restores replace the whole folder; they don't "
                                      "merge its contents."),
                                   rows, m_form);
    section->setObjectName(QStringLiteral("dotfilesFilesSection"));
    QWidget* panel = rows->parentWidget();

    m_filesEmpty = new QWidget(panel);
    m_filesEmpty->setObjectName(QStringLiteral("dotfilesFilesEmpty"));
    auto* empty = new QVBoxLayout(m_filesEmpty);
    empty->setContentsMargins(0, style::points(8), 0, style::points(8));
    empty->setSpacing(style::points(6));
    QLabel* emptyTitle = plainText::label(tr("Choose what to restore"), m_filesEmpty);
    emptyTitle->setFont(style::font(style::TextStyle::headline));
    QLabel* emptyText = plainText::label(
        tr("Load your repository, then add files or folders and choose where they belong in your home folder."),
        m_filesEmpty);
    emptyText->setWordWrap(true);
    style::setTextColor(*emptyText, style::SystemColor::secondary);
    empty->addWidget(emptyTitle);
    empty->addWidget(emptyText);
    rows->addWidget(m_filesEmpty);

    m_columns = new QWidget(panel);
    m_columns->setObjectName(QStringLiteral("dotfilesColumns"));
    auto* columns = new QHBoxLayout(m_columns);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(style::points(12));
    // A width of 0 makes a stretching label; the fixed widths are the same ones FileRow uses, so
    // the headers line up with the row widgets.
    const auto column = [this, columns](const QString& text, int width) {
        QLabel* label = plainText::label(text, m_columns);
        label->setFont(style::font(style::TextStyle::caption));
        style::setTextColor(*label, style::SystemColor::secondary);
        if (width > 0)
            label->setFixedWidth(style::points(width));
        columns->addWidget(label, width > 0 ? 0 : 1);
    };
    column(tr("From repository"), sourceWidth);
    column(tr("Destination in Home"), 0);
    column(tr("Method"), methodWidth);
    // Leaves room over the rows' remove buttons.
    columns->addSpacing(style::points(removeWidth));
    rows->addWidget(m_columns);

    // Created without a parent; adding it to the panel's layout below adopts it.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(style::points(8));
    rows->addLayout(m_rows);

    m_add = new QPushButton(tr("Add File or Folder\u2026"), panel);
    m_add->setObjectName(QStringLiteral("dotfilesAdd"));
    m_add->setAutoDefault(false);
    rows->addWidget(m_add, 0, Qt::AlignLeft);
    connect(m_add, &QPushButton::clicked, this, &DotfilesView::openAddPopover);
    return section;
}

// One section per editor with one action per settings name, six actions in all: "VS Code" with
// "settings.json" hands "Library/Application Support/Code/User/settings.json" to choose. Each
// action keeps its own copy of choose and its destination, and the menu is the context of its
// connection, so the handlers go away with the menu.
QMenu* DotfilesView::locationMenu(const std::function<void(const QString& destination)>& choose, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("dotfileLocationMenu"));
    const struct {
        QString name;
        QString folder;
    } editors[] = {{QStringLiteral("VS Code"), codeUserFolder}, {QStringLiteral("Cursor"), cursorUserFolder}};
    for (const auto& editor : editors) {
        menu->addSection(plainText::forMenu(editor.name));
        for (const QString& name : editorSettingsNames) {
            const QString destination = editor.folder + u'/' + name;
            QAction* action = menu->addAction(plainText::forMenu(name));
            connect(action, &QAction::triggered, menu, [choose, destination] { choose(destination); });
        }
    }
    return menu;
}

// Returns the popover only while it is shown; a created but hidden popover gives null.
QWidget* DotfilesView::addPopover() const
{
    return m_popover && m_popover->isVisible() ? m_popover : nullptr;
}

// Current only when a repository is loaded and it matches the trimmed address and ref. Surrounding
// spaces typed after a load still match; any other edit makes it stale, which disables Add and
// Preview and turns the load button back into "Load Repository".
bool DotfilesView::repositoryIsCurrent() const
{
    // Trimmed as validation trims them.
    return m_repository && m_repository->repository == text::trimmedWhitespace(m_repositoryURL)
        && m_repository->ref == text::trimmedWhitespace(m_ref);
}

// Paths of the loaded repository in its order, minus sources already in the draft and, with a
// search, only those containing it regardless of case; empty when nothing is loaded.
QStringList DotfilesView::availablePaths() const
{
    QStringList offered;
    if (!m_repository)
        return offered;
    QSet<QString> used;
    for (const FileDraft& draft : m_files)
        used.insert(draft.source);
    for (const QString& path : m_repository->paths) {
        if ((m_search.isEmpty() || path.contains(m_search, Qt::CaseInsensitive)) && !used.contains(path))
            offered.append(path);
    }
    return offered;
}

// Answers from the folder set that finishLoad derives from the repository's paths.
bool DotfilesView::isFolder(const QString& path) const
{
    return m_folders.contains(path);
}

// Draft ids are kept, so each entry keeps its identity in the saved configuration. The validation
// calls here can throw; both callers catch and show the exception's localized description.
DotfilesConfiguration DotfilesView::makeConfiguration() const
{
    QList<Dotfile> dotfiles;
    dotfiles.reserve(m_files.size());
    for (const FileDraft& draft : m_files) {
        // As typed: a blank or "~/" is the user's to correct.
        const DotfilePath source = DotfilePath::validated(draft.source);
        const DotfilePath destination = DotfilePath::validated(draft.destination);
        dotfiles.append(Dotfile{draft.id, source, destination, draft.mode});
    }
    return DotfilesConfiguration{m_repositoryURL, m_ref, dotfiles}.validated();
}

// Ignored while loading or previewing or with an empty address, the same conditions under which
// refresh disables the save button.
void DotfilesView::saveConfiguration()
{
    if (m_isLoading || m_isPreviewing || m_repositoryURL.isEmpty())
        return;
    try {
        m_model.setDotfiles(makeConfiguration(), m_setup.id);
        m_error.reset();
        // The setup as saved now, renamed or not.
        QString name = m_setup.name;
        // Looks the setup up by id in the model so the note names it as saved now; if it isn't
        // found, the name the editor was opened with stays.
        for (const SavedSetup& saved : m_model.setups()) {
            if (saved.id == m_setup.id)
                name = saved.name;
        }
        m_note = tr("Dotfiles configuration saved to %1.").arg(name);
    } catch (...) {
        m_error = localizedDescription(std::current_exception());
        m_note.reset();
    }
    refresh();
}

// Validates a configuration without files, so only the address and ref can fail, and reports that
// failure at once without starting a task. Otherwise the form stays disabled until finishLoad,
// which runs only if the editor still exists when the load ends.
void DotfilesView::loadRepository()
{
    if (m_isLoading || m_isPreviewing || m_repositoryURL.isEmpty())
        return;
    m_isLoading = true;
    m_error.reset();
    m_note.reset();
    DotfilesConfiguration configuration;
    try {
        // The drafts are not part of a load.
        configuration = DotfilesConfiguration{m_repositoryURL, m_ref, {}}.validated();
    } catch (...) {
        m_error = userMessage(std::current_exception());
        m_isLoading = false;
        refresh();
        return;
    }
    refresh();

    // Each setup loads into its own folder under the model's dotfiles directory, worked out here
    // on the main thread before the task starts.
    const QString folder = StepWork::setupFolder(m_model.dotfilesDirectory(), m_setup.id);
    QPointer<DotfilesView> self(this);
    startTask(m_model, [self, configuration, folder]() -> QCoro::Task<void> {
        std::optional<DotfilesRepository> loaded;
        std::optional<QString> failure;
        try {
            loaded = co_await DotfilesRepository::load(configuration, folder);
        } catch (...) {
            failure = userMessage(std::current_exception());
        }
        // An editor gone meanwhile drops what the load found.
        if (self)
            self->finishLoad(std::move(loaded), std::move(failure));
    });
}

// On success the new repository replaces the old and the folder set is derived again from scratch;
// on failure the earlier repository and folders stay, and only the error is set.
void DotfilesView::finishLoad(std::optional<DotfilesRepository> loaded, std::optional<QString> failure)
{
    m_isLoading = false;
    if (loaded) {
        m_repository = std::move(loaded);
        m_folders.clear();
        // Paths list every folder above a file, so a folder is a prefix of
        // another path.
        for (const QString& path : std::as_const(m_repository->paths)) {
            // Each slash ends a folder prefix: "config/nvim/init.lua" adds "config" and
            // "config/nvim", while a path without a slash adds nothing.
            for (qsizetype slash = path.indexOf(u'/'); slash >= 0; slash = path.indexOf(u'/', slash + 1))
                m_folders.insert(path.left(slash));
        }
        m_note = tr("Repository loaded. Add the files and folders you want to restore.");
    } else {
        // The repository loaded before stays, usable while it still matches.
        m_error = failure;
    }
    refresh();
}

// Asks the file panel for a folder and writes it into the address field; after the await, the run
// must still be live, the editor must still exist and the choice must be a non-empty path before
// anything changes.
void DotfilesView::chooseLocalRepository()
{
    if (m_isLoading || m_isPreviewing)
        return;
    FilePanel* panel = &m_panel;
    QPointer<DotfilesView> self(this);
    m_choosing.restart(QStringLiteral("choose"), [panel, self](ViewTask::Run run) -> QCoro::Task<void> {
        FilePanel::OpenOptions options;
        options.foldersOnly = true;
        const std::optional<QString> chosen = co_await panel->chooseFileToOpen(tr("Choose Dotfiles Repository"), options);
        if (!run.live() || !self || !chosen || chosen->isEmpty())
            co_return;
        // A folder's address ends in "/", encoded so that the address check
        // reads it as the one address it is.
        QString folder = *chosen;
        if (!folder.endsWith(u'/'))
            folder += u'/';
        self->m_urlField->setText(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded));
        // Cleared here as well because an address equal to the current one leaves setRepositoryURL
        // before it clears the note.
        self->m_note.reset();
        self->refresh();
    });
}

// Works on a copy of the loaded repository taken now, so a later load doesn't change what the task
// reads. A configuration that fails validation is reported at once, without starting a task.
void DotfilesView::previewRestore()
{
    if (!m_repository || m_isLoading || m_isPreviewing)
        return;
    const DotfilesRepository repository = *m_repository;
    m_isPreviewing = true;
    m_error.reset();
    m_note.reset();
    DotfilesConfiguration configuration;
    try {
        configuration = makeConfiguration();
    } catch (...) {
        m_error = localizedDescription(std::current_exception());
        m_isPreviewing = false;
        refresh();
        return;
    }
    refresh();

    // Everything the task needs is gathered on the main thread and captured by value.
    const QString home = QDir::homePath();
    const QString backups = m_model.dotfilesBackupsDirectory();
    const QUuid id = m_setup.id;
    QPointer<DotfilesView> self(this);
    QPointer<AppModel> model(&m_model);
    startTask(m_model, [self, model, id, configuration, repository, home, backups]() -> QCoro::Task<void> {
        // Reads every listed file on both sides: off the main thread.
        auto makePreview = [repository, configuration, home, backups] {
            return repository.preview(configuration, home, backups);
        };
        std::optional<DotfilesPreview> preview;
        std::optional<QString> failure;
        try {
            preview = co_await worker::onOwnThread(std::move(makePreview));
        } catch (...) {
            failure = localizedDescription(std::current_exception());
        }
        // Saved only once its preview succeeded, so that every review
        // belongs to a saved configuration; saved even when the editor went.
        if (preview && model) {
            try {
                model->setDotfiles(configuration, id);
            } catch (...) {
                failure = localizedDescription(std::current_exception());
                // A failed save drops the preview, so no sheet opens for a configuration that
                // wasn't saved.
                preview.reset();
            }
        }
        // Only a live editor can show the outcome; the configuration may already be saved
        // regardless.
        if (self)
            self->finishPreview(std::move(preview), std::move(failure));
    });
}

// On success m_preview holds the preview until its sheet ends; on failure only the error is set.
void DotfilesView::finishPreview(std::optional<DotfilesPreview> preview, std::optional<QString> failure)
{
    m_isPreviewing = false;
    if (preview) {
        m_preview = std::move(preview);
        showPreview();
    } else {
        m_error = failure;
    }
    refresh();
}

// The sheet gets no restore function, so it uses its default restore.
void DotfilesView::showPreview()
{
    // Over the window (or the dialog open on it), not the editor: the sheet
    // outlives a rebuilt screen.
    auto* sheet = new DotfilesPreviewView(*m_preview, dialogStack::sheetParent(this));
    m_sheet = sheet;
    // However it ends: closed, or taken down with its window.
    const auto closed = [this] {
        if (!m_preview)
            return;
        m_preview.reset();
        refresh();
    };
    connect(sheet, &QDialog::finished, this, closed);
    connect(sheet, &QObject::destroyed, this, closed);
    // The sheet deletes itself after finishing, which fires destroyed and so the closed handler a
    // second time.
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->open();
}

// Opens only over a current repository and while nothing is busy. The popover is created once and
// reused, with its search and choice cleared on each opening; m_isChoosingFile is set before
// refresh so that the view's refresh keeps driving it.
void DotfilesView::openAddPopover()
{
    if (!repositoryIsCurrent() || m_isLoading || m_isPreviewing)
        return;
    if (!m_popover)
        m_popover = new AddPopover(*this);
    m_search.clear();
    m_chosenPath.reset();
    m_isChoosingFile = true;
    m_popover->refresh();
    // The add button's rectangle in global coordinates, which the popover is placed against.
    const QRect anchor(m_add->mapToGlobal(QPoint(0, 0)), m_add->size());
    const QRect available = m_add->screen()->availableGeometry();
    const QSize wanted(style::points(AddPopover::width), style::points(AddPopover::height));
    const QRect placed = popoverGeometry(anchor, wanted, available, style::points(4));
    m_popover->setFixedSize(placed.size());
    m_popover->move(placed.topLeft());
    m_popover->show();
    // Focus goes to the search so the user can type at once.
    m_popover->searchField()->setFocus();
    refresh();
}

// Caps the size at the available area, then places the popover below the anchor, above it, or
// pinned to the bottom. For example, an anchor at (100, 500) sized 120×30 with a gap of 4 and
// 440×380 wanted on a 1440×900 screen: below would start at 534 and end past 900, so above gives
// 500−4−380 = 116, and left stays 100 within 0 to 1000; the result is (100, 116, 440, 380).
// QRect's bottom() and right() are inclusive, hence the +1 terms.
QRect DotfilesView::popoverGeometry(const QRect& anchor, const QSize& size, const QRect& available, int gap)
{
    const int width = std::min(size.width(), available.width());
    const int height = std::min(size.height(), available.height());
    int top = anchor.bottom() + 1 + gap;
    if (top + height > available.bottom() + 1) {
        const int above = anchor.top() - gap - height;
        // Above when it fits there, else wherever it shows whole.
        top = above >= available.top() ? above : available.bottom() + 1 - height;
    }
    top = std::max(top, available.top());
    const int left = std::clamp(anchor.left(), available.left(), available.right() + 1 - width);
    return {left, top, width, height};
}

// Checks again that the choice is still offered, neither hidden by the search nor already in the
// draft. The destination is the suggestion when there is one, otherwise the last component with a
// leading dot: "zsh/zshrc" gives ".zshrc", while ".gitconfig" stays as it is. New entries link by
// default and get a fresh id.
void DotfilesView::addSelectedFiles()
{
    const QStringList offered = availablePaths();
    if (!m_chosenPath || !offered.contains(*m_chosenPath))
        return;
    const QString path = *m_chosenPath;
    QString destination;
    if (const std::optional<QString> suggested = suggestedDestination(path)) {
        destination = *suggested;
    } else {
        destination = lastComponent(path);
        if (!destination.startsWith(u'.'))
            destination.prepend(u'.');
    }
    m_files.append(FileDraft{QUuid::createUuid(), path, destination, Dotfile::Mode::link});
    // Cleared before the hide, so hideEvent finds nothing to end and doesn't refresh a second
    // time.
    m_isChoosingFile = false;
    m_note.reset();
    if (m_popover)
        m_popover->hide();
    showFiles();
    refresh();
}

// removeIf returns how many drafts went; zero, for an id no longer in the draft, changes nothing.
// The click comes from a row's own button, which showFiles deletes only later.
void DotfilesView::removeFile(const QUuid& id)
{
    const qsizetype removed = m_files.removeIf([&id](const FileDraft& draft) { return draft.id == id; });
    if (removed == 0)
        return;
    m_note.reset();
    showFiles();
    refresh();
}

// Equal text returns early, so setting a field to the value it already holds neither clears the
// note nor refreshes.
void DotfilesView::setRepositoryURL(const QString& text)
{
    if (text == m_repositoryURL)
        return;
    m_repositoryURL = text;
    m_note.reset();
    refresh();
}

void DotfilesView::setRef(const QString& text)
{
    if (text == m_ref)
        return;
    m_ref = text;
    m_note.reset();
    refresh();
}

// Rows aren't rebuilt here: the edit came from the row's own field, which already shows it.
void DotfilesView::setDestination(const QUuid& id, const QString& destination)
{
    for (FileDraft& draft : m_files) {
        if (draft.id == id && draft.destination != destination) {
            draft.destination = destination;
            filesChanged();
        }
    }
}

// Like setDestination, this changes the draft only; the row's combo box already shows the new
// mode.
void DotfilesView::setMode(const QUuid& id, Dotfile::Mode mode)
{
    for (FileDraft& draft : m_files) {
        if (draft.id == id && draft.mode != mode) {
            draft.mode = mode;
            filesChanged();
        }
    }
}

// Any edit to the entries makes an earlier "saved" or "loaded" note outdated.
void DotfilesView::filesChanged()
{
    m_note.reset();
    refresh();
}

void DotfilesView::showFiles()
{
    // A row may be going from its own button's click: it leaves the form
    // now and is deleted later.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        delete item;
    }
    // The files section's panel, the widget that owns m_rows' parent layout, so new rows are its
    // children.
    QWidget* panel = m_add->parentWidget();
    for (const FileDraft& draft : std::as_const(m_files)) {
        auto* row = new FileRow(*this, draft, panel);
        m_rows->addWidget(row);
        row->show();
    }
    // Either the empty message or the column headers, never both.
    m_filesEmpty->setVisible(m_files.isEmpty());
    m_columns->setVisible(!m_files.isEmpty());
}

// The one place that derives the controls' state from the draft and the flags; it ends by emitting
// stateChanged on every call.
void DotfilesView::refresh()
{
    const bool busy = m_isLoading || m_isPreviewing;
    const bool current = repositoryIsCurrent();
    // Disabling the form disables every field, the load and add buttons and all rows during a load
    // or preview; the header buttons sit outside it and follow their own rules.
    m_form->setEnabled(!busy);
    m_save->setEnabled(!busy && !m_repositoryURL.isEmpty());
    m_previewButton->setText(m_isPreviewing ? tr("Checking Files\u2026") : tr("Preview Restore"));
    // Preview needs an idle editor, a current repository, at least one file and a model that isn't
    // installing.
    m_previewButton->setEnabled(!busy && current && !m_files.isEmpty() && !m_model.isInstalling());
    m_load->setText(current ? tr("Refresh Repository") : tr("Load Repository"));
    // Inside the form, so it is also disabled while the form is.
    m_load->setEnabled(!m_repositoryURL.isEmpty());
    m_loadProgress->setVisible(m_isLoading);
    m_add->setEnabled(current);

    // A missing message shows as an empty text, and its section is hidden.
    m_errorText->setText(plainText::forLines(m_error.value_or(QString())));
    m_errorSection->setVisible(m_error.has_value());
    m_noteText->setText(plainText::forLines(m_note.value_or(QString())));
    m_noteSection->setVisible(m_note.has_value());

    // The popover follows the view only while a choice is open; a hidden popover isn't refreshed.
    if (m_popover && m_isChoosingFile)
        m_popover->refresh();
    emit stateChanged();
}

} // namespace tolva
