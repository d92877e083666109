#include "ui/common/PlainText.h"

#include "catalog/LocaleFormat.h"
#include "model/Text.h"

#include <QLabel>
#include <QMessageBox>

namespace tolva::plainText {

namespace {

constexpr QChar firstStrongIsolate(0x2068);
constexpr QChar popDirectionalIsolate(0x2069);

// The C0 and C1 controls, and the format characters that reorder or break
// what follows them: the directional marks (the Arabic letter mark among
// them), embeddings, overrides and isolates, and the line and paragraph
// separators. The same class the command line replaces. The other format
// characters stay: zero-width joiners and non-joiners shape scripts and
// emoji, and the rest (soft hyphen, word joiner, byte order mark, tags)
// neither move text nor break it.
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061C || c == 0x200E || c == 0x200F
        || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QStringList isolatedEach(const QStringList& names)
{
    QStringList shown;
    shown.reserve(names.size());
    for (const QString& name : names)
        shown.append(forLine(name));
    return shown;
}

QString richToolTip(const QString& plain)
{
    QString escaped = plain.toHtmlEscaped();
    escaped.replace(u'\n', QStringLiteral("<br>"));
    // Rich text by its first tag, whatever the text holds.
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

} // namespace

QString withoutControls(const QString& text, bool keepsLineBreaks)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text.at(i).unicode();
        if (keepsLineBreaks && text::isLineBreak(code)) {
            // Every break a tool's lines are split at ends a line here too,
            // "\r\n" as one: a lone carriage return or a line separator
            // starts a new line rather than showing inside one.
            if (code == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            result.append(u'\n');
        } else if (isControl(code) && !(keepsLineBreaks && code == u'\t')) {
            result.append(QChar(QChar::ReplacementCharacter));
        } else {
            result.append(QChar(code));
        }
    }
    return result;
}

QString forLine(const QString& text)
{
    if (text.isEmpty())
        return text;
    return firstStrongIsolate + withoutControls(text) + popDirectionalIsolate;
}

QString forLines(const QString& text)
{
    if (text.isEmpty())
        return text;
    return firstStrongIsolate + withoutControls(text, true) + popDirectionalIsolate;
}

QString forList(const QStringList& names)
{
    return LocaleFormat::andList(isolatedEach(names));
}

QString joined(const QStringList& names, const QString& separator)
{
    return isolatedEach(names).join(separator);
}

QString forMenu(const QString& text)
{
    QString doubled = withoutControls(text);
    doubled.replace(u'&', QStringLiteral("&&"));
    return doubled;
}

QString forToolTip(const QString& text)
{
    return richToolTip(withoutControls(text, true));
}

QString listForToolTip(const QString& lead, const QStringList& names)
{
    return richToolTip(withoutControls(lead, true) + forList(names));
}

QLabel* label(const QString& text, QWidget* parent)
{
    auto* result = new QLabel(parent);
    makePlain(*result);
    result->setText(text);
    return result;
}

void makePlain(QLabel& label)
{
    label.setTextFormat(Qt::PlainText);
    label.setTextInteractionFlags(label.textInteractionFlags() & ~Qt::LinksAccessibleByMouse);
}

void makePlain(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    // The informative text has a label of its own, made when it is set.
    for (QLabel* label : box.findChildren<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    // A short title would make the box as narrow as itself and wrap the
    // message every few words.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->objectName() == QLatin1String("qt_msgbox_label")
            || label->objectName() == QLatin1String("qt_msgbox_informativelabel"))
            label->setMinimumWidth(messageWidth);
    }
}

} // namespace tolva::plainText
