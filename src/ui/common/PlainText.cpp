#include "ui/common/PlainText.h"

#include <QLabel>
#include <QMessageBox>

namespace tolva::plainText {

QString forMenu(const QString& text)
{
    QString doubled = text;
    doubled.replace(u'&', QStringLiteral("&&"));
    return doubled;
}

QString forToolTip(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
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
}

} // namespace tolva::plainText
