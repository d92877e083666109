#include "ui/editors/PackagesView.h"

#include "app/SetupSection.h"

namespace tolva {

PackagesView::PackagesView(AppModel& model, const SavedSetup& setup, QWidget* parent)
    : SectionSummary(model, setup, title(SetupSection::globalPackages), &PackagesView::rowsFor,
                     tr("No packages in this setup"), parent)
{
    setObjectName(QStringLiteral("packagesView"));
}

QList<SectionSummary::Row> PackagesView::rowsFor(const SavedSetup& setup, const DeveloperState& mac)
{
    QList<Row> rows;
    for (const GlobalPackage& package : setup.packages.value_or(QList<GlobalPackage>{})) {
        QString value = displayName(package.manager);
        if (mac.packages.value(package.manager).contains(package.name))
            value = tr("%1 \u00b7 on this Mac").arg(value);
        rows.append(Row{package.name, value});
    }
    return rows;
}

} // namespace tolva
