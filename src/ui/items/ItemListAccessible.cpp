/*
 * Exposes each item list view to assistive technology as a tree built on demand: the view's
 * ListInterface, one RowInterface per row, and two ControlInterface children per row for the
 * checkbox and the Quick Look button. Rows and controls are not QObjects. Each is registered with
 * QAccessible and kept by id: the list keeps its rows in a hash keyed by row number, and each row
 * keeps its controls in a two-slot array. Each level deletes the children it registered when it is
 * destroyed. Every interface reads text and state live from the view's ItemListModel through a
 * persistent index, and control actions call straight into the application model.
 */
#include "ui/items/ItemListAccessible.h"

#include "ui/items/ItemListModel.h"
#include "ui/items/ItemRow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>

namespace tolva::itemListAccessible {
namespace {

const char* const context = "ItemRow";

// Returns the view's model when it is an ItemListModel and null otherwise, including for a null
// view, so isValid can call it on a QPointer whose view has gone.
ItemListModel* rowsOf(const QListView* view)
{
    return view ? qobject_cast<ItemListModel*>(view->model()) : nullptr;
}

// One of the controls a row paints.
class ControlInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    enum class Kind { checkbox, quickLook };

    // The row pointer is not owned, because the row deletes this control in its destructor. The
    // index is persistent: it follows its row through insertions and becomes invalid when the row
    // is removed.
    ControlInterface(QAccessibleInterface* row, QListView* view, QPersistentModelIndex index, Kind kind)
        : m_row(row)
        , m_view(view)
        , m_index(std::move(index))
        , m_kind(kind)
    {
    }

    // This is false once the view is destroyed, the row is removed, or the view's model is no
    // longer an ItemListModel. The reading methods check it first, because they dereference
    // rowsOf.
    bool isValid() const override { return m_view && m_index.isValid() && rowsOf(m_view); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_row->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_row; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override
    {
        return m_kind == Kind::checkbox ? QAccessible::CheckBox : QAccessible::Button;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const CatalogEntry& entry = rowsOf(m_view)->entryAt(m_index.row());
        switch (t) {
        case QAccessible::Name:
            return m_kind == Kind::checkbox
                ? QCoreApplication::translate(context, "Select %1").arg(entry.title)
                : QCoreApplication::translate(context, "Quick Look %1").arg(entry.title);
        // Only the checkbox has a value; the Quick Look button answers with an empty string.
        case QAccessible::Value:
            if (m_kind == Kind::checkbox)
                return isChecked() ? QCoreApplication::translate(context, "Selected")
                                   : QCoreApplication::translate(context, "Not selected");
            return {};
        case QAccessible::Help:
            return m_kind == Kind::quickLook ? QCoreApplication::translate(context, "Quick Look (Space)") : QString();
        default:
            return {};
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        if (m_kind == Kind::checkbox) {
            state.checkable = true;
            state.checked = isChecked();
        }
        if (!m_view->isVisible())
            state.invisible = true;
        return state;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect row = m_view->visualRect(m_index);
        const ItemRow::Geometry geometry = rowsOf(m_view)->rowAt(m_index.row()).geometry(row);
        // A row whose geometry has no Quick Look rectangle reports an empty rectangle placed at
        // the viewport's top-left corner on screen.
        const QRect local = m_kind == Kind::checkbox ? geometry.checkbox : geometry.quickLook.value_or(QRect());
        // The geometry is in viewport coordinates, and accessibility expects screen coordinates.
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    // Only the action interface is offered; any other interface type yields null.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return {m_kind == Kind::checkbox ? toggleAction() : pressAction()};
    }

    // Any name other than the control's single action is ignored. The checkbox toggles the item in
    // the application model's selection, and the button makes the entry the preview entry.
    void doAction(const QString& name) override
    {
        if (!isValid() || !actionNames().contains(name))
            return;
        ItemListModel& rows = *rowsOf(m_view);
        // This is a copy, so the entry stays valid whatever the call does to the model's rows.
        const CatalogEntry entry = rows.entryAt(m_index.row());
        if (m_kind == Kind::checkbox)
            rows.appModel().toggleSelection(entry.item);
        else
            rows.appModel().setPreviewEntry(entry);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // An item counts as ticked when it is in the application model's selected set. Callers must
    // check isValid first, since this dereferences rowsOf unchecked.
    bool isChecked() const
    {
        const ItemListModel& rows = *rowsOf(m_view);
        return rows.appModel().selectedSet().contains(rows.entryAt(m_index.row()).item);
    }

    QAccessibleInterface* m_row;
    QPointer<QListView> m_view;
    QPersistentModelIndex m_index;
    Kind m_kind;
};

// One row: named by its title, holding its controls.
class RowInterface : public QAccessibleInterface {
public:
    // The list pointer is not owned; the list deletes this row when it drops it.
    RowInterface(QAccessibleInterface* list, QListView* view, const QModelIndex& index)
        : m_list(list)
        , m_view(view)
        , m_index(index)
    {
    }

    // Only controls that child() has registered are deleted; an id of zero marks a slot that was
    // never used.
    ~RowInterface() override
    {
        for (const QAccessible::Id id : std::as_const(m_controls)) {
            if (id)
                QAccessible::deleteAccessibleInterface(id);
        }
    }

    const QPersistentModelIndex& index() const { return m_index; }

    bool isValid() const override { return m_view && m_index.isValid() && rowsOf(m_view); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list->window(); }
    QAccessibleInterface* parent() const override { return m_list; }
    // A valid row has two children, with index 0 for the checkbox and index 1 for the Quick Look
    // button; an invalid row has none.
    int childCount() const override { return isValid() ? 2 : 0; }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Each control is created and registered on its first request and then kept by id, so
        // repeated queries return the same interface.
        QAccessible::Id& id = m_controls[index];
        if (!id) {
            auto* control = new ControlInterface(const_cast<RowInterface*>(this), m_view, m_index,
                                                 index == 0 ? ControlInterface::Kind::checkbox
                                                            : ControlInterface::Kind::quickLook);
            id = QAccessible::registerAccessibleInterface(control);
        }
        return QAccessible::accessibleInterface(id);
    }

    // Only controls that were already created can match; a control never asked for cannot be the
    // argument.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int index = 0; index < 2; ++index) {
            if (m_controls[index] && QAccessible::accessibleInterface(m_controls[index]) == child)
                return index;
        }
        return -1;
    }

