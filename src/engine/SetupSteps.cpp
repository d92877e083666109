#include "engine/SetupSteps.h"

#include "engine/DotfilesPreview.h"
#include "engine/DotfilesRepository.h"
#include "engine/MacPreferences.h"
#include "model/Text.h"
#include "system/ToolError.h"
#include "system/WorkerThread.h"

#include <QCoreApplication>
#include <QLocale>

namespace tolva::SetupSteps {
namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SetupSteps", text);
}

QString changeLine(const DotfilesPreview::Change& change)
{
    using Action = DotfilesPreview::Change::Action;
    const QString path = QStringLiteral("~/") + change.file.destination.value();
    switch (change.action) {
    case Action::create:
        return (change.file.mode == Dotfile::Mode::link ? tr("Linking") : tr("Copying")) + u' ' + path;
    case Action::replace:
        return tr("Replacing ") + path + tr(" (the original is backed up)");
    case Action::unchanged:
        break;
    }
    return path + tr(" is already in place");
}

QString preferenceLine(const MacPreferences::Change& change)
{
    const QString& domain = change.preference.domain;
    const QString& key = change.preference.key;
    const MacPreference::Preset* preset = MacPreference::Preset::find(domain, key);
    const QString label = preset ? preset->title : key;
    const QString after = MacPreference::displayText(change.after, domain, key);
    if (!change.isPending())
        return label + tr(": already ") + after;
    return label + QStringLiteral(": ") + MacPreference::displayText(change.before, domain, key)
        + QStringLiteral(" \u2192 ") + after;
}

// "Dock", or "Dock and Finder": English whatever the user's language.
QString englishList(const QStringList& names)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).createSeparatedList(names);
}

// The names of a query or fragment with each value as "…": a value can be an
// access token. A piece without a name is taken for a value.
QString withoutValues(QStringView pairs)
{
    QString result;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= pairs.size(); ++i) {
        if (i < pairs.size() && pairs.at(i) != u'&' && pairs.at(i) != u';')
            continue;
        const QStringView piece = pairs.sliced(start, i - start);
        const qsizetype equals = piece.indexOf(u'=');
        if (equals >= 0)
            result += piece.first(equals + 1);
        if (equals >= 0 || !piece.isEmpty())
            result += QChar(0x2026);
        if (i < pairs.size())
            result += pairs.at(i);
        start = i + 1;
    }
    return result;
}

} // namespace

QString shownAddress(const QString& repository)
{
    // As validation reads it: the clone gets the trimmed address too.
    const QString address = text::trimmedWhitespace(repository);
    const QString lower = address.toLower();
    const bool isWeb = lower.startsWith(QLatin1String("https:")) || lower.startsWith(QLatin1String("http:"));
    if (!isWeb)
        return address;
    // Found in the text itself, not through a parser: an address that a
    // parser refuses, or reads another way than git does, keeps no user part
    // either. The authority runs from the slashes after the scheme to the
    // first path, query or fragment mark.
    qsizetype start = address.indexOf(u':') + 1;
    while (start < address.size() && (address.at(start) == u'/' || address.at(start) == u'\\'))
        ++start;
    qsizetype end = start;
    while (end < address.size() && !QStringView(u"/\\?#").contains(address.at(end)))
        ++end;
    const qsizetype at = QStringView(address).sliced(start, end - start).lastIndexOf(u'@');
    QString shown = at < 0 ? address.left(end) : address.left(start) + address.mid(start + at + 1, end - start - at - 1);

    // The path as it is; the query and the fragment keep their names only.
    qsizetype mark = end;
    while (mark < address.size() && address.at(mark) != u'?' && address.at(mark) != u'#')
        ++mark;
    shown += address.mid(end, mark - end);
    if (mark == address.size())
        return shown;
    const qsizetype fragment = address.indexOf(u'#', mark);
    if (address.at(mark) == u'?') {
        const qsizetype queryEnd = fragment < 0 ? address.size() : fragment;
        shown += QChar(u'?') + withoutValues(QStringView(address).sliced(mark + 1, queryEnd - mark - 1));
    }
    if (fragment >= 0)
        shown += QChar(u'#') + withoutValues(QStringView(address).sliced(fragment + 1));
    return shown;
}

QCoro::Task<void> restoreDotfiles(DotfilesConfiguration configuration, QString cloneFolder, QString backupsFolder,
                                  QString home, LineCallback onLine, std::stop_token stop)
{
    // Before the first line: an address that validation refuses (one with a
    // password, say) must not reach the run's output, log or history.
    const QString address = configuration.validated().repository;
    const QString shown = shownAddress(address);
    onLine(tr("Downloading ") + shown + QStringLiteral("\u2026"));

    DotfilesRepository repository;
    try {
        repository = co_await DotfilesRepository::load(configuration, cloneFolder);
    } catch (ToolError& error) {
        // Our own words for a clone that failed quote its command, and the
        // address in it, in the step's output and the history; what git
        // itself wrote is its own and stays as it is.
        if (shown != address)
            error.command.replace(address, shown);
        throw;
    }

    // A large tree takes a while to read and to copy.
    auto makePreview = [repository, configuration, home, backupsFolder] {
        return repository.preview(configuration, home, backupsFolder);
    };
    const DotfilesPreview preview = co_await worker::onOwnThread(std::move(makePreview));
    for (const DotfilesPreview::Change& change : preview.changes)
        onLine(changeLine(change));

    auto restore = [preview, stop] { return preview.restore(stop); };
    const DotfilesRestoreResult result = co_await worker::onOwnThread(std::move(restore));
    onLine(tr("Restored %1, %2 already in place.").arg(result.restored).arg(result.unchanged));
    if (result.backupDirectory && result.restored > 0)
        onLine(tr("Originals: ") + *result.backupDirectory);
}

QCoro::Task<void> applyMacPreferences(QList<MacPreference> preferences, QString backupsFolder,
                                      std::shared_ptr<platform::PreferencesStore> store, LineCallback onLine)
{
    auto makePlan = [store, preferences] { return MacPreferences::plan(*store, preferences); };
    const MacPreferences::Plan plan = co_await worker::onOwnThread(std::move(makePlan));
    for (const MacPreferences::Change& change : plan.changes)
        onLine(preferenceLine(change));
    if (plan.pendingCount() == 0)
        co_return;

    auto apply = [store, plan, backupsFolder] { return MacPreferences::apply(*store, plan, backupsFolder); };
    const MacPreferences::Applied applied = co_await worker::onOwnThread(std::move(apply));
    onLine(tr("Originals: ") + applied.backup);

    const QStringList apps = MacPreferences::appsToRestart(plan);
    if (apps.isEmpty())
        co_return;
    co_await MacPreferences::restartApps(plan);
    onLine(tr("Restarted ") + englishList(apps) + u'.');
}

} // namespace tolva::SetupSteps
