#pragma once

#include "app/AppModel.h"
#include "app/Destination.h"
#include "model/Item.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace tolva {

class ListFilterText;

// What the main window hands the screen of its current place.
struct ScreenArguments {
    Destination destination = Destination::browse(); // an absent place counts as browse
    QString query;                                     // the search field's text, as typed
    std::optional<Item::Kind> kind;                    // the source picker's choice; none: everything

    bool operator==(const ScreenArguments&) const = default;
};

// A screen of the main window's detail column. The window builds one for a
// place and, while the place keeps its identity, hands it new arguments
// instead of building another, so the screen keeps its own state. Each
// screen names itself in the window's title and subtitle.
class Screen : public QWidget {
    Q_OBJECT
public:
    Screen(AppModel& model, const ListFilterText& listFilter, ScreenArguments arguments, QWidget* parent = nullptr);

    const ScreenArguments& arguments() const { return m_arguments; }
    // The same place with new arguments; the base keeps them. Screens that
    // follow them override this and call it first.
    virtual void setArguments(const ScreenArguments& arguments);

    const QString& title() const { return m_title; }
    const QString& subtitle() const { return m_subtitle; }

signals:
    // The title or the subtitle changed.
    void headingChanged();

protected:
    AppModel& model() const { return m_model; }
    const ListFilterText& listFilter() const { return m_listFilter; }
    void setHeading(const QString& title, const QString& subtitle = {});

private:
    AppModel& m_model;
    const ListFilterText& m_listFilter;
    ScreenArguments m_arguments;
    QString m_title;
    QString m_subtitle;
};

} // namespace tolva
