#include "ui/window/WindowPresentations.h"

#include "ui/common/Sheet.h"
#include "ui/run/RunView.h"
#include "ui/window/KitIconPicker.h"
#include "ui/window/Prompts.h"
#include "ui/window/UninstallConfirmation.h"

#include <QCoreApplication>

namespace tolva::windowPresentations {

QList<Presentation> all()
{
    return {
        runSheet(),
        // the clean-up sheet
        uninstallConfirmation::presentation(),
        KitIconPicker::presentation(),
        // the app preview
        prompts::namePrompt(),
        prompts::importSummary(),
        prompts::generalAlert(),
    };
}

Presentation runSheet()
{
    Presentation presentation;
    presentation.name = QStringLiteral("runSheet");
    presentation.layer = Presentation::Layer::sheet;
    presentation.changes = {&AppModel::runChanged};
    presentation.isRequested = [](const AppModel& model) { return model.run().has_value(); };
    presentation.build = [](AppModel& model, QWidget* parent) -> QDialog* {
        auto* sheet = new Sheet(new RunView(model), parent);
        sheet->setWindowTitle(QCoreApplication::translate("tolva::windowPresentations", "Progress"));
        sheet->setDismissible(false);
        return sheet;
    };
    return presentation;
}

} // namespace tolva::windowPresentations
