/*
 * Turns a saved setup into the text of an Ansible playbook, writing the YAML by hand.
 * ansiblePlaybook builds the de-duplicated, ruled items once, then adds task texts in a fixed
 * order: taps, formulae and apps, holds, App Store apps, services, editor extensions, global
 * packages, dotfiles and preferences. Preference tasks also fill a set of apps to restart, which
 * playbookDocument turns into handlers. Argument values are written with the !unsafe tag, task
 * titles and comments go through ansibleSafeText, and comment text is limited to characters a YAML
 * loader accepts.
 */
#include "model/export/AnsiblePlaybook.h"

#include "model/MacPreference.h"
#include "model/Text.h"
#include "model/Uniqued.h"
#include "model/export/DecimalText.h"
#include "model/export/RuledItems.h"

#include <QChar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBoundaryFinder>

#include <cmath>
#include <functional>

namespace tolva::AnsiblePlaybook {
namespace {

using Rule = std::optional<PackagePolicy::Rule>;
using RuleSet = std::function<bool(const Rule&)>;

// No rule means a plain install. A held package is installed too; the pin comes later, in
// heldFormulaTasks.
bool isInstallRule(const Rule& rule)
{
    return !rule || *rule == PackagePolicy::Rule::hold;
}

bool isUpdateRule(const Rule& rule)
{
    // Comparing an optional with a value is false when the optional is empty, so this test and the
    // two below match only a rule that is set.
    return rule == PackagePolicy::Rule::keepUpdated;
}

bool isRemoveRule(const Rule& rule)
{
    return rule == PackagePolicy::Rule::remove;
}

bool isHeldRule(const Rule& rule)
{
    return rule == PackagePolicy::Rule::hold;
}

// What a YAML stream may hold raw; a loader refuses anything else, even in
// a comment.
bool isYamlPrintable(char32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || c == 0x85 || (c >= 0xA0 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Characters a JSON writer leaves raw but a YAML double-quoted scalar can't
// carry unchanged: NEL and the separators would be folded as line breaks,
// the rest refused.
bool needsYamlEscape(char16_t c)
{
    return (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFFFE || c == 0xFFFF;
}

// Calls `visit` with each code point; a lone surrogate arrives as itself.
template <typename Visit>
void forEachScalar(const QString& text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // The matching slice of the original text is passed along, so callers can copy its
            // UTF-16 units unchanged.
            visit(QChar::surrogateToUcs4(c, text.at(i + 1)), QStringView(text).sliced(i, 2));
            ++i;
        } else {
            visit(char32_t(c.unicode()), QStringView(text).sliced(i, 1));
        }
    }
}

QString withoutLoneSurrogates(const QString& text)
{
    QString result;
    result.reserve(text.size());
    forEachScalar(text, [&](char32_t scalar, QStringView piece) {
        // Each lone surrogate becomes U+FFFD; yamlString applies this before the text reaches the
        // JSON writer.
        if (scalar >= 0xD800 && scalar <= 0xDFFF)
            result.append(QChar::ReplacementCharacter);
        else
            result.append(piece);
    });
    return result;
}

// Comment text from the setup: characters a YAML loader refuses become
// U+FFFD, so that an odd app or setup name can't make the file unreadable.
QString commentText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    forEachScalar(text, [&](char32_t scalar, QStringView piece) {
        if (isYamlPrintable(scalar))
            result.append(piece);
        else
            result.append(QChar::ReplacementCharacter);
    });
    return result;
}

QString unsafeQuoted(const QString& text)
{
    // The !unsafe tag stops Ansible from evaluating "{{" or "{%" inside the value as a template.
    return QLatin1String("!unsafe ") + yamlString(text);
}

// A list of fixed command words ending in the loop's item, which must stay
// a template.
QString argvWithItem(const QStringList& words)
{
    // yamlList always ends in "]". Chopping it lets the untagged item template be appended, for
    // example ["brew", "pin"] becomes [!unsafe "brew", !unsafe "pin", "{{ item }}"].
    QString list = yamlList(words);
    list.chop(1);
    return list + QLatin1String(", \"{{ item }}\"]");
}

// This template has no !unsafe tag, so Ansible substitutes each loop element into it.
const QString itemTemplate = QStringLiteral("\"{{ item }}\"");

QString packageText(const Item& item)
{
    const Ref* ref = item.ref();
    // An item without a ref gives an empty name.
    return ref ? ref->text() : QString();
}

// A YAML number that reads back as the same double.
QString yamlDecimal(double value)
{
    // NaN and the infinities have their own YAML spellings; decimalText handles only finite values
    // here.
    if (std::isnan(value))
        return QStringLiteral(".nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-.inf") : QStringLiteral(".inf");
    return decimalText(value);
}

// The setup's de-duplicated items with their rules, made once per export.
struct SetupItems : RuledItems {
    using RuledItems::RuledItems;