    // The point is in screen coordinates, which is what the controls' rect() returns. Calling this
    // creates both controls if they do not exist yet.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int index = 0; index < childCount(); ++index) {
            QAccessibleInterface* control = child(index);
            if (control && control->rect().contains(x, y))
                return control;
        }
        return nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        // Only the name is given, and it is the row's title.
        if (!isValid() || t != QAccessible::Name)
            return {};
        return rowsOf(m_view)->entryAt(m_index.row()).title;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        // Selected here means the view's highlight, not the checkbox tick that the checkbox
        // control reports.
        state.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
        return state;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect row = m_view->visualRect(m_index);
        return QRect(m_view->viewport()->mapToGlobal(row.topLeft()), row.size());
    }

private:
    QAccessibleInterface* m_list;
    QPointer<QListView> m_view;
    QPersistentModelIndex m_index;
    mutable QAccessible::Id m_controls[2] = {0, 0};
};

// The list: its rows are its children.
class ListInterface : public QAccessibleWidget {
public:
    explicit ListInterface(QListView* view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }

    // Deletes every row interface this list registered, and each row in turn deletes its controls.
    ~ListInterface() override
    {
        for (const QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    QListView* view() const { return static_cast<QListView*>(widget()); }

    // There is one child per filtered row; a view with any other model has no children.
    int childCount() const override
    {
        const ItemListModel* rows = rowsOf(view());
        return rows ? rows->rowCount() : 0;
    }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        const QModelIndex modelIndex = view()->model()->index(index, 0);
        // Rows are cached by position, and a cached row is reused only while its persistent index
        // still points at that position. For example, a row cached at 3 that moves to 5 after two
        // insertions above it fails the check, so it is deleted and a fresh row is made for
        // position 3.
        if (const auto known = m_rows.constFind(index); known != m_rows.cend()) {
            auto* row = static_cast<RowInterface*>(QAccessible::accessibleInterface(*known));
            if (row && row->index() == modelIndex)
                return row;
            // The rows moved or were replaced: that interface stands for
            // nothing any more.
            QAccessible::deleteAccessibleInterface(*known);
            m_rows.remove(index);
        }
        auto* row = new RowInterface(const_cast<ListInterface*>(this), view(), modelIndex);
        m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    // Only row interfaces this list registered can match, checked by identity. The answer is the
    // row the persistent index points at now, which can differ from the hash key until child() is
    // asked for that position again.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child && child->role() == QAccessible::ListItem) {
            for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
                if (QAccessible::accessibleInterface(it.value()) == child)
                    return static_cast<const RowInterface*>(child)->index().row();
            }
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Maps the screen point to viewport coordinates and takes the row under it; a point over
        // no row gives null.
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(local);
        return index.isValid() ? child(index.row()) : nullptr;
    }

private:
    mutable QHash<int, QAccessible::Id> m_rows;
};

// Only list views named itemListView get the custom tree. Returning null for every other object
// leaves it to Qt's other factories and defaults.
QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* view = qobject_cast<QListView*>(object);
    if (view && view->objectName() == QLatin1String("itemListView"))
        return new ListInterface(view);
    return nullptr;
}

} // namespace

void install()
{
    // A function-local static runs its initializer once, so the factory is installed a single time
    // however often install is called.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace tolva::itemListAccessible
