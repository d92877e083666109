#pragma once

#include "catalog/DirectoryEntry.h"
#include "catalog/PackageDirectory.h"
#include "model/DeveloperState.h"
#include "model/SavedSetup.h"
#include "ui/common/ViewTask.h"
#include "ui/editors/AddSheet.h"
#include "ui/editors/DirectoryRow.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QUuid>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QAbstractButton;
class QListView;
class QMenu;
class QStackedLayout;

namespace tolva {

class AppModel;
class AddRow;
class DirectoryIconLoader;
class EmptyStateView;
class ErrorStrip;
class FilterBar;
class ListBar;

// What the extensions and packages editors and their add sheets share. Both
// lists hold records of a kind (an editor, a package manager: its index in
// the kind's list of all cases) and a name, so one list, one delegate and
// one add sheet serve both.

// One record of a setup's list, by kind and name.
struct SetupListEntry {
    int kind = 0;
    QString name;
    bool operator==(const SetupListEntry&) const = default;
};
size_t qHash(const SetupListEntry& entry, size_t seed = 0);

// How a setup holds one type of record (an extension, a package): its
// list, and this Mac's names of each kind.
class SetupRecords {
public:
    virtual ~SetupRecords() = default;

    // The setup's records in their order; none for an absent list.
    virtual QList<SetupListEntry> entries(const SavedSetup& setup) const = 0;
    // Takes the targets out: an absent list stays absent, an emptied one
    // stays an empty list.
    virtual void remove(SavedSetup& setup, const QSet<SetupListEntry>& targets) const = 0;
    // This Mac has the record, by exact name, for its kind.
    virtual bool isInstalled(const DeveloperState& mac, const SetupListEntry& entry) const = 0;
    // The text as a record of the kind, as its check gives it; none when it
    // fails the check.
    virtual std::optional<SetupListEntry> validated(int kind, const QString& text) const = 0;
    // Appends the record unless the setup holds it (an absent list becomes
    // a list of one).
    virtual void add(SavedSetup& setup, const SetupListEntry& entry) const = 0;

    // The kinds' display names and stored values, in the order of all
    // cases.
    virtual QStringList kindNames() const = 0;
    virtual QStringList storedValues() const = 0;

    // The names of the setup's records of the kind.
    QStringList names(const SavedSetup& setup, int kind) const;
};

// SetupRecords for a record type with a kind and a name field.
template <typename Record, typename Kind>
class SetupRecordsOf final : public SetupRecords {
public:
    struct Shape {
        std::optional<QList<Record>> SavedSetup::*list;
        Kind Record::*kind;
        QString Record::*name;
        QMap<Kind, QSet<QString>> DeveloperState::*installed;
        QList<Kind> (*all)();
        Record (*validate)(Kind, const QString&); // throws when the text fails
        QString (*displayName)(Kind);
        QString (*stored)(Kind);
    };

    explicit SetupRecordsOf(Shape shape)
        : m_shape(shape)
    {
    }

    SetupListEntry entry(const Record& record) const
    {
        return {int(m_shape.all().indexOf(record.*m_shape.kind)), record.*m_shape.name};
    }
    Record record(const SetupListEntry& entry) const
    {
        Record record;
        record.*m_shape.kind = kind(entry.kind);
        record.*m_shape.name = entry.name;
        return record;
    }
    Kind kind(int index) const { return m_shape.all().value(index); }
    int index(Kind kind) const { return int(m_shape.all().indexOf(kind)); }

