#pragma once

#include "app/AppModel.h"
#include "ui/common/Style.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPropertyAnimation;

namespace tolva {

// The strip at the top of the main window's detail column that says the Mac
// is offline (orange) or back online (green). While online it is hidden and
// takes no space; it slides in from the top and fades as the connection
// changes.
class ConnectionBanner : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionBanner(AppModel& model, QWidget* parent = nullptr);

    // The text and symbol shown for a connection; none while online.
    struct Look {
        QString text;
        QString symbol;
        style::SystemColor tint;
        bool operator==(const Look&) const = default;
    };
    static std::optional<Look> look(AppModel::Connection connection);

    // What the banner shows now; none while hidden.
    const std::optional<Look>& current() const { return m_look; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(bool animated);
    int fullHeight() const;

    QPointer<AppModel> m_model;
    std::optional<Look> m_look;
    std::optional<Look> m_shown; // kept while the strip slides out
    QLabel* m_text;
    QLabel* m_symbol;
    QPropertyAnimation* m_slide;
};

} // namespace tolva
