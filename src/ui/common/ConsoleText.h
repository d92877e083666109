#pragma once

#include <QPlainTextEdit>

namespace tolva {

// The text of a console: plain text whose over-long stretches are held in
// pieces, one block each, so that drawing the end of a long line lays out
// only the pieces in view. A block that goes on with the line of the block
// before it has the user state `continuesLine`; reading and copying give
// the lines whole again.
class ConsoleText : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    static constexpr int continuesLine = 1;

    // The text with each block break as a line feed, except the breaks
    // between pieces.
    QString joinedText() const;
    // The same of the selection.
    QString joinedSelection() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    // `plain`, the text from `from` to `to` with every break as one line
    // feed, without the breaks between pieces.
    QString joined(const QString& plain, int from, int to) const;
};

} // namespace tolva
