#pragma once

#include <QFrame>

namespace tolva {

// The rounded panel a grouped form draws its rows on: a faint fill with a
// hairline border in the separator colour.
class FormPanel : public QFrame {
    Q_OBJECT
public:
    explicit FormPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tolva
