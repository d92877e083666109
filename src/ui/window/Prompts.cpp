/*
 * Builds the three presentations that the window presenter shows. Each one names the model signals
 * to watch, a test for whether the model asks for it, a builder for its dialog and what to clear
 * when it is dismissed. The import summary and the general alert also store, under one property
 * name on the dialog, the request they were built from, and stillShows compares it with the
 * model's current request so that a changed request can be told apart from the one on screen. The
 * file also formats the import summary text and the suggested setup name.
 */
#include "ui/window/Prompts.h"

#include "ui/common/PlainText.h"
#include "ui/window/NamePromptDialog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVariant>

namespace tolva::prompts {
namespace {

QString tr(const char* text)
{
    // The namespace name serves as the translation context for these free functions.
    return QCoreApplication::translate("tolva::prompts", text);
}

// How many skipped lines the summary lists before it counts the rest.
constexpr qsizetype listedSkippedLines = 8;

// The name of the dynamic property that holds the request a dialog was built for.
const char* const shownRequest = "shownRequest";

} // namespace

QString importSummaryText(const Brewfile::Import& import)
{
    // Not translated: a fixed English summary with its own plural rule.
    const qsizetype count = import.items.size();
    // With 3 items, 2 lines whose options were ignored and 10 skipped lines, the summary reads
    // "Added 3 items…", "Options on 2 lines…", "Skipped 10 lines…", then the first 8 skipped
    // lines, then "…and 2 more".
    QStringList lines{QStringLiteral("Added %1 %2 to your selection.")
                          .arg(QString::number(count), count == 1 ? QStringLiteral("item") : QStringLiteral("items"))};
    if (import.optionsIgnored > 0)
        lines.append(QStringLiteral("Options on %1 lines were ignored.").arg(QString::number(import.optionsIgnored)));
    if (!import.skipped.isEmpty()) {
        const qsizetype skipped = import.skipped.size();
        lines.append(QStringLiteral("Skipped %1 lines Tolva can't read safely:").arg(QString::number(skipped)));
        // mid returns every line when there are fewer than eight.
        lines.append(import.skipped.mid(0, listedSkippedLines));
        if (skipped > listedSkippedLines)
            lines.append(QStringLiteral("\u2026and %1 more").arg(QString::number(skipped - listedSkippedLines)));
    }
    return lines.join(u'\n');
}

QString suggestedSetupName(const QString& importName)
{
    // A file called just "Brewfile" names nothing.
    return importName == QStringLiteral("Brewfile") ? QStringLiteral("My setup") : importName;
}

Presentation namePrompt()
{
    Presentation presentation;
    presentation.name = QStringLiteral("namePrompt");
    presentation.layer = Presentation::Layer::alert;
    presentation.changes = {&AppModel::namePromptChanged};
    // Whether a request is present is all that decides showing; the request's content is read only
    // by build.
    presentation.isRequested = [](const AppModel& model) { return model.namePrompt().has_value(); };
    presentation.build = [](AppModel& model, QWidget* parent) -> QDialog* {
        return new NamePromptDialog(model, *model.namePrompt(), parent);
    };
    // Dismissal clears the request, so isRequested turns false.
    presentation.dismissed = [](AppModel& model) { model.setNamePrompt(std::nullopt); };
    return presentation;
}

Presentation importSummary()
{
    Presentation presentation;
    presentation.name = QStringLiteral("importSummary");
    presentation.layer = Presentation::Layer::alert;
    presentation.changes = {&AppModel::lastImportChanged};
    presentation.isRequested = [](const AppModel& model) { return model.lastImport().has_value(); };
    presentation.build = [](AppModel& model, QWidget* parent) -> QDialog* {
        // Copied, so the button's handler and the stored property keep the import after the
        // model's value is cleared.
        const Brewfile::Import import = *model.lastImport();
        auto* box = new QMessageBox(parent);
        box->setIcon(QMessageBox::Information);
        box->setWindowTitle(tr("Brewfile imported"));
        box->setText(tr("Brewfile imported"));
        box->setInformativeText(plainText::forLines(importSummaryText(import)));
        plainText::makePlain(*box);
        QPushButton* save = box->addButton(tr("Save as Setup\u2026"), QMessageBox::ActionRole);
        save->setObjectName(QStringLiteral("saveAsSetup"));
        // There is nothing to save when the import added no items.
        save->setEnabled(!import.items.isEmpty());
        // OK is both the default and the escape button, so Return and Escape close the box the
        // same way.
        QPushButton* ok = box->addButton(tr("OK"), QMessageBox::RejectRole);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        QPointer<AppModel> target(&model);
        // The items are captured by value because lastImport is cleared when this box is
        // dismissed; saving replaces the box's request with a new-setup name prompt.
        QObject::connect(save, &QPushButton::clicked, box, [target, items = import.items] {
            if (target) {
                target->setNamePrompt(
                    AppModel::NamePrompt::newSetup(items, suggestedSetupName(target->lastImportName())));
            }
        });
        box->setProperty(shownRequest, QVariant::fromValue(import));
        return box;
    };
    presentation.stillShows = [](const AppModel& model, const QDialog& dialog) {
        // The box still counts as shown when the model's import compares equal to the import it
        // was built for.
        return dialog.property(shownRequest).value<Brewfile::Import>() == *model.lastImport();
    };
    presentation.dismissed = [](AppModel& model) { model.setLastImport(std::nullopt); };
    return presentation;
}

Presentation generalAlert()
{
    Presentation presentation;
    presentation.name = QStringLiteral("generalAlert");
    presentation.layer = Presentation::Layer::alert;
    presentation.changes = {&AppModel::alertMessageChanged, &AppModel::alertTitleChanged};
    presentation.isRequested = [](const AppModel& model) { return model.alertMessage().has_value(); };
    presentation.build = [](AppModel& model, QWidget* parent) -> QDialog* {
        // An alert without a title uses a generic one.
        const QString title = model.alertTitle().value_or(tr("Something went wrong"));
        auto* box = new QMessageBox(parent);
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(title);
        box->setText(title);
        box->setInformativeText(plainText::forLines(*model.alertMessage()));
        plainText::makePlain(*box);
        QPushButton* ok = box->addButton(tr("OK"), QMessageBox::AcceptRole);
        box->setDefaultButton(ok);
        // Escape is OK too, so that a title never outlives its alert.
        box->setEscapeButton(ok);
        QPointer<AppModel> target(&model);
        // OK clears the title here; dismissal clears the message.
        QObject::connect(ok, &QPushButton::clicked, box, [target] {
            if (target)
                target->setAlertTitle(std::nullopt);
        });
        // The third entry tells a missing title from an empty one, which value_or alone would
        // treat as equal.
        const QStringList shown{model.alertTitle().value_or(QString()), *model.alertMessage(),
                                model.alertTitle() ? QStringLiteral("titled") : QString()};
        box->setProperty(shownRequest, shown);
        return box;
    };
    presentation.stillShows = [](const AppModel& model, const QDialog& dialog) {
        // Built the same way as at build time, so a change to the title, the message or whether a
        // title is set counts as a new alert.
        const QStringList now{model.alertTitle().value_or(QString()), *model.alertMessage(),
                              model.alertTitle() ? QStringLiteral("titled") : QString()};
        return dialog.property(shownRequest).toStringList() == now;
    };
    presentation.dismissed = [](AppModel& model) { model.setAlertMessage(std::nullopt); };
    return presentation;
}

} // namespace tolva::prompts
