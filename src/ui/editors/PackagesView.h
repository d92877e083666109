#pragma once

#include "app/AppModel.h"
#include "model/SavedSetup.h"
#include "ui/editors/SectionSummary.h"

#include <QPointer>

namespace tolva {

// The Packages section of a saved setup: each global package with its
// package manager, marked where this Mac has it already.
class PackagesView : public SectionSummary {
    Q_OBJECT
public:
    PackagesView(AppModel& model, const SavedSetup& setup, QWidget* parent = nullptr);

    // The setup as it is now (the same id).
    void setSetup(const SavedSetup& setup);

    static QList<Row> rowsFor(const SavedSetup& setup, const DeveloperState& mac);

private:
    void follow();

    QPointer<AppModel> m_model;
    SavedSetup m_setup;
};

} // namespace tolva
