#pragma once

#include "model/DotfilesConfiguration.h"
#include "model/SavedSetup.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// Writing a saved setup as an Ansible playbook for the Mac it describes.
// Every operation is pure and never fails. Text from the setup reaches the
// document only as a quoted scalar marked "!unsafe" (so Ansible never
// evaluates it as a template), as template-free text inside a quoted name,
// or as template-free text in a comment.
namespace tolva::AnsiblePlaybook {

// The text as a YAML double-quoted scalar: its JSON string literal, with the
// characters YAML can't carry raw (DEL, the C1 controls, the Unicode line
// and paragraph separators, U+FFFE, U+FFFF) escaped too. A lone surrogate,
// which has no UTF-8 form, becomes U+FFFD.
QString yamlString(const QString& text);
// A flow sequence of the texts, each one "!unsafe" and quoted.
QString yamlList(const QStringList& texts);
// The text with braces, percent signs and line breaks turned into spaces
// and every run of spaces collapsed, without spaces at either end.
QString ansibleSafeText(const QString& text);
// Every line, empty ones included, prefixed with `count` spaces.
QString playbookIndent(const QString& text, int count);

// The fields of one task. Argument values, `loop`, `register` and
// `changedWhen` are YAML already and written unchanged; `when` is a plain
// condition and gets quoted.
struct Task {
    QString name;
    QString module; // fully qualified, such as "community.general.homebrew"
    QMap<QString, QString> arguments; // written in ascending key order
    std::optional<QString> notify;    // an app name; the handler is "Restart <app>"
    std::optional<QString> changedWhen;
    std::optional<QString> registerAs;
    std::optional<QString> loop;
    std::optional<QString> when;
    bool become = false;
    bool ignoresCheckMode = false;
};

// One task's lines without indentation and without a final line feed.
QString playbookTask(const Task& task);
// The handler that restarts `app`, indented for the handlers block.
QString playbookHandler(const QString& app);

// The proposed file name: a slug of the setup's name and ".yml".
QString exportFileName(const SavedSetup& setup);

// The whole document around the task texts: header comments, the play, the
// tasks block and, when some app needs a restart, the handlers block.
QString playbookDocument(const QString& setupName, const QString& fileName, const QStringList& tasks,
                         const QSet<QString>& appsToRestart);

// The playbook text of a setup.
QString ansiblePlaybook(const SavedSetup& setup);
// The tasks that clone the dotfiles repository and restore its files.
QStringList playbookDotfileTasks(const DotfilesConfiguration& configuration, const QUuid& setupId);
// The app that must restart to read a changed preference ("Dock",
// "Finder"), or none.
std::optional<QString> restartAppForPreference(const QString& domain, const QString& key);

} // namespace tolva::AnsiblePlaybook
