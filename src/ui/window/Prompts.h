#pragma once

#include "model/Brewfile.h"
#include "ui/window/WindowPresenter.h"

#include <QString>

// The three alerts through which the model asks the user for a name or
// tells the user something: the name prompt, the summary of an imported
// Brewfile and the general alert. Each shows while its property of the
// model is set and clears it when it closes.
namespace tolva::prompts {

// The name prompt, while `namePrompt` is set.
Presentation namePrompt();
// "Brewfile imported", while `lastImport` is set.
Presentation importSummary();
// The general alert, while `alertMessage` is set.
Presentation generalAlert();

// What the import summary says: plain text, lines joined with line feeds.
QString importSummaryText(const Brewfile::Import& import);
// The name that "Save as Setup…" suggests for an import of that name.
QString suggestedSetupName(const QString& importName);

} // namespace tolva::prompts
