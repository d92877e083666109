#pragma once

#include "ui/common/Style.h"

#include <QPalette>
#include <QSize>
#include <QString>
#include <QWidget>

class QPainter;

namespace tolva {

// A capsule label: a symbol and a short text in one tint on a faint capsule
// of the same tint. It keeps its ideal size: never stretched, wrapped or
// cut. Rows paint it; PillLabel shows it as a widget.
struct Pill {
    QString text; // shown verbatim
    QString symbol;
    style::SystemColor tint = style::SystemColor::accent;

    // The four marks of items.
    static const Pill& installed();
    static const Pill& update();
    static const Pill& onHold();
    static const Pill& needsAdmin();

    // The size it takes in the caption font.
    QSize sizeHint() const;
    // Paints it with its top left corner at `topLeft`, colours from `palette`.
    void paint(QPainter& painter, const QPoint& topLeft, const QPalette& palette) const;

    bool operator==(const Pill&) const = default;
};

// A pill as a widget, fixed at its ideal size.
class PillLabel : public QWidget {
    Q_OBJECT
public:
    explicit PillLabel(Pill pill, QWidget* parent = nullptr);

    const Pill& pill() const { return m_pill; }
    void setPill(Pill pill);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Pill m_pill;
};

} // namespace tolva
