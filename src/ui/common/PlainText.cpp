#include "ui/common/PlainText.h"

#include <QLabel>
#include <QMessageBox>

namespace tolva::plainText {

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

} // namespace

QString withoutControls(const QString& text, bool keepsLineBreaks)
{
    QString result = text;
    for (QChar& c : result) {
        const char16_t code = c.unicode();
        if (isControl(code) && !(keepsLineBreaks && (code == u'\n' || code == u'\t')))
            c = QChar(QChar::ReplacementCharacter);
    }
    return result;
}

QString forLine(const QString& text)
{
    return QChar(0x2068) + withoutControls(text) + QChar(0x2069);
}

QString forLines(const QString& text)
{
    return QChar(0x2068) + withoutControls(text, true) + QChar(0x2069);
}

QString forMenu(const QString& text)
{
    QString doubled = withoutControls(text);
    doubled.replace(u'&', QStringLiteral("&&"));
    return doubled;
}

QString forToolTip(const QString& text)
{
    QString escaped = withoutControls(text, true).toHtmlEscaped();
    escaped.replace(u'\n', QStringLiteral("<br>"));
    // Rich text by its first tag, whatever the text holds.
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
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
