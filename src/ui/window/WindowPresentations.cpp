/*
 * Lists every presentation the window can show and defines three of them: the run progress sheet,
 * the cleanup sheet and the app preview. Each ties model signals to a test for whether it is
 * wanted and to a builder for its dialog. The cleanup sheet and the preview also say what to clear
 * in the model when the user dismisses them.
 */
#include "ui/window/WindowPresentations.h"

#include "ui/common/Sheet.h"
#include "ui/items/AppPreview.h"
#include "ui/items/CleanupSheet.h"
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
        cleanupSheet(),
        uninstallConfirmation::presentation(),
        KitIconPicker::presentation(),
        appPreview(),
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
        // The sheet is given a new RunView that reads the model's run directly.
        auto* sheet = new Sheet(new RunView(model), parent);
        sheet->setWindowTitle(QCoreApplication::translate("tolva::windowPresentations", "Progress"));
        // Marked not dismissible, and unlike the other two it sets no dismissed handler that would
        // clear the model's run.
        sheet->setDismissible(false);
        return sheet;
    };
    return presentation;
}

Presentation cleanupSheet()
{
    Presentation presentation;
    presentation.name = QStringLiteral("cleanupSheet");
    presentation.layer = Presentation::Layer::sheet;
    presentation.changes = {&AppModel::isCleaningUpChanged};
    presentation.isRequested = [](const AppModel& model) { return model.isCleaningUp(); };
    presentation.build = [](AppModel& model, QWidget* parent) -> QDialog* { return new CleanupSheet(model, parent); };
    // Dismissing clears the flag, so isRequested turns false.
    presentation.dismissed = [](AppModel& model) { model.setIsCleaningUp(false); };
    return presentation;
}

Presentation appPreview()
{
    Presentation presentation;
    presentation.name = QStringLiteral("appPreview");
    presentation.layer = Presentation::Layer::sheet;
    presentation.changes = {&AppModel::previewEntryChanged};
    presentation.isRequested = [](const AppModel& model) { return model.previewEntry().has_value(); };
    presentation.build = [](AppModel& model, QWidget* parent) -> QDialog* {
        return new AppPreview(model, *model.previewEntry(), parent);
    };
    // Another entry gets a preview of its own.
    presentation.stillShows = [](const AppModel& model, const QDialog& dialog) {
        // qobject_cast gives null for any other dialog, which counts as no longer showing.
        // Otherwise the preview stays only while its entry equals the model's entry.
        const auto* preview = qobject_cast<const AppPreview*>(&dialog);
        return preview && preview->entry() == *model.previewEntry();
    };
    // Clearing the entry makes isRequested false, so a dismissed preview is not asked for again.
    presentation.dismissed = [](AppModel& model) { model.setPreviewEntry(std::nullopt); };
    return presentation;
}

} // namespace tolva::windowPresentations
