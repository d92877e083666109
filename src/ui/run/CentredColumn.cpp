/*
 * Holds one widget centred and at most m_maximumWidth wide, and reports that widget's
 * height-for-width to the surrounding layout. resizeEvent gives the content the centred width and
 * the column's full height. The event filter on the content turns its layout requests into
 * updateGeometry, so the outer layout asks heightForWidth again.
 */
#include "ui/run/CentredColumn.h"

#include <QEvent>
#include <QLayout>

#include <algorithm>

namespace tolva {

CentredColumn::CentredColumn(QWidget* content, int maximumWidth, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_maximumWidth(maximumWidth)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_content->setParent(this);
    m_content->installEventFilter(this);
}

int CentredColumn::contentWidth(int width) const
{
    return std::min(width, m_maximumWidth);
}

int CentredColumn::heightForWidth(int width) const
{
    const int inner = contentWidth(width);
    if (m_content->hasHeightForWidth())
        return m_content->heightForWidth(inner);
    // Content without height-for-width keeps its preferred height at any width.
    return m_content->sizeHint().height();
}

QSize CentredColumn::sizeHint() const
{
    return {m_maximumWidth, heightForWidth(m_maximumWidth)};
}

QSize CentredColumn::minimumSizeHint() const
{
    const int width = std::min(m_maximumWidth, m_content->minimumSizeHint().width());
    // The least width is the content's own minimum, capped at the limit. The height is the one at
    // the widest column.
    return {width, heightForWidth(m_maximumWidth)};
}

void CentredColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int inner = contentWidth(width());
    // The left offset is 0 until the column is wider than the limit.
    m_content->setGeometry((width() - inner) / 2, 0, inner, height());
}

bool CentredColumn::eventFilter(QObject* watched, QEvent* event)
{
    // The content's layout changing (a text replaced, a row shown or hidden)
    // changes the height this column needs; the layout around it keeps the
    // old height until told.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

} // namespace tolva
