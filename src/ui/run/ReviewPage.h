#pragma once

#include "app/AppModel.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class QLabel;

namespace tolva {

class AppTile;
class AppTileGrid;
class CentredColumn;

// The assistant's last page: what the user picked, in the order picked, as
// tiles that drop their pick when clicked. It never waits for the
// catalogue: an item it doesn't know shows the entry made up for it.
class ReviewPage : public QScrollArea {
    Q_OBJECT
public:
    ReviewPage(AppModel& model, QList<Item> picks, std::function<void(const Item&)> remove,
               QWidget* parent = nullptr);

    // Tiles of dropped picks go; new picks get tiles at the end.
    void setPicks(QList<Item> picks);
    const QList<Item>& picks() const { return m_picks; }

    QLabel* summaryTitle() const { return m_title; }
    QLabel* summaryNote() const { return m_note; }
    AppTileGrid* grid() const { return m_grid; }
    QList<AppTile*> tiles() const;

private:
    void follow();

    QPointer<AppModel> m_model;
    QList<Item> m_picks;
    std::function<void(const Item&)> m_remove;
    QLabel* m_title;
    QLabel* m_note;
    CentredColumn* m_summary = nullptr;
    AppTileGrid* m_grid;
};

} // namespace tolva