    QList<SetupListEntry> entries(const SavedSetup& setup) const override
    {
        QList<SetupListEntry> entries;
        const std::optional<QList<Record>>& list = setup.*m_shape.list;
        if (!list)
            return entries;
        entries.reserve(list->size());
        for (const Record& one : *list)
            entries.append(entry(one));
        return entries;
    }
    void remove(SavedSetup& setup, const QSet<SetupListEntry>& targets) const override
    {
        std::optional<QList<Record>>& list = setup.*m_shape.list;
        if (list)
            list->removeIf([this, &targets](const Record& one) { return targets.contains(entry(one)); });
    }
    bool isInstalled(const DeveloperState& mac, const SetupListEntry& entry) const override
    {
        const QMap<Kind, QSet<QString>>& installed = mac.*m_shape.installed;
        const auto found = installed.constFind(kind(entry.kind));
        return found != installed.cend() && found->contains(entry.name);
    }
    std::optional<SetupListEntry> validated(int index, const QString& text) const override
    {
        try {
            return entry(m_shape.validate(kind(index), text));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    QStringList kindNames() const override { return texts(m_shape.displayName); }
    QStringList storedValues() const override { return texts(m_shape.stored); }
    void add(SavedSetup& setup, const SetupListEntry& entry) const override
    {
        QList<Record> list = (setup.*m_shape.list).value_or(QList<Record>{});
        const Record added = record(entry);
        if (!list.contains(added))
            list.append(added);
        setup.*m_shape.list = list;
    }

private:
    QStringList texts(QString (*text)(Kind)) const
    {
        QStringList texts;
        for (const Kind kind : m_shape.all())
            texts.append(text(kind));
        return texts;
    }

    Shape m_shape;
};

// The segmented choice of a kind: one button per option, one of them
// checked. Option ids are the kinds; "All" (when offered) has the id -1.
class ScopePicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int all = -1;

    // `label` names the picker for accessibility; it is not shown. Option
    // texts are shown verbatim.
    ScopePicker(const QString& label, const QList<std::pair<int, QString>>& options, int chosen,
                QWidget* parent = nullptr);

    int chosen() const { return m_chosen; }
    void choose(int id);
    // The option's button, by its text.
    QAbstractButton* button(const QString& text) const;
    QStringList texts() const;

signals:
    // The user chose another option.
    void chosenChanged(int id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_chosen;
    QButtonGroup* m_group;
    QList<std::pair<int, QAbstractButton*>> m_options; // id and button, in order
};

// The rows of a setup's list as shown: each entry with its installed mark
// and, once the row has been painted, its registry record. A record is
// looked up the first time its row is asked for one and kept for the
// model's life; its arrival repaints that row alone.
class SetupListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { installedRole = Qt::UserRole + 1 };

    using Lookup = PackageDirectory::Lookup;
    using Lookups = std::function<QCoro::Task<Lookup>(SetupListEntry)>;
    using Contents = std::function<DirectoryRow::Content(const SetupListEntry&, const Lookup&)>;

    SetupListModel(Lookups lookups, Contents contents, QObject* parent = nullptr);

    // The same entries in the same order only repaint the rows whose marks
    // changed; anything else resets the list.
    void setRows(const QList<SetupListEntry>& entries, const QList<bool>& installed);
    const QList<SetupListEntry>& entries() const { return m_entries; }
    bool isInstalled(int row) const { return m_installed.value(row); }
    int rowOf(const SetupListEntry& entry) const;

    // The row's content, starting its lookup when it has none yet.
    DirectoryRow::Content content(int row) const;
    // The row's icon when it has loaded; asks for it otherwise.
    std::optional<QImage> icon(const DirectoryRow::Content& content) const;
    // The record when its lookup has ended.
    std::optional<Lookup> record(const SetupListEntry& entry) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void lookUp(const SetupListEntry& entry) const;
    void repaint(const SetupListEntry& entry);
    void iconArrived(const QUrl& url);

    Lookups m_lookups;
    Contents m_contents;
    QList<SetupListEntry> m_entries;
    QList<bool> m_installed;
    mutable QHash<SetupListEntry, Lookup> m_records;
    mutable QSet<SetupListEntry> m_looking;
    DirectoryIconLoader* m_icons;
};

// Paints a row of a setup's list: the registry row, with the "Installed"
// pill where this Mac has the entry.
class SetupListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int inset = 16; // points, left and right
};

// The editor of one of a setup's lists: the filter bar with its scope, the
// error strip, the list (or the empty state) and the list bar. Every edit
// goes to the stored setup through the model; the editor re-reads it by id
// whenever the setups change. Subclasses say what the list holds and add
// their actions to the bar.
class SetupListEditor : public QWidget {
    Q_OBJECT
public:
    // What a subclass's list is.
    struct Kinds {
        QString scopeLabel;  // "Editor"
        QString noun;        // "extension"
        QString emptyTitle;  // "No Extensions"
        QString emptySymbol;
        QString emptyDescription;
        QString addTitle; // "Add Extensions…"
    };

    ~SetupListEditor() override;

    const QUuid& setupId() const { return m_setup.id; }
    // The setup as stored now, or as last seen when it is gone.
    const SavedSetup& setup() const { return m_setup; }

    // The entries with the kind (any kind for none) whose name contains
    // `filter` (as typed) in any letter case, in their order.
    static QList<SetupListEntry> shownEntries(const QList<SetupListEntry>& entries, std::optional<int> kind,
                                              const QString& filter);

    std::optional<int> scope() const { return m_scope; }
    void setScope(std::optional<int> kind);
    QString filter() const;
    void setFilter(const QString& text);
    const std::optional<QString>& error() const { return m_error; }

    QList<SetupListEntry> shown() const { return m_rows->entries(); }
    QSet<SetupListEntry> selection() const;
    void select(const QSet<SetupListEntry>& entries);
    // Removes the entries from the stored setup; the other selected rows
    // stay selected.
    void removeEntries(const QSet<SetupListEntry>& targets);
    // What a context menu at `row` acts on: the selection when the row is in
    // it, else the row alone.
    QSet<SetupListEntry> menuTargets(const QModelIndex& row) const;
    // "Remove from Setup" for them; the caller owns the menu.
    QMenu* contextMenu(const QSet<SetupListEntry>& targets, QWidget* parent = nullptr);

