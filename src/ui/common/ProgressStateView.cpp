/*
 * Builds a column of an indeterminate progress bar over a secondary-coloured label. The equal
 * stretches above and below keep both in the middle of whatever height the view is given.
 */
#include "ui/common/ProgressStateView.h"

#include "ui/common/Style.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tolva {

ProgressStateView::ProgressStateView(const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_indicator(new QProgressBar(this))
    , m_label(new QLabel(label, this))
{
    // No range: the bar moves without saying how far the work is.
    m_indicator->setRange(0, 0);
    m_indicator->setTextVisible(false);
    m_indicator->setFixedWidth(style::points(160));

    m_label->setObjectName(QStringLiteral("progressLabel"));
    // Plain text, so a label that holds markup shows as written instead of being rendered.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    style::setTextColor(*m_label, style::SystemColor::secondary);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(style::points(8));
    layout->addStretch(1);
    layout->addWidget(m_indicator, 0, Qt::AlignHCenter);
    layout->addWidget(m_label, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

QString ProgressStateView::label() const
{
    return m_label->text();
}

} // namespace tolva
