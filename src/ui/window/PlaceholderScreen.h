#pragma once

#include "ui/window/Screen.h"

#include <functional>

namespace tolva {

// A place whose screen shows nothing of its own: a kit, setup or tap that no
// longer exists, or a place whose own screen is still to come. It names
// itself from the model and the arguments each time either changes.
class PlaceholderScreen : public Screen {
    Q_OBJECT
public:
    struct Heading {
        QString title;
        QString subtitle;
    };
    using HeadingOf = std::function<Heading(const AppModel&, const ScreenArguments&)>;

    // `body` fills the screen; none leaves it empty.
    PlaceholderScreen(AppModel& model, const ListFilterText& listFilter, ScreenArguments arguments,
                      HeadingOf heading, QWidget* body, QWidget* parent = nullptr);

    void setArguments(const ScreenArguments& arguments) override;

    QWidget* body() const { return m_body; }

private:
    void follow();

    HeadingOf m_heading;
    QWidget* m_body;
};

} // namespace tolva
