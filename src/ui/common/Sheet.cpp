/*
 * Wraps one content widget in a margin-free dialog that refuses Escape and the window's close
 * button while it is not dismissible.
 */
#include "ui/common/Sheet.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolva {

Sheet::Sheet(QWidget* content, QWidget* parent)
    : QDialog(parent)
    , m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
}

void Sheet::reject()
{
    // QDialog routes Escape to reject, so skipping the base call keeps a non-dismissible sheet
    // open.
    if (m_dismissible)
        QDialog::reject();
}

void Sheet::closeEvent(QCloseEvent* event)
{
    if (!m_dismissible) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QList<QPushButton*> buttonsIn(const QLayout& row)
{
    QList<QPushButton*> result;
    // Only items whose widget is a QPushButton are returned; spacers, nested layouts and other
    // widgets are skipped.
    for (int i = 0; i < row.count(); ++i) {
        if (auto* button = qobject_cast<QPushButton*>(row.itemAt(i)->widget()))
            result.append(button);
    }
    return result;
}

} // namespace tolva
