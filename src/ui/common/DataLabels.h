#pragma once

#include <QLabel>

namespace tolva {

// A one-line label for a data text that may be longer than any room it gets
// (a screen's title): it shows "…" where the text is cut, and its width
// never grows with the text, so a long name can't push its neighbours.
// text() stays the whole text; it is drawn as plainText::forLine draws it.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as it is drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label for a data text of several lines that wraps at word boundaries
// and, where a word alone is wider than the label, inside the word, so
// nothing runs past its edge. Plain text, drawn as plainText::forLines.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(const QString& text = {}, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The height of the text laid out `width` wide; the widest line in `used`.
    int layoutHeight(int width, int* used = nullptr) const;
};

} // namespace tolva
