#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace tolva {

// An indeterminate progress indicator: a turning arc with an optional text.
// The regular size stands centred in all the space it is given with the
// text under it (a screen that is loading); the small size sits in a row
// with the text beside it (a line inside a form or sheet). It turns only
// while it is visible.
class ProgressIndicator : public QWidget {
    Q_OBJECT
public:
    enum class Size { regular, small };

    explicit ProgressIndicator(const QString& text = {}, Size size = Size::regular, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    // The arc's diameter in points.
    int diameter() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Arc;

    Size m_size;
    Arc* m_arc;
    QLabel* m_text;
};

} // namespace tolva
