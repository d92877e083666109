/*
 * Rebuilds whole lines from a console's text by leaving out the block breaks before blocks marked
 * continuesLine; reading and copying both go through joined.
 */
#include "ui/common/ConsoleText.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>

namespace tolva {

QString ConsoleText::joinedText() const
{
    const QTextDocument& text = *document();
    // characterCount includes the document's final paragraph separator, which toPlainText leaves
    // out.
    return joined(text.toPlainText(), 0, text.characterCount() - 1);
}

QString ConsoleText::joinedSelection() const
{
    const QTextCursor selection = textCursor();
    const QString plain = selection.selection().toPlainText();
    // The breaks are found by position: only a text of one character for
    // each one selected can lose them.
    if (plain.size() != selection.selectionEnd() - selection.selectionStart())
        return plain;
    return joined(plain, selection.selectionStart(), selection.selectionEnd());
}

QMimeData* ConsoleText::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(joinedSelection());
    return data;
}

QString ConsoleText::joined(const QString& plain, int from, int to) const
{
    QString whole;
    whole.reserve(plain.size());
    int copied = from;
    // Begins after the block holding `from`: only breaks inside the range are in `plain`.
    for (QTextBlock block = document()->findBlock(from).next(); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.userState() != continuesLine)
            continue;
        // A block's break sits at its position minus one. Example: from 0, a piece starting at 80
        // has its break at 79; plain[0,79) is copied and index 79 skipped.
        const int lineFeed = block.position() - 1;
        whole += QStringView(plain).mid(copied - from, lineFeed - copied);
        copied = lineFeed + 1;
    }
    whole += QStringView(plain).mid(copied - from);
    return whole;
}

} // namespace tolva
