/*
 * Answers a user's update check with an information box saying the package manager brings new
 * versions. It also keeps the automatic-check setting in the UserDefaults file named at
 * construction.
 */
#include "ui/app/PackagedSelfUpdateController.h"

#include "ui/common/PlainText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

namespace tolva {

namespace {

// A free function, so the static answer texts translate under the class's own context.
QString tr(const char* text)
{
    return QCoreApplication::translate("tolva::PackagedSelfUpdateController", text);
}

} // namespace

PackagedSelfUpdateController::PackagedSelfUpdateController(const QString& settingsFile)
    : m_defaults(settingsFile)
{
}

QString PackagedSelfUpdateController::answer()
{
    return tr("Tolva's updates come with the package it was installed from.");
}

QString PackagedSelfUpdateController::answerDetails()
{
    return tr("Your system's package manager installs new versions of Tolva along with the rest of your "
              "software.");
}

void PackagedSelfUpdateController::checkForUpdates()
{
    QWidget* window = QApplication::activeWindow();
    // Parented to the active window when there is one; deleted when closed, so nothing else keeps
    // it.
    auto* box = new QMessageBox(QMessageBox::Information, tr("Check for Updates"), answer(), QMessageBox::Ok,
                                window);
    box->setObjectName(QStringLiteral("selfUpdateAnswer"));
    box->setInformativeText(answerDetails());
    plainText::makePlain(*box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Over a window it is window-modal; on its own it blocks nothing.
    if (window)
        box->open();
    else
        box->show();
}

bool PackagedSelfUpdateController::automaticallyChecksForUpdates() const
{
    // Reads true while the key was never stored.
    return m_defaults.boolean(automaticChecksKey, true);
}

void PackagedSelfUpdateController::setAutomaticallyChecksForUpdates(bool on)
{
    m_defaults.setBoolean(automaticChecksKey, on);
}

} // namespace tolva
