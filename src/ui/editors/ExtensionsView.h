#pragma once

#include "ui/editors/SectionSummary.h"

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

    static QList<Row> rowsFor(const SavedSetup& setup, const DeveloperState& mac);

    QPushButton* dotfilesLink() const { return m_dotfilesLink; }

private:
    QPushButton* m_dotfilesLink;
};

} // namespace tolva
