#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tolva {

// A titled text of the app preview ("About", "What's New") cut to six
// lines until the user asks for all of it. Only a long text offers "More":
// over 400 user-perceived characters, or at least six line breaks. Title
// and text are shown as they are.
class ExpandableText : public QWidget {
    Q_OBJECT
public:
    static constexpr int collapsedLines = 6;
    static constexpr int characterLimit = 400;
    static constexpr int lineBreakLimit = 6;

    ExpandableText(const QString& title, const QString& text, QWidget* parent = nullptr);

    // More than `characterLimit` grapheme clusters, or at least
    // `lineBreakLimit` of them that begin with a line break (U+000A to
    // U+000D, U+0085, U+2028, U+2029; CR LF counts once).
    static bool isLong(const QString& text);

    const QString& text() const { return m_text; }
    bool isExpanded() const { return m_expanded; }
    // "More" or "Less"; none for a short text.
    QPushButton* toggleButton() const { return m_toggle; }
    // What the text label shows now: the text, or its first lines.
    QString shownText() const;

    // The first `lines` lines of `text` laid out in `width` pixels of
    // `font`, the last one ending in an ellipsis when anything is left out.
    static QString firstLines(const QString& text, const QFont& font, int width, int lines);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void toggle();
    void refresh();

    QString m_text;
    // The part of the text shown, controls replaced, before its isolate.
    QString m_shown;
    bool m_expanded = false;
    QLabel* m_label;
    QPushButton* m_toggle = nullptr;
};

} // namespace tolva
