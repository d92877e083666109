/*
 * Records each panel call as a Request, then co_returns the next scripted answer, or nullopt as a
 * cancel once the script is empty; neither task ever suspends.
 */
#include "ScriptedFilePanel.h"

namespace tolva::testing {

std::optional<QString> ScriptedFilePanel::next()
{
    if (answers.isEmpty())
        return std::nullopt;
    return answers.takeFirst();
}

QCoro::Task<std::optional<QString>> ScriptedFilePanel::chooseFileToOpen(QString title, OpenOptions options)
{
    requests.append(open(title, options));
    co_return next();
}

QCoro::Task<std::optional<QString>> ScriptedFilePanel::chooseSaveLocation(QString title, QString proposedName)
{
    requests.append(save(title, proposedName));
    co_return next();
}

} // namespace tolva::testing