    QStringList names(Item::Kind kind, const RuleSet& rules) const
    {
        QStringList result;
        for (qsizetype i = 0; i < items.size(); ++i) {
            // This relies on rules running parallel to items, index for index. this-> tells the
            // member apart from the parameter of the same name.
            if (items[i].kind() == kind && rules(this->rules[i]))
                result.append(packageText(items[i]));
        }
        return result;
    }

    QList<const Item::Mas*> apps(const RuleSet& rules) const
    {
        QList<const Item::Mas*> result;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i].isMas() && rules(this->rules[i]))
                result.append(items[i].masApp());
        }
        return result;
    }

    // The rule of the official formula "mas", when the setup lists it.
    std::optional<Rule> officialMasRule() const
    {
        // Only an untapped formula named "mas" counts. The result is doubly optional: empty
        // outside when the setup doesn't list mas, empty inside when it is listed without a rule.
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Ref* ref = items[i].ref();
            if (items[i].isFormula() && !ref->tap && ref->name == QLatin1String("mas"))
                return rules[i];
        }
        return std::nullopt;
    }

};

QStringList tapTasks(const SetupItems& setup)
{
    QStringList taps;
    for (qsizetype i = 0; i < setup.items.size(); ++i) {
        const Ref* ref = setup.items[i].ref();
        // Taps of items being removed are skipped. uniqued then makes several formulae from one
        // tap add that tap once.
        if (ref && ref->tap && !isRemoveRule(setup.rules[i]))
            taps.append(*ref->tap);
    }
    taps = uniqued(taps);
    if (taps.isEmpty())
        return {};
    return {playbookTask({.name = QStringLiteral("Add Homebrew taps"),
                          .module = QStringLiteral("community.general.homebrew_tap"),
                          .arguments = {{QStringLiteral("name"), yamlList(taps)}}})};
}

// Install, install and update, and remove: each task only when its list has
// packages.
QStringList packageTasks(const QString& module, const QString& noun, const QStringList& install,
                         const QStringList& update, const QStringList& remove)
{
    QStringList tasks;
    // An empty list adds no task, so a setup with nothing to remove gets no "Remove" task.
    const auto add = [&](const QString& verb, const QStringList& names, const char* state) {
        if (names.isEmpty())
            return;
        tasks.append(playbookTask({.name = verb + u' ' + noun,
                                   .module = module,
                                   .arguments = {{QStringLiteral("name"), yamlList(names)},
                                                 {QStringLiteral("state"), QString::fromLatin1(state)}}}));
    };
    add(QStringLiteral("Install"), install, "present");
    add(QStringLiteral("Install and update"), update, "latest");
    add(QStringLiteral("Remove"), remove, "absent");
    return tasks;
}

const QString formulaModule = QStringLiteral("community.general.homebrew");
const QString formulaNoun = QStringLiteral("command-line tools");

