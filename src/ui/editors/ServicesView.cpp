#include "ui/editors/ServicesView.h"

#include "app/SetupSection.h"

namespace tolva {

ServicesView::ServicesView(AppModel& model, const SavedSetup& setup, QWidget* parent)
    : SectionSummary(model, setup, title(SetupSection::services), &ServicesView::rowsFor,
                     tr("No services in this setup"), parent)
{
    setObjectName(QStringLiteral("servicesView"));
}

QList<SectionSummary::Row> ServicesView::rowsFor(const SavedSetup& setup, const DeveloperState& mac)
{
    QList<Row> rows;
    for (const ServicePolicy& policy : setup.services.value_or(QList<ServicePolicy>{})) {
        QString value = displayName(policy.state);
        const auto now = mac.services.constFind(policy.formula.name.toLower());
        if (now != mac.services.cend() && *now != policy.state)
            value = tr("%1 \u00b7 now %2").arg(value, displayName(*now));
        rows.append(Row{policy.formula.text(), value});
    }
    return rows;
}

} // namespace tolva
