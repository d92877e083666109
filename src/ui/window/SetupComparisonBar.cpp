/*
 * Shows a one-line summary of how a setup and this Mac differ, with an Add button for what the Mac
 * has beyond the setup. setDrift stores the comparison and, through showsDrift and summary, sets
 * the bar's visibility, the label's text and the button's visibility from it.
 */
#include "ui/window/SetupComparisonBar.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tolva {

SetupComparisonBar::SetupComparisonBar(QWidget* parent)
    : QWidget(parent)
    , m_summary(plainText::label(QString(), this))
    , m_add(new QPushButton(tr("Add to Setup\u2026"), this))
{
    setObjectName(QStringLiteral("setupComparisonBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_summary->setObjectName(QStringLiteral("setupComparisonSummary"));
    m_summary->setWordWrap(true);
    style::setTextColor(*m_summary, style::SystemColor::secondary);
    m_add->setObjectName(QStringLiteral("addExtras"));
    m_add->setToolTip(tr("Choose apps and tools on this Mac to add to this setup"));
    connect(m_add, &QPushButton::clicked, this, &SetupComparisonBar::addRequested);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(style::points(24), style::points(10), style::points(24), style::points(10));
    row->setSpacing(style::points(16));
    row->addWidget(m_summary, 1, Qt::AlignVCenter);
    row->addWidget(m_add, 0, Qt::AlignVCenter);
    // Starts with no comparison, so the bar begins hidden with empty text.
    setDrift(std::nullopt);
}

bool SetupComparisonBar::showsDrift(const std::optional<SetupDrift>& drift)
{
    // No comparison, or one whose three lists are all empty, shows nothing.
    return drift && (!drift->missing.isEmpty() || !drift->toRemove.isEmpty() || !drift->extra.isEmpty());
}

// Each non-empty list adds one part, always in the order missing, to remove, extra; with one to
// remove and four extra it gives "1 to remove · 4 on this Mac but not in this setup", and with all
// empty an empty string.
QString SetupComparisonBar::summary(const SetupDrift& drift)
{
    QStringList parts;
    if (!drift.missing.isEmpty())
        parts.append(tr("%1 not on this Mac").arg(QString::number(drift.missing.size())));
    if (!drift.toRemove.isEmpty())
        parts.append(tr("%1 to remove").arg(QString::number(drift.toRemove.size())));
    if (!drift.extra.isEmpty())
        parts.append(tr("%1 on this Mac but not in this setup").arg(QString::number(drift.extra.size())));
    return parts.join(QStringLiteral(" \u00b7 "));
}

void SetupComparisonBar::setDrift(const std::optional<SetupDrift>& drift)
{
    m_drift = drift;
    setVisible(showsDrift(drift));
    m_summary->setText(drift ? summary(*drift) : QString());
    // Add shows only when there are extras; missing or to-remove items alone leave it hidden.
    m_add->setVisible(drift && !drift->extra.isEmpty());
}

void SetupComparisonBar::paintEvent(QPaintEvent*)
{
    style::paintBar(*this);
}

} // namespace tolva
