#include "ui/editors/MacPreferencesView.h"

#include "app/SetupSection.h"

namespace tolva {

MacPreferencesView::MacPreferencesView(const SavedSetup& setup, QWidget* parent)
    : SectionSummary(setup, title(SetupSection::preferences), rowsFor(setup), tr("No Mac preferences in this setup"), parent)
{
    setObjectName(QStringLiteral("macPreferencesView"));
}

QList<SectionSummary::Row> MacPreferencesView::rowsFor(const SavedSetup& setup)
{
    QList<Row> rows;
    for (const MacPreference& preference : setup.macPreferences.value_or(QList<MacPreference>{})) {
        const MacPreference::Preset* preset = MacPreference::Preset::find(preference.domain, preference.key);
        rows.append(Row{preset ? preset->title : preference.key,
                        MacPreference::displayText(preference.value, preference.domain, preference.key)});
    }
    return rows;
}

} // namespace tolva
