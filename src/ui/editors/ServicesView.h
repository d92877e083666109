#pragma once

#include "app/AppModel.h"
#include "model/SavedSetup.h"
#include "ui/editors/SectionSummary.h"

#include <QPointer>

namespace tolva {

// The Services section of a saved setup: each Homebrew service and how the
// setup wants it to run, with how it runs on this Mac where that differs.
class ServicesView : public SectionSummary {
    Q_OBJECT
public:
    ServicesView(AppModel& model, const SavedSetup& setup, QWidget* parent = nullptr);

    // The setup as it is now (the same id).
    void setSetup(const SavedSetup& setup);

    static QList<Row> rowsFor(const SavedSetup& setup, const DeveloperState& mac);

private:
    void follow();

    QPointer<AppModel> m_model;
    SavedSetup m_setup;
};

} // namespace tolva
