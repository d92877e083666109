#pragma once

#include "app/AppModel.h"
#include "model/SavedSetup.h"
#include "ui/editors/SectionSummary.h"

#include <QPointer>

#include <functional>

class QPushButton;

namespace tolva {

// The Extensions section of a saved setup: each editor extension with its
// editor, marked where this Mac has it already, and the link to the
// Dotfiles section, where the editors' settings live.
class ExtensionsView : public SectionSummary {
    Q_OBJECT
public:
    // `showDotfiles` is what the link does.
    ExtensionsView(AppModel& model, const SavedSetup& setup, std::function<void()> showDotfiles,
                   QWidget* parent = nullptr);

    // The setup as it is now (the same id).
    void setSetup(const SavedSetup& setup);

    static QList<Row> rowsFor(const SavedSetup& setup, const DeveloperState& mac);

    QPushButton* dotfilesLink() const { return m_dotfilesLink; }

private:
    void follow();

    QPointer<AppModel> m_model;
    SavedSetup m_setup;
    QPushButton* m_dotfilesLink;
};

} // namespace tolva