QStringList heldFormulaTasks(const SetupItems& setup)
{
    const QStringList held = setup.names(Item::Kind::formula, isHeldRule);
    if (held.isEmpty())
        return {};
    // The first task only reads the pinned list. It never reports a change and runs even in check
    // mode, so the second task's condition always has output to test. The second task pins only
    // the formulae not pinned yet.
    return {
        playbookTask({.name = QStringLiteral("List held command-line tools"),
                      .module = QStringLiteral("ansible.builtin.command"),
                      .arguments = {{QStringLiteral("argv"),
                                     yamlList({QStringLiteral("brew"), QStringLiteral("list"),
                                               QStringLiteral("--pinned")})}},
                      .changedWhen = QStringLiteral("false"),
                      .registerAs = QStringLiteral("pinned"),
                      .ignoresCheckMode = true}),
        playbookTask({.name = QStringLiteral("Hold command-line tools at their versions"),
                      .module = QStringLiteral("ansible.builtin.command"),
                      .arguments = {{QStringLiteral("argv"),
                                     argvWithItem({QStringLiteral("brew"), QStringLiteral("pin")})}},
                      .loop = yamlList(held),
                      .when = QStringLiteral("item not in pinned.stdout_lines")}),
    };
}

QStringList heldCaskEntries(const SetupItems& setup)
{
    const QStringList held = setup.names(Item::Kind::cask, isHeldRule);
    if (held.isEmpty())
        return {};
    // Casks can't be pinned, so held casks appear only as a comment line in the task list.
    return {QLatin1String("# Held at their version in Tolva (Homebrew can't pin apps): ")
            + commentText(ansibleSafeText(held.join(QLatin1String(", "))))};
}

QStringList appStoreTasks(const SetupItems& setup)
{
    struct Row {
        RuleSet rules;
        const char* state;
        QString name;
    };
    // Each row pairs a rule test with the state for the mas module; held apps fall under
    // isInstallRule.
    const QList<Row> rows{
        {isInstallRule, "present", QStringLiteral("Install App Store apps (sign in to the App Store first)")},
        {isUpdateRule, "latest", QStringLiteral("Install and update App Store apps (sign in to the App Store first)")},
        {isRemoveRule, "absent", QStringLiteral("Remove App Store apps")},
    };
    QStringList tasks;
    for (const Row& row : rows) {
        const QList<const Item::Mas*> apps = setup.apps(row.rules);
        if (apps.isEmpty())
            continue;
        QString comments;
        QStringList ids;
        for (const Item::Mas* app : apps) {
            // App names appear only in comments above the task; the task itself receives the
            // numeric ids, one comment line per id.
            comments += QLatin1String("# ") + QString::number(app->id) + QLatin1String(": ")
                + commentText(ansibleSafeText(app->name)) + u'\n';
            ids.append(QString::number(app->id));
        }
        const QString state = QString::fromLatin1(row.state);
        tasks.append(comments
                     + playbookTask({.name = row.name,
                                     .module = QStringLiteral("community.general.mas"),
                                     .arguments = {{QStringLiteral("id"), u'[' + ids.join(QLatin1String(", ")) + u']'},
                                                   {QStringLiteral("state"), state}},
                                     .become = state == QLatin1String("absent")}));
    }
    return tasks;
}

QStringList serviceTasks(const QList<ServicePolicy>& services)
{
    const auto formulae = [&](ServiceState state) {
        QStringList result;
        for (const ServicePolicy& service : services) {
            if (service.state == state)
                result.append(service.formula.text());
        }
        return result;
    };
    QStringList tasks;
    const auto addHomebrewServices = [&](const QString& verb, ServiceState state, const char* present) {
        const QStringList names = formulae(state);
        if (names.isEmpty())
            return;
        tasks.append(playbookTask({.name = verb + QLatin1String(" Homebrew services"),
                                   .module = QStringLiteral("community.general.homebrew_services"),
                                   .arguments = {{QStringLiteral("name"), itemTemplate},
                                                 {QStringLiteral("state"), QString::fromLatin1(present)}},
                                   .loop = yamlList(names)}));
    };
    // Services started at login map to state present of the services module, and stopped services
    // map to absent.
    addHomebrewServices(QStringLiteral("Start"), ServiceState::atLogin, "present");
    addHomebrewServices(QStringLiteral("Stop"), ServiceState::stopped, "absent");
    // Services that should run now but not at login are started with "brew services run", one loop
    // step per formula. A step counts as changed unless the output says the service was already
    // started.
    if (const QStringList running = formulae(ServiceState::running); !running.isEmpty()) {
        tasks.append(playbookTask(
            {.name = QStringLiteral("Run Homebrew services now, not at login"),
             .module = QStringLiteral("ansible.builtin.command"),
             .arguments = {{QStringLiteral("argv"),
                            argvWithItem({QStringLiteral("brew"), QStringLiteral("services"), QStringLiteral("run")})}},
             .changedWhen = yamlString(QStringLiteral("'already started' not in result.stdout")),
             .registerAs = QStringLiteral("result"),
             .loop = yamlList(running)}));
    }
    return tasks;
}

