#pragma once

#include <QWidget>

namespace tolva {

// Holds one widget centred in its width and no wider than a limit, and asks
// for the height that widget needs at the width it gets, so wrapped texts
// inside it are never cut.
class CentredColumn : public QWidget {
    Q_OBJECT
public:
    // The column takes `content` as its child; `maximumWidth` is in points.
    CentredColumn(QWidget* content, int maximumWidth, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // The content's width within `width`.
    int contentWidth(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_content;
    int m_maximumWidth;
};

} // namespace tolva
