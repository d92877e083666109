/*
 * Stores the search text for lists and signals only when it really changes.
 */
#include "ui/window/ListFilterText.h"

namespace tolva {

ListFilterText::ListFilterText(QObject* parent)
    : QObject(parent)
{
}

void ListFilterText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit changed(m_text);
}

} // namespace tolva
