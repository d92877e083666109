#include "ui/editors/PackagesView.h"

#include "app/SetupSection.h"

namespace tolva {

PackagesView::PackagesView(AppModel& model, const SavedSetup& setup, QWidget* parent)
    : SectionSummary(setup.id, title(SetupSection::globalPackages), parent)
    , m_model(&model)
    , m_setup(setup)
{
    setObjectName(QStringLiteral("packagesView"));
    connect(&model, &AppModel::developerStateChanged, this, &PackagesView::follow);
    follow();
}

void PackagesView::setSetup(const SavedSetup& setup)
{
    m_setup = setup;
    follow();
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

void PackagesView::follow()
{
    if (m_model)
        setRows(rowsFor(m_setup, m_model->developerState()), tr("No packages in this setup"));
}

} // namespace tolva