QString editorCommand(Editor editor)
{
    // Each editor is driven through the command-line launcher inside its app bundle, named by
    // absolute path; the play's PATH doesn't include these folders.
    switch (editor) {
    case Editor::vscode:
        return QStringLiteral("/Applications/Visual Studio Code.app/Contents/Resources/app/bin/code");
    case Editor::cursor:
        return QStringLiteral("/Applications/Cursor.app/Contents/Resources/app/bin/cursor");
    }
    Q_UNREACHABLE();
    return {};
}

QStringList extensionTasks(const QList<EditorExtension>& extensions)
{
    QStringList tasks;
    // There is one task per editor that has at least one extension, in the order allEditors gives.
    for (Editor editor : allEditors()) {
        QStringList identifiers;
        for (const EditorExtension& extension : extensions) {
            if (extension.editor == editor)
                identifiers.append(extension.identifier);
        }
        if (identifiers.isEmpty())
            continue;
        tasks.append(playbookTask(
            {.name = QLatin1String("Install ") + displayName(editor) + QLatin1String(" extensions"),
             .module = QStringLiteral("ansible.builtin.command"),
             .arguments = {{QStringLiteral("argv"),
                            argvWithItem({editorCommand(editor), QStringLiteral("--install-extension")})}},
             .changedWhen = yamlString(QStringLiteral("'already installed' not in result.stdout")),
             .registerAs = QStringLiteral("result"),
             .loop = yamlList(identifiers)}));
    }
    return tasks;
}

QStringList packageManagerTasks(const QList<GlobalPackage>& packages)
{
    QStringList tasks;
    for (PackageManager manager : allPackageManagers()) {
        QStringList names;
        for (const GlobalPackage& package : packages) {
            if (package.manager == manager)
                names.append(package.name);
        }
        if (names.isEmpty())
            continue;
        // The name and loop are common to every manager; the switch below fills in the module and
        // arguments for each manager.
        Task task{.name = QLatin1String("Install ") + displayName(manager) + QLatin1String(" packages"),
                  .loop = yamlList(names)};
        switch (manager) {
        case PackageManager::npm:
            task.module = QStringLiteral("community.general.npm");
            task.arguments = {{QStringLiteral("global"), QStringLiteral("true")},
                              {QStringLiteral("name"), itemTemplate}};
            break;
        case PackageManager::pipx:
            task.module = QStringLiteral("community.general.pipx");
            task.arguments = {{QStringLiteral("name"), itemTemplate}};
            break;
        case PackageManager::uv:
            // uv is run as a command. The task registers its output and reports a change unless
            // stderr says the tool is already installed.
            task.module = QStringLiteral("ansible.builtin.command");
            task.arguments = {{QStringLiteral("argv"), argvWithItem({QStringLiteral("uv"), QStringLiteral("tool"),
                                                                     QStringLiteral("install")})}};
            task.registerAs = QStringLiteral("result");
            task.changedWhen = yamlString(QStringLiteral("'already installed' not in result.stderr"));
            break;
        case PackageManager::cargo:
            task.module = QStringLiteral("community.general.cargo");
            task.arguments = {{QStringLiteral("name"), itemTemplate}};
            break;
        }
        tasks.append(playbookTask(task));
    }
    return tasks;
}

