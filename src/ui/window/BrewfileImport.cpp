#include "ui/window/BrewfileImport.h"

#include "model/Brewfile.h"
#include "model/Error.h"
#include "system/DataFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringDecoder>

namespace tolva::brewfileImport {
namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("tolva::brewfileImport", text);
}

// The file's text, or why it can't be had: only a regular file of at most
// maximumSize bytes is read (a pipe or a device could hold the window for
// good, a huge file fill its memory), and only UTF-8 counts as text.
std::optional<QString> readText(const QString& path, QString& failure)
{
    std::optional<QByteArray> bytes;
    try {
        bytes = dataFile::readRegularFile(path, maximumSize);
    } catch (const std::exception& error) {
        failure = localizedDescription(error);
        return std::nullopt;
    }
    if (!bytes) {
        failure = dataFile::notARegularFile(path, maximumSize).description();
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError()) {
        failure = tr("The file \u201c%1\u201d couldn\u2019t be opened using text encoding Unicode (UTF-8).")
                      .arg(QFileInfo(path).fileName());
        return std::nullopt;
    }
    return text;
}

} // namespace

QString nameWithoutExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A leading dot names a hidden file, not an extension; a trailing one
    // starts none.
    if (dot <= 0 || dot == fileName.size() - 1)
        return fileName;
    return fileName.left(dot);
}

bool importFile(AppModel& model, const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    QString failure;
    const std::optional<QString> text = readText(path, failure);
    if (!text) {
        model.setAlertMessage(tr("Couldn't read %1: %2").arg(fileName, failure));
        return false;
    }
    const Brewfile::Import import = Brewfile::parse(*text);
    for (const Item& item : import.items) {
        if (!model.selectedSet().contains(item))
            model.toggleSelection(item);
    }
    model.setLastImportName(nameWithoutExtension(fileName));
    model.setLastImport(import);
    return true;
}

} // namespace tolva::brewfileImport
