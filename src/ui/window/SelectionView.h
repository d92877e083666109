#pragma once

#include "ui/window/Screen.h"

class QStackedLayout;

namespace tolva {

class EmptyStateView;
class ItemList;

// The Selected screen: the items the user picked, in the order picked, as
// a plain list; or, with nothing picked, a word on how to pick. The
// selection bar under it acts on them.
class SelectionView : public Screen {
    Q_OBJECT
public:
    SelectionView(AppModel& model, const ListFilterText& listFilter, ScreenArguments arguments,
                  QWidget* parent = nullptr);

    ItemList* list() const { return m_list; }
    EmptyStateView* emptyState() const { return m_emptyState; }
    bool showsEmptyState() const;

private:
    void follow();

    QStackedLayout* m_stack;
    ItemList* m_list;
    EmptyStateView* m_emptyState;
};

} // namespace tolva