QStringList preferenceTasks(const QList<MacPreference>& preferences, QSet<QString>& appsToRestart)
{
    QStringList tasks;
    for (const MacPreference& preference : preferences) {
        Task task{.module = QStringLiteral("community.general.osx_defaults")};
        task.arguments = {{QStringLiteral("domain"), unsafeQuoted(preference.domain)},
                          {QStringLiteral("key"), unsafeQuoted(preference.key)}};
        // A preference without a value is reset: state absent removes the key.
        if (!preference.value) {
            task.arguments.insert(QStringLiteral("state"), QStringLiteral("absent"));
        } else {
            QString type;
            QString value;
            const MacPreferenceValue& typed = *preference.value;
            // The typed accessors are tried in a fixed order: boolean, integer, decimal, then
            // string. A value matching none is written as an empty string.
            if (const auto boolean = typed.booleanValue()) {
                type = QStringLiteral("bool");
                value = *boolean ? QStringLiteral("true") : QStringLiteral("false");
            } else if (const auto integer = typed.integerValue()) {
                type = QStringLiteral("int");
                value = QString::number(*integer);
            } else if (const auto decimal = typed.decimalValue()) {
                type = QStringLiteral("float");
                value = yamlDecimal(*decimal);
            } else {
                type = QStringLiteral("string");
                value = unsafeQuoted(typed.stringValue().value_or(QString()));
            }
            task.arguments.insert(QStringLiteral("type"), type);
            task.arguments.insert(QStringLiteral("value"), value);
            task.arguments.insert(QStringLiteral("state"), QStringLiteral("present"));
        }
        // notify holds the app name alone. playbookTask adds "Restart ", which matches the handler
        // name built by playbookHandler.
        task.notify = restartAppForPreference(preference.domain, preference.key);
        if (task.notify)
            appsToRestart.insert(*task.notify);
        const MacPreference::Preset* preset = MacPreference::Preset::find(preference.domain, preference.key);
        task.name = (preference.value ? QStringLiteral("Set") : QStringLiteral("Reset")) + u' '
            + ansibleSafeText(preset ? preset->title : preference.key);
        tasks.append(playbookTask(task));
    }
    return tasks;
}

} // namespace

