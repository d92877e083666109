#pragma once

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;

namespace tolva {

class ConsoleText;

// Lines of command output in a dark panel of a fixed height: one
// monospaced, selectable text in a near-black box with rounded corners and
// a thin border. It keeps the newest line in view: when it comes on screen
// and whenever its lines change. The lines are shown exactly as the tool
// wrote them, except that a stretch of more than `longestBlock` characters
// without a break shows in pieces of that length, one below the other: the
// end of a long line must not cost the whole line's layout each time it is
// drawn. A piece is a few lines of the panel, so that drawing the end lays
// out little more than what is in view.
class ConsoleView : public QWidget {
    Q_OBJECT
public:
    ConsoleView(QStringList lines, int height, QWidget* parent = nullptr);

    const QStringList& lines() const { return m_lines; }
    // Shows these lines instead. When they are the shown ones with some
    // left out at the top and others added at the end, only those change.
    void setLines(QStringList lines);

    // The fewest lines at the top of `before` to leave out for the rest to
    // start `after`: all of them when no line is kept.
    static qsizetype droppedLines(const QStringList& before, const QStringList& after);

    // The lines as text, joined with line feeds and broken where the text
    // view breaks them: what copying them all from a panel holding them
    // gives. Over-long stretches read whole, though they show in pieces.
    QString text() const;
    QPlainTextEdit* textView() const;

    // The panel's colours: an sRGB grey of 0.08 behind a text grey of 0.88.
    static QColor background();
    static QColor foreground();

    static constexpr qsizetype longestBlock = 1000;
    // The panel holds the newest lines up to this many characters, and the
    // last line whatever its length: a flood of long lines scrolls back no
    // further, and costs the panel no more than that.
    static constexpr qsizetype heldCharacters = 200000;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fill();
    // Changes the text to `lines` at its two ends; false when they don't
    // follow on from the lines shown.
    bool followOn(const QStringList& lines);
    // Adds lines[from…] at the end of the text.
    void append(const QStringList& lines, qsizetype from);
    void scrollToEnd();

    QStringList m_lines;
    // The first line in the panel.
    qsizetype m_firstHeld = 0;
    // The blocks of the text that each held line makes with a line after it.
    QList<qsizetype> m_blockCounts;
    ConsoleText* m_text;
    bool m_followsEnd = true; // until the user scrolls
};

} // namespace tolva