    // Opens the add sheet over the window; the open one while it is.
    void openAddSheet();
    AddSheet* addSheet() const { return m_sheet; }

    FilterBar* filterBar() const { return m_filterBar; }
    ScopePicker* scopePicker() const { return m_scopePicker; }
    ErrorStrip* errorStrip() const { return m_errorStrip; }
    QListView* list() const { return m_list; }
    SetupListModel* rows() const { return m_rows; }
    // Over the list while no row is shown; null otherwise.
    EmptyStateView* noResults() const { return m_noResults; }
    EmptyStateView* emptyState() const { return m_empty; }
    bool showsEmptyState() const;
    ListBar* listBar() const { return m_bar; }

protected:
    SetupListEditor(AppModel& model, const SavedSetup& setup, PackageDirectory& directory,
                    const SetupRecords& records, Kinds kinds, QWidget* parent);

    virtual DirectoryRow::Content content(const SetupListEntry& entry,
                                          const std::optional<DirectoryEntry>& record) const = 0;
    virtual QCoro::Task<std::optional<DirectoryEntry>> lookUp(PackageDirectory& directory,
                                                              SetupListEntry entry) const = 0;
    virtual AddSheet* makeAddSheet(QWidget* parent) = 0;

    // Call at the end of the subclass's constructor.
    void start();
    // Re-reads the stored setup and this Mac's state and redraws.
    virtual void follow();
    void setError(const std::optional<QString>& error);

    AppModel* appModel() const { return m_model; }
    PackageDirectory& directory() const { return m_directory; }

    void showEvent(QShowEvent* event) override;

private:
    void refreshList();
    void rememberSelection();

    QPointer<AppModel> m_model;
    SavedSetup m_setup;
    PackageDirectory& m_directory;
    const SetupRecords& m_records;
    Kinds m_kinds;
    std::optional<int> m_scope;
    std::optional<QString> m_error;
    QSet<SetupListEntry> m_selection;
    bool m_restoringSelection = false;

    FilterBar* m_filterBar;
    ScopePicker* m_scopePicker;
    ErrorStrip* m_errorStrip;
    QStackedLayout* m_pages;
    QWidget* m_listPage;
    QListView* m_list;
    SetupListModel* m_rows;
    EmptyStateView* m_noResults = nullptr;
    EmptyStateView* m_empty;
    ListBar* m_bar;
    QPointer<AddSheet> m_sheet;
};

// An add sheet that searches a registry of one kind at a time and adds
// results to the stored setup. The search waits 300 ms after the last
// change of kind or text; one that a newer one replaced changes nothing.
class RegistryAddSheet : public AddSheet {
    Q_OBJECT
public:
    const QUuid& setupId() const { return m_setupId; }
    int kind() const { return m_kind; }
    void setKind(int kind);
    const QList<DirectoryEntry>& results() const { return m_results; }
    ScopePicker* scopePicker() const { return m_picker; }
    // The search's identity: the kind's stored value, "|" and the text as
    // typed.
    QString searchKey() const;
    // The row of the entry with the id; null when none.
    AddRow* row(const QString& id) const;

    // The names of the setup's records of the chosen kind, from the stored
    // setup.
    QSet<QString> addedNames() const;
    // Validates `name` for the chosen kind and adds it unless the setup holds
    // it; nothing for an invalid name.
    void add(const QString& name);

protected:
    RegistryAddSheet(AppModel& model, const QUuid& setupId, PackageDirectory& directory, const SetupRecords& records,
                     const QString& title, const QString& scopeLabel, QWidget* parent);

    virtual QCoro::Task<QList<DirectoryEntry>> search(PackageDirectory& directory, QString query, int kind) const = 0;
    virtual QString symbol() const = 0;
    virtual QString prompt(int kind) const = 0;
    // A row made from the query, shown first; none by default.
    virtual std::optional<DirectoryEntry> typedEntry() const { return std::nullopt; }

    // Call at the end of the subclass's constructor.
    void start();
    AppModel* appModel() const { return m_model; }

private:
    void searchAgain();
    void rebuildRows();
    void markAdded();

    QPointer<AppModel> m_model;
    QUuid m_setupId;
    PackageDirectory& m_directory;
    const SetupRecords& m_records;
    int m_kind = 0;
    ScopePicker* m_picker;
    QList<DirectoryEntry> m_results;
    QList<AddRow*> m_addRows;
    ViewTask m_search{this};
};

} // namespace tolva
