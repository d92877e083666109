/*
 * Coroutines that pair a FilePanel with file reads and writes, to import setup files and to export
 * setups, Brewfiles, flakes and playbooks. Each export builds its text first and then awaits
 * saveText, which asks for a location and writes through writeText; exportText turns a failure
 * into the model's alert. Each operation over the model holds it in a QPointer across its co_await
 * and checks it afterwards, so a model destroyed while a panel was open is left alone. Exceptions
 * are caught as std::exception and become one translated sentence, with the reason taken from
 * localizedDescription.
 */
#include "ui/items/FilePanels.h"

#include "app/Destination.h"
#include "model/Brewfile.h"
#include "model/Error.h"
#include "model/SetupFile.h"
#include "model/SetupFileError.h"
#include "model/export/AnsiblePlaybook.h"
#include "model/export/NixDarwinFlake.h"
#include "platform/UserAccount.h"
#include "system/DataFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <cstring>
#include <sys/utsname.h>

namespace tolva::filePanels {

namespace {

// All strings here share the "FilePanels" translation context.
QString translate(const char* text)
{
    return QCoreApplication::translate("FilePanels", text);
}

} // namespace

QCoro::Task<std::optional<QString>> chooseFile(FilePanel& panel, QString title)
{
    co_return co_await panel.chooseFileToOpen(title);
}

// A cancel and a successful save both yield none; only a failed write yields a message.
QCoro::Task<std::optional<QString>> saveText(FilePanel& panel, QString text, QString title, QString proposedName)
{
    const std::optional<QString> path = co_await panel.chooseSaveLocation(title, proposedName);
    if (!path)
        co_return std::nullopt;
    co_return writeText(*path, text);
}

std::optional<QString> writeText(const QString& path, const QString& text)
{
    try {
        dataFile::replace(path, text.toUtf8());
        return std::nullopt;
    } catch (const std::exception& error) {
        // The message names only the file, not its folder: "/tmp/Brewfile" gives "Couldn't save
        // Brewfile: " and the reason.
        return translate("Couldn't save %1: %2").arg(QFileInfo(path).fileName(), localizedDescription(error));
    }
}

namespace {

// Saves the text under the title and name; a failure becomes the model's
// alert, unless the model is gone by then.
QCoro::Task<void> exportText(QPointer<AppModel> model, FilePanel& panel, QString text, QString title, QString name)
{
    const std::optional<QString> failure = co_await saveText(panel, text, title, name);
    // The model is checked only after the panel and the write have finished.
    if (failure && model)
        model->setAlertMessage(*failure);
}

} // namespace

QString setupFileName(const SavedSetup& setup)
{
    QString name = AnsiblePlaybook::exportFileName(setup);
    // Every ".yml" in the name is replaced, so "my-setup.yml" becomes "my-setup.tolva.json".
    name.replace(QStringLiteral(".yml"), QStringLiteral(".tolva.json"));
    return name;
}

QCoro::Task<void> exportSetup(AppModel& model, FilePanel& panel, SavedSetup setup)
{
    QPointer<AppModel> target(&model);
    QString text;
    try {
        // A failure here comes before any panel opens and before anything is awaited, so the alert
        // goes straight to the model reference.
        text = QString::fromUtf8(SetupFile::write(setup));
        // One line feed at the end; the writer may have put it there already.
        if (!text.endsWith(u'\n'))
            text.append(u'\n');
    } catch (const std::exception& error) {
        model.setAlertMessage(translate("Couldn't export %1: %2").arg(setup.name, localizedDescription(error)));
        co_return;
    }
    const QString title = translate("Export Setup");
    const QString name = setupFileName(setup);
    co_await exportText(target, panel, text, title, name);
}

SavedSetup readSetupFile(const QString& path, Timestamp createdAt)
{
    // A path that readRegularFile refuses, such as a folder or a file over the size limit, becomes
    // the "unreadable" setup-file error.
    const std::optional<QByteArray> bytes = dataFile::readRegularFile(path, largestSetupFile);
    if (!bytes)
        throw SetupFileError::unreadable();
    return SetupFile::read(*bytes, createdAt);
}

QCoro::Task<void> importSetup(AppModel& model, FilePanel& panel)
{
    QPointer<AppModel> target(&model);
    const QString title = translate("Import Setup");
    const std::optional<QString> path = co_await chooseFile(panel, title);
    // A cancel, or a model gone while the panel was open, ends the import without a message.
    if (!path || !target)
        co_return;
    try {
        const SavedSetup setup = readSetupFile(*path, Timestamp::now());
        target->addSetup(setup);
        // After the new setup is added, the model is asked to show it on its packages section.
        target->setReveal(Destination::setup(setup.id, SetupSection::packages));
    } catch (const std::exception& error) {
        target->setAlertMessage(
            translate("Couldn't import %1: %2").arg(QFileInfo(*path).fileName(), localizedDescription(error)));
    }
}

QString hostPlatform(const QString& machine)
{
    // Only an exact "x86_64" counts as Intel; an empty name, as when uname fails, gives
    // "aarch64-darwin".
    return machine == QLatin1String("x86_64") ? QStringLiteral("x86_64-darwin") : QStringLiteral("aarch64-darwin");
}

QString machineName()
{
    struct utsname system {};
    if (::uname(&system) != 0)
        return {};
    constexpr size_t longest = 256;
    // The length is bounded by the field size and 256, so a field without a NUL ends at the
    // field's end.
    const size_t length = ::strnlen(system.machine, std::min(sizeof system.machine, longest));
    return QString::fromUtf8(system.machine, qsizetype(length));
}

QCoro::Task<void> exportFlake(AppModel& model, FilePanel& panel, SavedSetup setup)
{
    QPointer<AppModel> target(&model);
    // The login name and the machine are read at export time, not stored with the setup.
    const QString text
        = NixDarwinFlake::nixDarwinFlake(setup, platform::UserAccount::loginName(), hostPlatform(machineName()));
    const QString title = translate("Export nix-darwin Flake");
    const QString name = QStringLiteral("flake.nix");
    co_await exportText(target, panel, text, title, name);
}

QCoro::Task<void> exportBrewfile(AppModel& model, FilePanel& panel, QList<Item> items)
{
    QPointer<AppModel> target(&model);
    const QString text = Brewfile::exportText(items);
    const QString title = translate("Export Brewfile");
    const QString name = QStringLiteral("Brewfile");
    co_await exportText(target, panel, text, title, name);
}

QCoro::Task<void> exportAnsiblePlaybook(AppModel& model, FilePanel& panel, SavedSetup setup)
{
    QPointer<AppModel> target(&model);
    const QString text = AnsiblePlaybook::ansiblePlaybook(setup);
    const QString title = translate("Export Ansible Playbook");
    const QString name = AnsiblePlaybook::exportFileName(setup);
    co_await exportText(target, panel, text, title, name);
}

} // namespace tolva::filePanels
