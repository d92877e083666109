#pragma once

#include <QLabel>
#include <QStringList>

class QTextLayout;

namespace tolva {

// A label for a data text that wraps to at most a given number of lines;
// when the text needs more, the last line ends in "…". It wraps at word
// boundaries and, where a word alone is wider than the label, inside the
// word, so nothing runs past its edge, and it is as high as the lines it
// shows at its width, each as high as the fonts that draw it (a fallback
// font for Arabic or an emoji may reach higher or lower than the label's
// own). text() stays the whole text; it is drawn as plainText::forLine
// draws it.
class LimitedLinesLabel : public QLabel {
    Q_OBJECT
public:
    explicit LimitedLinesLabel(int maximumLines, QWidget* parent = nullptr);

    // Shows our own `lead` followed by the names joined into one list, each
    // name isolated on its own as plainText::forList does; text() is the
    // lead and the names joined as they are.
    void setList(const QString& lead, const QStringList& names);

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
    // The whole text in the form that is laid out and drawn.
    QString drawnText() const;
    // The lines the text takes `width` wide, the last one cut short.
    QStringList linesFor(int width) const;
    // One shown line laid out alone, `width` wide, in the label's direction.
    void layOut(QTextLayout& layout, int width) const;
    int heightOf(const QStringList& lines, int width) const;

    int m_maximumLines;
    // The text setList() set, and its drawn form, while text() is still it.
    QString m_listText;
    QString m_listDrawn;
};

} // namespace tolva
