#pragma once

#include <QLabel>
#include <QStringList>

namespace tolva {

// A label for a data text that wraps to at most a given number of lines;
// when the text needs more, the last line ends in "…". It wraps at word
// boundaries and, where a word alone is wider than the label, inside the
// word, so nothing runs past its edge, and it is as high as the lines it
// shows at its width. text() stays the whole text; it is drawn as
// plainText::forLine draws it.
class LimitedLinesLabel : public QLabel {
    Q_OBJECT
public:
    explicit LimitedLinesLabel(int maximumLines, QWidget* parent = nullptr);

    int maximumLines() const { return m_maximumLines; }
    // The lines as drawn at the current width.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines the text takes `width` wide, the last one cut short.
    QStringList linesFor(int width) const;
    int heightOf(qsizetype lines) const;

    int m_maximumLines;
};

} // namespace tolva
