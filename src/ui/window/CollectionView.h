#pragma once

#include "app/AppModel.h"
#include "catalog/CatalogEntry.h"
#include "model/Kit.h"
#include "model/SavedSetup.h"
#include "ui/items/FilePanel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;
class QStackedLayout;

namespace tolva {

class ItemList;
class ScreenHeader;
class SetupActions;

// The screen of a named list of catalogue entries: a header with the list's
// symbol, title and subtitle, the caller's own controls, "Select All" or
// "Deselect All", and "Install Now" for what isn't on this Mac yet (a
// setup's actions in its place for a setup), over the item list. Both
// buttons act on every entry, also those the window's search text hides.
// Everything it shows follows the model.
class CollectionView : public QWidget {
    Q_OBJECT
public:
    // What the caller gives, all of it shown as it is.
    struct Inputs {
        QString symbol;
        QString title;
        QString subtitle;
        QList<CatalogEntry> entries; // in display order
        std::optional<SavedSetup> setup; // whose items are listed
        std::optional<Kit> kit;          // the user's own kit that is listed
    };

    // `actions` (may be null) go between the texts and the select toggle.
    CollectionView(AppModel& model, FilePanel& panel, Inputs inputs, QWidget* actions = nullptr,
                   QWidget* parent = nullptr);

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(Inputs inputs);
    // The window's search text, as typed.
    void setFilter(const QString& text);
    // Shown in place of the list while there are no entries; none: the
    // empty list. Takes it as its child.
    void setEmptyState(QWidget* emptyState);

    // The items of the entries, in order, and those of them not on this Mac
    // (none for a setup).
    QList<Item> items() const;
    QList<Item> missing() const;

    // "Select All" or "Deselect All": every listed item, or none of them.
    void toggleAll();
    // "Install Now": an install run of the missing items, in list order.
    void installMissing();

    ScreenHeader* header() const { return m_header; }
    QPushButton* selectToggle() const { return m_selectToggle; }
    // Null for a setup, which has its actions instead.
    QPushButton* installButton() const;
    // Null unless the list is a setup's.
    SetupActions* setupActions() const;
    ItemList* list() const { return m_list; }
    QWidget* emptyState() const { return m_emptyState; }

private:
    void follow();
    void followInputs();

    QPointer<AppModel> m_model;
    FilePanel& m_panel;
    Inputs m_inputs;
    ScreenHeader* m_header;
    QPushButton* m_selectToggle;
    QPushButton* m_install = nullptr;
    SetupActions* m_setupActions = nullptr;
    QStackedLayout* m_content;
    ItemList* m_list;
    QWidget* m_emptyState = nullptr;
};

} // namespace tolva
