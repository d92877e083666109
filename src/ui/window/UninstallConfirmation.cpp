/*
 * Describes the uninstall confirmation as a Presentation. It is requested while the model holds
 * items to remove, built as a warning message box, and dismissed by clearing those items. The box
 * stores the items it was built for, so stillShows can tell when the model's list has changed.
 * Uninstall starts a remove run for the stored items.
 */
#include "ui/window/UninstallConfirmation.h"

#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVariant>

namespace tolva::uninstallConfirmation {
namespace {

// Free functions have no QObject::tr, so this translates under the namespace's own context.
QString tr(const char* text)
{
    return QCoreApplication::translate("tolva::uninstallConfirmation", text);
}

} // namespace

QString title(const AppModel& model, const QList<Item>& items)
{
    // A single item is named by its display title, flattened to one line by forLine.
    if (items.size() == 1)
        return tr("Uninstall %1?").arg(plainText::forLine(model.displayEntry(items.first()).title));
    // Every other count, none included, in digits.
    return tr("Uninstall %1 apps and tools?").arg(QString::number(items.size()));
}

QString message(qsizetype count)
{
    return count == 1 ? tr("It's removed from this Mac. Settings and documents it made stay.")
                      : tr("They're removed from this Mac. Settings and documents they made stay.");
}

Presentation presentation()
{
    Presentation presentation;
    presentation.name = QStringLiteral("uninstallConfirmation");
    presentation.layer = Presentation::Layer::alert;
    presentation.changes = {&AppModel::itemsToRemoveChanged};
    presentation.isRequested = [](const AppModel& model) { return model.itemsToRemove().has_value(); };
    presentation.build = [](AppModel& model, QWidget* parent) -> QDialog* {
        // Copied, so the box and its Uninstall handler keep the list they were built for even
        // after the model's value changes.
        const QList<Item> items = *model.itemsToRemove();
        auto* box = new QMessageBox(parent);
        box->setIcon(QMessageBox::Warning);
        const QString shownTitle = title(model, items);
        box->setWindowTitle(shownTitle);
        box->setText(shownTitle);
        box->setInformativeText(message(items.size()));
        plainText::makePlain(*box);
        // DestructiveRole marks the button as the one that removes, while Cancel takes both the
        // default and the escape role below.
        QPushButton* uninstall = box->addButton(tr("Uninstall"), QMessageBox::DestructiveRole);
        uninstall->setObjectName(QStringLiteral("uninstall"));
        QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("cancel"));
        box->setDefaultButton(cancel);
        box->setEscapeButton(cancel);
        QPointer<AppModel> target(&model);
        QObject::connect(uninstall, &QPushButton::clicked, box, [target, items] {
            if (target)
                startRun(*target, AppModel::RunKind::remove(items));
        });
        // Stored on the box so stillShows can compare it with the model's current list. For
        // example, the model dropping one of three items makes the comparison false.
        box->setProperty("shownItems", QVariant::fromValue(items));
        return box;
    };
    presentation.stillShows = [](const AppModel& model, const QDialog& dialog) {
        return dialog.property("shownItems").value<QList<Item>>() == *model.itemsToRemove();
    };
    // Clearing the items makes isRequested false.
    presentation.dismissed = [](AppModel& model) { model.setItemsToRemove(std::nullopt); };
    return presentation;
}

} // namespace tolva::uninstallConfirmation