QString yamlString(const QString& text)
{
    // Qt's writer leaves "/" unescaped and escapes quotes, backslashes and
    // the C0 controls; the rest is written as it is.
    const QByteArray json = QJsonDocument(QJsonArray{withoutLoneSurrogates(text)}).toJson(QJsonDocument::Compact);
    const QString quoted = QString::fromUtf8(json.sliced(1, json.size() - 2));
    QString result;
    result.reserve(quoted.size());
    for (const QChar c : quoted) {
        if (needsYamlEscape(c.unicode()))
            result += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

QString yamlList(const QStringList& texts)
{
    QStringList items;
    items.reserve(texts.size());
    for (const QString& text : texts)
        items.append(unsafeQuoted(text));
    // The result is a flow sequence of !unsafe-tagged strings, ready to use raw as an argument or
    // loop value.
    return u'[' + items.join(QLatin1String(", ")) + u']';
}

QString ansibleSafeText(const QString& text)
{
    QString spaced = text;
    for (QChar& c : spaced) {
        const char16_t u = c.unicode();
        // Braces and percent signs become spaces so that no template markers remain, and so do
        // line breaks. The split and join then collapse runs of spaces and trim the ends: "a
        // {{b}}\nc" gives "a b c".
        if (u == u'{' || u == u'}' || u == u'%' || text::isLineBreak(u))
            c = QChar(u' ');
    }
    return spaced.split(u' ', Qt::SkipEmptyParts).join(u' ');
}

QString playbookIndent(const QString& text, int count)
{
    const QString indent(count, u' ');
    // Every line is indented, including the comment lines placed before a task.
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line.prepend(indent);
    return lines.join(u'\n');
}

QString playbookTask(const Task& task)
{
    QStringList lines;
    // Only the name, when and notify values are quoted here. The module, argument values, loop,
    // register and changed_when are written raw, so callers must pass valid YAML.
    lines.append(QLatin1String("- name: ") + yamlString(task.name));
    lines.append(QLatin1String("  ") + task.module + u':');
    for (auto argument = task.arguments.cbegin(); argument != task.arguments.cend(); ++argument)
        lines.append(QLatin1String("    ") + argument.key() + QLatin1String(": ") + argument.value());
    if (task.become)
        lines.append(QStringLiteral("  become: true"));
    if (task.ignoresCheckMode)
        lines.append(QStringLiteral("  check_mode: false"));
    if (task.loop)
        lines.append(QLatin1String("  loop: ") + *task.loop);
    if (task.when)
        lines.append(QLatin1String("  when: ") + yamlString(*task.when));
    if (task.registerAs)
        lines.append(QLatin1String("  register: ") + *task.registerAs);
    if (task.changedWhen)
        lines.append(QLatin1String("  changed_when: ") + *task.changedWhen);
    if (task.notify)
        lines.append(QLatin1String("  notify: ") + yamlString(QLatin1String("Restart ") + *task.notify));
    return lines.join(u'\n');
}

QString playbookHandler(const QString& app)
{
    // The handler is indented four spaces to sit under the play's handlers key. killall ends the
    // app, and changed_when true always reports the handler as changed.
    return playbookIndent(
        playbookTask({.name = QLatin1String("Restart ") + app,
                      .module = QStringLiteral("ansible.builtin.command"),
                      .arguments = {{QStringLiteral("argv"), yamlList({QStringLiteral("killall"), app})}},
                      .changedWhen = QStringLiteral("true")}),
        4);
}

QString exportFileName(const SavedSetup& setup)
{
    // Judged per user-perceived character, so that a letter written with a
    // combining accent stays whole.
    const QString lower = setup.name.toLower();
    QString slug;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        const QString character = lower.sliced(start, end - start);
        // The first code point of each cluster decides: a letter or number keeps the whole
        // cluster, and anything else becomes a hyphen.
        const char32_t first = character.size() >= 2 && character.at(0).isHighSurrogate()
                && character.at(1).isLowSurrogate()
            ? QChar::surrogateToUcs4(character.at(0), character.at(1))
            : char32_t(character.at(0).unicode());
        slug += QChar::isLetterOrNumber(first) ? character : QStringLiteral("-");
        start = end;
    }
    // Splitting and rejoining collapses runs of hyphens and drops those at either end. For
    // example, "My Setup!" gives "my-setup-" and then "my-setup", so the file is "my-setup.yml".
    slug = slug.split(u'-', Qt::SkipEmptyParts).join(u'-');
    // A name with no letters or digits falls back to "setup.yml".
    if (slug.isEmpty())
        slug = QStringLiteral("setup");
    return slug + QLatin1String(".yml");
}

QString playbookDocument(const QString& setupName, const QString& fileName, const QStringList& tasks,
                         const QSet<QString>& appsToRestart)
{
    const QString safeName = ansibleSafeText(setupName);
    QString document;
    document += QLatin1String("# Generated by tolva from the setup \"") + commentText(safeName)
        + QLatin1String("\".\n");
    document += QLatin1String("# Run it on the Mac to set up:\n");
    document += QLatin1String("#   ansible-galaxy collection install community.general\n");
    document += QLatin1String("#   ansible-playbook ") + commentText(fileName) + u'\n';
    document += QLatin1String("# Apps that use an installer package need your password; if one fails,\n");
    document += QLatin1String("# install it with `brew install --cask <name>` in Terminal.\n");
    document += QLatin1String("- name: ") + yamlString(QLatin1String("Set up ") + safeName) + u'\n';
    document += QLatin1String("  hosts: localhost\n");
    document += QLatin1String("  connection: local\n");
    document += QLatin1String("  gather_facts: false\n");
    document += QLatin1String("  environment:\n");
    // The PATH covers both Homebrew prefixes and the user's local and cargo bin folders. The
    // lookup templates are left for Ansible to expand.
    document += QLatin1String("    PATH: \"/opt/homebrew/bin:/usr/local/bin:{{ lookup('env', 'HOME') }}/.local/bin:"
                              "{{ lookup('env', 'HOME') }}/.cargo/bin:/usr/bin:/bin:/usr/sbin:/sbin\"\n");
    document += QLatin1String("  tasks:\n");
    // An empty task list is written as [] so that the tasks key holds a list rather than null.
    if (tasks.isEmpty()) {
        document += QLatin1String("    []\n");
    } else {
        QStringList indented;
        indented.reserve(tasks.size());
        for (const QString& task : tasks)
            indented.append(playbookIndent(task, 4));
        document += indented.join(QLatin1String("\n\n")) + u'\n';
    }
    if (!appsToRestart.isEmpty()) {
        QStringList apps(appsToRestart.cbegin(), appsToRestart.cend());
        // Sorting keeps the handler order stable, since iterating a QSet gives no fixed order.
        apps.sort();
        QStringList handlers;
        for (const QString& app : apps)
            handlers.append(playbookHandler(app));
        document += QLatin1String("\n  handlers:\n") + handlers.join(QLatin1String("\n\n")) + u'\n';
    }
    return document;
}

QString ansiblePlaybook(const SavedSetup& setup)
{
    const SetupItems items(setup);
    QStringList tasks;
    QSet<QString> appsToRestart;

    tasks += tapTasks(items);

    // mas drives every App Store task, so a kept App Store app needs it
    // installed first, and removing it waits until the App Store tasks are
    // done.
    const std::optional<Rule> masRule = items.officialMasRule();
    // keepsApps asks whether any App Store app survives; hasApps asks whether App Store tasks will
    // exist at all.
    const bool keepsApps = !items.apps([](const Rule& rule) { return !isRemoveRule(rule); }).isEmpty();
    const bool hasApps = !items.apps([](const Rule&) { return true; }).isEmpty();
    const bool masRemovedLater = hasApps && masRule && isRemoveRule(*masRule);
    QStringList formulaInstall = items.names(Item::Kind::formula, isInstallRule);
    // mas is added to the install list when apps are kept and the setup doesn't list it, or lists
    // it for removal. A mas with any other rule is already in the install or update list. Example:
    // an app is kept and mas is marked remove, so mas is installed here and removed only after the
    // App Store tasks.
    if (keepsApps && (!masRule || isRemoveRule(*masRule)))
        formulaInstall.append(QStringLiteral("mas"));
    QStringList formulaRemove = items.names(Item::Kind::formula, isRemoveRule);
    // If the setup only removes apps and also removes mas, mas is not installed, but its removal
    // still waits so that the app removals can use it.
    if (masRemovedLater)
        formulaRemove.removeAll(QStringLiteral("mas"));
    tasks += packageTasks(formulaModule, formulaNoun, formulaInstall,
                          items.names(Item::Kind::formula, isUpdateRule), formulaRemove);
    tasks += packageTasks(QStringLiteral("community.general.homebrew_cask"), QStringLiteral("apps"),
                          items.names(Item::Kind::cask, isInstallRule), items.names(Item::Kind::cask, isUpdateRule),
                          items.names(Item::Kind::cask, isRemoveRule));

    // Pinning comes after the install tasks, so the held formulae exist before brew pin runs.
    tasks += heldFormulaTasks(items);
    tasks += heldCaskEntries(items);
    tasks += appStoreTasks(items);
    if (masRemovedLater)
        tasks += packageTasks(formulaModule, formulaNoun, {}, {}, {QStringLiteral("mas")});

    tasks += serviceTasks(setup.services.value_or(QList<ServicePolicy>()));
    tasks += extensionTasks(setup.extensions.value_or(QList<EditorExtension>()));
    tasks += packageManagerTasks(setup.packages.value_or(QList<GlobalPackage>()));
    if (setup.dotfiles && !setup.dotfiles->files.isEmpty())
        tasks += playbookDotfileTasks(*setup.dotfiles, setup.id);
    tasks += preferenceTasks(setup.macPreferences.value_or(QList<MacPreference>()), appsToRestart);

    return playbookDocument(setup.name, exportFileName(setup), tasks, appsToRestart);
}

QStringList playbookDotfileTasks(const DotfilesConfiguration& configuration, const QUuid& setupId)
{
    // Each setup gets its own clone folder, named by its id, so two setups never share a checkout.
    const QString cloneFolder = QLatin1String("~/.local/share/tolva/dotfiles/") + setupId.toString(QUuid::WithoutBraces);
    QStringList tasks;

    Task download{.name = QStringLiteral("Download dotfiles"),
                  .module = QStringLiteral("ansible.builtin.git"),
                  .arguments = {{QStringLiteral("dest"), unsafeQuoted(cloneFolder)},
                                {QStringLiteral("repo"), unsafeQuoted(configuration.repository)},
                                {QStringLiteral("update"), QStringLiteral("true")}}};
    // An empty ref adds no version argument, leaving the choice of branch to the git module.
    if (!configuration.ref.isEmpty())
        download.arguments.insert(QStringLiteral("version"), unsafeQuoted(configuration.ref));
    tasks.append(playbookTask(download));

    QStringList folders;
    for (const Dotfile& file : configuration.files) {
        const QString& destination = file.destination.value();
        const qsizetype slash = destination.lastIndexOf(u'/');
        // A nested destination needs its parent folder, so ".config/git/config" needs
        // ".config/git". slash > 0 skips files that sit directly in the home folder.
        if (slash > 0)
            folders.append(destination.left(slash));
    }
    // Each distinct folder gets one create task, emitted before any link or copy task so the
    // parent folders exist first.
    for (const QString& folder : uniqued(folders)) {
        tasks.append(playbookTask({.name = QLatin1String("Create ~/") + ansibleSafeText(folder),
                                   .module = QStringLiteral("ansible.builtin.file"),
                                   .arguments = {{QStringLiteral("path"), unsafeQuoted(QLatin1String("~/") + folder)},
                                                 {QStringLiteral("state"), QStringLiteral("directory")}}}));
    }

    for (const Dotfile& file : configuration.files) {
        const QString& destination = file.destination.value();
        const QString source = cloneFolder + u'/' + file.source.value();
        switch (file.mode) {
        case Dotfile::Mode::link:
            tasks.append(playbookTask(
                {.name = QLatin1String("Link ~/") + ansibleSafeText(destination),
                 .module = QStringLiteral("ansible.builtin.file"),
                 .arguments = {{QStringLiteral("force"), QStringLiteral("true")},
                               {QStringLiteral("path"), unsafeQuoted(QLatin1String("~/") + destination)},
                               {QStringLiteral("src"), unsafeQuoted(source)},
                               {QStringLiteral("state"), QStringLiteral("link")}}}));
            break;
        case Dotfile::Mode::copy:
            // Both paths relative to the home folder, where the copy runs.
            tasks.append(playbookTask(
                {.name = QLatin1String("Copy ~/") + ansibleSafeText(destination),
                 .module = QStringLiteral("ansible.builtin.command"),
                 .arguments = {{QStringLiteral("argv"), yamlList({QStringLiteral("ditto"), source.mid(2), destination})},
                               {QStringLiteral("chdir"), unsafeQuoted(QStringLiteral("~"))}},
                 .changedWhen = QStringLiteral("true")}));
            break;
        }
    }
    return tasks;
}

std::optional<QString> restartAppForPreference(const QString& domain, const QString& key)
{
    // Domains and keys not listed here need no app restart and give nothing.
    if (domain == QLatin1String("com.apple.dock"))
        return QStringLiteral("Dock");
    if (domain == QLatin1String("com.apple.finder"))
        return QStringLiteral("Finder");
    if (domain == QLatin1String("NSGlobalDomain") && key == QLatin1String("AppleShowAllExtensions"))
        return QStringLiteral("Finder");
    return std::nullopt;
}

} // namespace tolva::AnsiblePlaybook
