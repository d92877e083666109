/*
 * Shows a setup's entry count, a reading indicator and the editor's actions in one row. The count
 * label always reads from countText with the stored noun. The reading indicator's visibility
 * follows the model's isReadingDeveloperState, rechecked on each change signal and once at
 * construction. Actions are appended after the stretch, so they line up at the end in the order
 * they were added.
 */
#include "ui/editors/ListBar.h"

#include "app/AppModel.h"
#include "ui/common/PlainText.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/Style.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tolva {

ListBar::ListBar(AppModel& model, const QString& noun, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_noun(noun)
    , m_countLabel(plainText::label(countText(0, noun), this))
    , m_reading(new ProgressIndicator(tr("Reading this Mac…"), ProgressIndicator::Size::small, this))
    , m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("listBar"));
    m_countLabel->setObjectName(QStringLiteral("listBarCount"));
    m_reading->setObjectName(QStringLiteral("listBarReading"));
    style::setTextColor(*m_countLabel, style::SystemColor::secondary);
    // The indicator's own text labels are recoloured to the secondary colour, matching the count.
    for (QLabel* text : m_reading->findChildren<QLabel*>())
        style::setTextColor(*text, style::SystemColor::secondary);

    m_row->setContentsMargins(style::points(20), style::points(12), style::points(20), style::points(12));
    m_row->setSpacing(style::points(12));
    m_row->addWidget(m_countLabel);
    m_row->addWidget(m_reading);
    m_row->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(&model, &AppModel::isReadingDeveloperStateChanged, this, &ListBar::follow);
    follow();
}

QString ListBar::countText(int count, const QString& noun)
{
    // Only 1 gets the singular. 0 and 12 give "0 services" and "12 services" because "s" is
    // appended to the noun.
    if (count == 1)
        return tr("1 %1").arg(noun);
    return tr("%1 %2s").arg(QString::number(count), noun);
}

void ListBar::setCount(int count)
{
    m_count = count;
    m_countLabel->setText(countText(count, m_noun));
}

void ListBar::addAction(QWidget* action)
{
    style::makeLarge(*action);
    // The action goes after the stretch, so each new action lands to the right of the earlier
    // ones.
    m_row->addWidget(action);
}

void ListBar::follow()
{
    // m_model is a QPointer, so the indicator hides once the model is gone.
    m_reading->setVisible(m_model && m_model->isReadingDeveloperState());
}

void ListBar::paintEvent(QPaintEvent*)
{
    style::paintBar(*this);
}

} // namespace tolva
