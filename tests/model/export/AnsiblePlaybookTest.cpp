/*
 * Tests for the Ansible playbook export: YAML quoting, turning names into text that is inert in
 * templates and comments, the layout of tasks and handlers, the export file name, and the whole
 * playbook built from a SavedSetup. Helpers at the top cut the task section out of a generated
 * playbook and split it into one block per task, so a test can compare those blocks with expected
 * task texts indented by four spaces. Setups come from the exporttest fixtures, and each test sets
 * only the fields it exercises. Lists are compared through lines(), so a failure prints readable
 * text.
 */
#include "model/export/AnsiblePlaybook.h"

#include "ExportSetups.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::AnsiblePlaybook;
using namespace tolva::exporttest;

namespace {

// Lists compared as text, so that a failure shows the lines.
std::string lines(const QStringList& list)
{
    // Joining with newlines and converting to std::string lets gtest print both sides as
    // multi-line text instead of as opaque QStringList values.
    return list.join(u'\n').toStdString();
}

QString u8(const char* text)
{
    // Turns a UTF-8 byte literal, as written with hex escapes in the cases below, into a QString.
    return QString::fromUtf8(text);
}

// The task texts of a playbook, as the document holds them (indented).
QStringList taskBlocks(const QString& playbook)
{
    // Adding 9 skips the marker "  tasks:\n" itself, so the first block starts at the first task's
    // indentation.
    const qsizetype start = playbook.indexOf(QLatin1String("  tasks:\n")) + 9;
    // Task blocks end where the handlers section starts; the blank line before "  handlers:" is
    // left out, so the last block has no trailing break.
    qsizetype end = playbook.indexOf(QLatin1String("\n\n  handlers:\n"));
    // With no handlers the section runs to the end of the document minus its final newline; for an
    // empty setup this leaves the single block "    []".
    if (end < 0)
        end = playbook.size() - 1;
    // The playbook separates tasks by exactly one empty line, so splitting at "\n\n" yields one
    // element per task, including any comment lines that precede a task.
    return playbook.mid(start, end - start).split(QLatin1String("\n\n"));
}

QString playbookOf(const SavedSetup& setup)
{
    return ansiblePlaybook(setup);
}

QString indented(const QString& task)
{
    // Four spaces is the depth of a task under "  tasks:". playbookIndent prefixes every line, so
    // an expected task written from column zero matches a block taken from a generated playbook.
    return playbookIndent(task, 4);
}

TEST(YamlString, EscapesWhatJsonAndYamlNeed)
{
    const struct {
        QString text;
        QString quoted;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("\"plain\"")},
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("a/b"), QStringLiteral("\"a/b\"")},
        {QStringLiteral("say \"hi\" \\ there"), QStringLiteral("\"say \\\"hi\\\" \\\\ there\"")},
        {QStringLiteral("line\nfeed\r\ttab\b\f"), QStringLiteral("\"line\\nfeed\\r\\ttab\\b\\f\"")},
        {QString(QChar(0x01)) + QChar(0x1F) + QChar(0), QStringLiteral("\"\\u0001\\u001f\\u0000\"")},
        {QStringLiteral("{{ item }}: - x"), QStringLiteral("\"{{ item }}: - x\"")},
        {u8("caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8D\xBA"), u8("\"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8D\xBA\"")},
        // DEL, the C1 controls (NEL among them), the separators and the two
        // noncharacters that YAML refuses or folds.
        {QString(QChar(0x7F)) + QChar(0x80) + QChar(0x85) + QChar(0x9F),
         QStringLiteral("\"\\u007f\\u0080\\u0085\\u009f\"")},
        {QString(QChar(0x2028)) + QChar(0x2029) + QChar(0xFFFE) + QChar(0xFFFF),
         QStringLiteral("\"\\u2028\\u2029\\ufffe\\uffff\"")},
        {QString(QChar(0xA0)) + QChar(0xFFFD), QStringLiteral("\"") + QChar(0xA0) + QChar(0xFFFD) + u'"'},
        // A lone surrogate has no UTF-8 form and YAML refuses its escape.
        {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00),
         QStringLiteral("\"a") + QChar(0xFFFD) + u'b' + QChar(0xFFFD) + u'"'},
    };
    // The input is streamed as UTF-8 so that a failure names the case.
    for (const auto& test : cases)
        EXPECT_EQ(yamlString(test.text), test.quoted) << test.text.toStdString();
}

TEST(YamlList, MarksEveryTextUnsafe)
{
    // Each element gets the !unsafe tag, which stops Ansible from templating it, and is quoted by
    // yamlString, hence the escaped quote in the second element.
    EXPECT_EQ(yamlList({QStringLiteral("git"), QStringLiteral("a\"b")}),
              QStringLiteral("[!unsafe \"git\", !unsafe \"a\\\"b\"]"));
    // An empty list still gives a valid flow sequence.
    EXPECT_EQ(yamlList({}), QStringLiteral("[]"));
}

TEST(AnsibleSafeText, TurnsTemplateAndLineBreakCharactersIntoSingleSpaces)
{
    // Going by the expected texts, template characters and line breaks (NEL and the Unicode
    // separators among them) become spaces, runs of spaces collapse to one and the ends are
    // trimmed; "{%}" therefore ends up empty, and a tab is not a break, so it stays.
    const struct {
        QString text;
        QString safe;
    } cases[] = {
        {QStringLiteral("My {{ setup }} 100%"), QStringLiteral("My setup 100")},
        {QStringLiteral("  a   b  "), QStringLiteral("a b")},
        {QStringLiteral("one\r\ntwo\nthree\vfour\ffive"), QStringLiteral("one two three four five")},
        {QStringLiteral("x") + QChar(0x85) + u'y' + QChar(0x2028) + u'z' + QChar(0x2029), QStringLiteral("x y z")},
        {QStringLiteral("tab\tstays"), QStringLiteral("tab\tstays")},
        {QStringLiteral("{%}"), QString()},
        {QString(), QString()},
        {u8("\xC3\xA9t\xC3\xA9: \"q\" - x"), u8("\xC3\xA9t\xC3\xA9: \"q\" - x")},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ansibleSafeText(test.text), test.safe) << test.text.toStdString();
}

TEST(PlaybookIndent, PrefixesEveryLineEvenEmptyOnes)
{
    // The empty middle line and the empty remainder after the final newline each get the prefix,
    // so a text ending in a line break ends with bare spaces.
    EXPECT_EQ(playbookIndent(QStringLiteral("a\n\nb\n"), 2), QStringLiteral("  a\n  \n  b\n  "));
    // An empty text still counts as one line and gets the prefix.
    EXPECT_EQ(playbookIndent(QString(), 4), QStringLiteral("    "));
}

TEST(PlaybookTask, WritesFieldsInFixedOrderAndKeysSorted)
{
    // The argument values are given already in their YAML form, with the !unsafe tags in place,
    // and the keys out of order.
    const Task task{.name = QStringLiteral("Do \"it\""),
                    .module = QStringLiteral("ansible.builtin.command"),
                    .arguments = {{QStringLiteral("state"), QStringLiteral("present")},
                                  {QStringLiteral("force"), QStringLiteral("true")},
                                  {QStringLiteral("src"), QStringLiteral("!unsafe \"a\"")},
                                  {QStringLiteral("path"), QStringLiteral("!unsafe \"b\"")}},
                    .notify = QStringLiteral("Dock"),
                    .changedWhen = QStringLiteral("true"),
                    .registerAs = QStringLiteral("result"),
                    .loop = QStringLiteral("[!unsafe \"x\"]"),
                    .when = QStringLiteral("item not in \"list\""),
                    .become = true,
                    .ignoresCheckMode = true};
    // The arguments come out sorted by key with their values written verbatim, and the other
    // fields follow in a fixed order. Only name and when are quoted by yamlString; loop, register
    // and changed_when are written as given, ignoresCheckMode becomes "check_mode: false", and
    // notify names the handler "Restart <app>".
    EXPECT_EQ(playbookTask(task), QStringLiteral("- name: \"Do \\\"it\\\"\"\n"
                                                 "  ansible.builtin.command:\n"
                                                 "    force: true\n"
                                                 "    path: !unsafe \"b\"\n"
                                                 "    src: !unsafe \"a\"\n"
                                                 "    state: present\n"
                                                 "  become: true\n"
                                                 "  check_mode: false\n"
                                                 "  loop: [!unsafe \"x\"]\n"
                                                 "  when: \"item not in \\\"list\\\"\"\n"
                                                 "  register: result\n"
                                                 "  changed_when: true\n"
                                                 "  notify: \"Restart Dock\""));

    // A task with only a name and a module ends at the module key, with no arguments and no
    // trailing newline.
    EXPECT_EQ(playbookTask({.name = QStringLiteral("Bare"), .module = QStringLiteral("community.general.npm")}),
              QStringLiteral("- name: \"Bare\"\n  community.general.npm:"));
}

TEST(PlaybookHandler, RestartsTheAppWithKillall)
{
    // The handler arrives already indented for the handlers section. Its name is the same "Restart
    // <app>" text that tasks notify, and the app name goes to killall as an !unsafe argv element.
    EXPECT_EQ(playbookHandler(QStringLiteral("Dock")), QStringLiteral("    - name: \"Restart Dock\"\n"
                                                                      "      ansible.builtin.command:\n"
                                                                      "        argv: [!unsafe \"killall\", !unsafe \"Dock\"]\n"
                                                                      "      changed_when: true"));
}

TEST(ExportFileName, MakesASlugOfTheSetupName)
{
    // Going by the cases, the slug is lowercased, each run of spaces, punctuation, underscores,
    // slashes or controls becomes one hyphen, hyphens at the ends are trimmed and a combining mark
    // stays attached to its letter; a name with nothing left falls back to "setup.yml".
    const struct {
        QString name;
        QString fileName;
    } cases[] = {
        {QStringLiteral("Work laptop"), QStringLiteral("work-laptop.yml")},
        {QStringLiteral("Design & Code"), QStringLiteral("design-code.yml")},
        {u8("  Caf\xC3\xA9 2024 \xE2\x80\x94 Stra\xC3\x9F" "e!  "), u8("caf\xC3\xA9-2024-stra\xC3\x9F" "e.yml")},
        {QStringLiteral("Cafe") + QChar(0x0301) + QStringLiteral(" Bar"), QStringLiteral("cafe") + QChar(0x0301) + QStringLiteral("-bar.yml")},
        {u8("\xD0\x9C\xD0\xBE\xD0\xB9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xD9\xA3"),
         u8("\xD0\xBC\xD0\xBE\xD0\xB9-\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E-\xD9\xA3.yml")},
        {QStringLiteral("snake_case.name/v2"), QStringLiteral("snake-case-name-v2.yml")},
        {QStringLiteral("!!! ... ???"), QStringLiteral("setup.yml")},
        {QString(), QStringLiteral("setup.yml")},
        {QStringLiteral("a\nb\u0001c"), QStringLiteral("a-b-c.yml")},
    };
    // Only the name is passed in; the case's name is streamed on failure.
    for (const auto& test : cases)
        EXPECT_EQ(exportFileName(emptySetup(test.name)), test.fileName) << test.name.toStdString();
}

TEST(PlaybookDocument, EmptySetupHasTheEmptyTasksLineAndNoHandlers)
{
    // The whole expected document. Header comments give run instructions that use the exported
    // file name. A single local play runs without gathering facts. PATH lists the usual tool
    // folders and reads HOME through an env lookup when the playbook runs. With no tasks the list
    // is "[]", and there is no handlers key.
    EXPECT_EQ(ansiblePlaybook(emptySetup(QStringLiteral("My Mac"))),
              QStringLiteral("# Generated by tolva from the setup \"My Mac\".\n"
                             "# Run it on the Mac to set up:\n"
                             "#   ansible-galaxy collection install community.general\n"
                             "#   ansible-playbook my-mac.yml\n"
                             "# Apps that use an installer package need your password; if one fails,\n"
                             "# install it with `brew install --cask <name>` in Terminal.\n"
                             "- name: \"Set up My Mac\"\n"
                             "  hosts: localhost\n"
                             "  connection: local\n"
                             "  gather_facts: false\n"
                             "  environment:\n"
                             "    PATH: \"/opt/homebrew/bin:/usr/local/bin:{{ lookup('env', 'HOME') }}/.local/bin:"
                             "{{ lookup('env', 'HOME') }}/.cargo/bin:/usr/bin:/bin:/usr/sbin:/sbin\"\n"
                             "  tasks:\n"
                             "    []\n"));
}

TEST(PlaybookDocument, SetupNameIsSafeInCommentAndPlayName)
{
    // The name mixes template braces, a percent sign, a line break and padding, and the header
    // comment and the play name both show it as "Team 100 setup".
    const QString playbook = ansiblePlaybook(emptySetup(QStringLiteral("  {{ Team }}  100%\nsetup  ")));
    EXPECT_TRUE(playbook.startsWith(QStringLiteral("# Generated by tolva from the setup \"Team 100 setup\".\n")));
    EXPECT_TRUE(playbook.contains(QStringLiteral("\n#   ansible-playbook team-100-setup.yml\n")));
    EXPECT_TRUE(playbook.contains(QStringLiteral("\n- name: \"Set up Team 100 setup\"\n")));

    // An empty name still gives a quoted empty name, the play name "Set up " and the fallback file
    // name.
    const QString unnamed = ansiblePlaybook(emptySetup(QString()));
    EXPECT_TRUE(unnamed.startsWith(QStringLiteral("# Generated by tolva from the setup \"\".\n")));
    EXPECT_TRUE(unnamed.contains(QStringLiteral("\n- name: \"Set up \"\n")));
    EXPECT_TRUE(unnamed.contains(QStringLiteral("\n#   ansible-playbook setup.yml\n")));
}

TEST(PlaybookDocument, ControlCharactersInCommentsBecomeReplacementCharacters)
{
    // A YAML loader refuses these anywhere in the stream, comments included;
    // the quoted play name escapes them instead.
    const QString name = QStringLiteral("A") + QChar(0x01) + u'B' + QChar(0x7F) + u'C' + QChar(0x9B) + u'\t' + u'D';
    const QString playbook = ansiblePlaybook(emptySetup(name));
    // The replacement character that stands in for each control character inside comments.
    const QString r(QChar::ReplacementCharacter);
    // In the header comment each of the three control characters becomes U+FFFD, while the tab,
    // which YAML allows, stays as it is.
    EXPECT_TRUE(playbook.startsWith(QStringLiteral("# Generated by tolva from the setup \"A") + r + u'B' + r + u'C'
                                    + r + QStringLiteral("\tD\".\n")));
    EXPECT_TRUE(playbook.contains(QStringLiteral("\n- name: \"Set up A\\u0001B\\u007fC\\u009b\\tD\"\n")));
}

TEST(PlaybookDocument, TasksAreSeparatedByOneEmptyLineAndHandlersFollowSorted)
{
    // The task texts are ready-made (one starts with a comment line) and the handler apps are
    // given out of order.
    const QString document = playbookDocument(QStringLiteral("S"), QStringLiteral("s.yml"),
                                              {QStringLiteral("- name: \"a\"\n  m.one:"),
                                               QStringLiteral("# note\n- name: \"b\"\n  m.two:")},
                                              {QStringLiteral("Finder"), QStringLiteral("Dock")});
    // Each task is indented by four spaces and followed by one empty line, the last one included.
    // The handlers then follow sorted by app name, separated by empty lines, and the document ends
    // with one newline.
    EXPECT_TRUE(document.endsWith(QStringLiteral("  tasks:\n"
                                                 "    - name: \"a\"\n"
                                                 "      m.one:\n"
                                                 "\n"
                                                 "    # note\n"
                                                 "    - name: \"b\"\n"
                                                 "      m.two:\n"
                                                 "\n"
                                                 "  handlers:\n")
                                  + playbookHandler(QStringLiteral("Dock")) + QStringLiteral("\n\n")
                                  + playbookHandler(QStringLiteral("Finder")) + u'\n'));
}

TEST(AnsiblePlaybook, TapsComeFromKeptItemsOnly)
{
    // A tap is the first two segments of a qualified name, so "hashicorp/tap/terraform" gives
    // "hashicorp/tap". Formulae and casks from the same tap share one entry, and taps follow the
    // order of first appearance.
    SavedSetup setup = emptySetup();
    setup.items = {formula(QStringLiteral("hashicorp/tap/terraform")), cask(QStringLiteral("gone/apps/thing")),
                   cask(QStringLiteral("hashicorp/tap/vagrant")), formula(QStringLiteral("a/b/c"))};
    // The only item from "gone/apps" has the remove rule, so its tap is not added.
    setup.policies = QList<PackagePolicy>{policy(cask(QStringLiteral("gone/apps/thing")), PackagePolicy::Rule::remove)};
    // value(0) gives an empty string instead of crashing when no task was written, so that case
    // fails as a plain mismatch.
    const QStringList tasks = taskBlocks(playbookOf(setup));
    EXPECT_EQ(tasks.value(0), indented(QStringLiteral("- name: \"Add Homebrew taps\"\n"
                                                      "  community.general.homebrew_tap:\n"
                                                      "    name: [!unsafe \"hashicorp/tap\", !unsafe \"a/b\"]")));
}

TEST(AnsiblePlaybook, FormulaeAndCasksByRule)
{
    SavedSetup setup = emptySetup();
    // git is listed twice yet appears once in the output.
    setup.items = {formula(QStringLiteral("git")),  formula(QStringLiteral("node")), formula(QStringLiteral("wget")),
                   formula(QStringLiteral("vim")),  cask(QStringLiteral("zoom")),    cask(QStringLiteral("slack")),
                   cask(QStringLiteral("skype")),   formula(QStringLiteral("git"))};
    // vim carries both a remove and a keepUpdated policy, and the expected output puts it only in
    // the remove task.
    setup.policies = QList<PackagePolicy>{
        policy(formula(QStringLiteral("node")), PackagePolicy::Rule::keepUpdated),
        policy(formula(QStringLiteral("wget")), PackagePolicy::Rule::hold),
        policy(formula(QStringLiteral("vim")), PackagePolicy::Rule::remove),
        policy(formula(QStringLiteral("vim")), PackagePolicy::Rule::keepUpdated),
        policy(cask(QStringLiteral("zoom")), PackagePolicy::Rule::hold),
        policy(cask(QStringLiteral("slack")), PackagePolicy::Rule::keepUpdated),
        policy(cask(QStringLiteral("skype")), PackagePolicy::Rule::remove),
    };
    // The order is formulae present, latest, absent, then casks in the same three groups, then
    // pinning, then the note about held casks. Held formulae and casks are installed with state
    // present like unmanaged items. The pin listing runs even in check mode, registers pinned and
    // never reports a change. The pin loop skips names already in pinned.stdout_lines, so a second
    // run pins nothing again. Held casks get only a comment line.
    const QStringList expected{
        QStringLiteral("- name: \"Install command-line tools\"\n"
                       "  community.general.homebrew:\n"
                       "    name: [!unsafe \"git\", !unsafe \"wget\"]\n"
                       "    state: present"),
        QStringLiteral("- name: \"Install and update command-line tools\"\n"
                       "  community.general.homebrew:\n"
                       "    name: [!unsafe \"node\"]\n"
                       "    state: latest"),
        QStringLiteral("- name: \"Remove command-line tools\"\n"
                       "  community.general.homebrew:\n"
                       "    name: [!unsafe \"vim\"]\n"
                       "    state: absent"),
        QStringLiteral("- name: \"Install apps\"\n"
                       "  community.general.homebrew_cask:\n"
                       "    name: [!unsafe \"zoom\"]\n"
                       "    state: present"),
        QStringLiteral("- name: \"Install and update apps\"\n"
                       "  community.general.homebrew_cask:\n"
                       "    name: [!unsafe \"slack\"]\n"
                       "    state: latest"),
        QStringLiteral("- name: \"Remove apps\"\n"
                       "  community.general.homebrew_cask:\n"
                       "    name: [!unsafe \"skype\"]\n"
                       "    state: absent"),
        QStringLiteral("- name: \"List held command-line tools\"\n"
                       "  ansible.builtin.command:\n"
                       "    argv: [!unsafe \"brew\", !unsafe \"list\", !unsafe \"--pinned\"]\n"
                       "  check_mode: false\n"
                       "  register: pinned\n"
                       "  changed_when: false"),
        QStringLiteral("- name: \"Hold command-line tools at their versions\"\n"
                       "  ansible.builtin.command:\n"
                       "    argv: [!unsafe \"brew\", !unsafe \"pin\", \"{{ item }}\"]\n"
                       "  loop: [!unsafe \"wget\"]\n"
                       "  when: \"item not in pinned.stdout_lines\""),
        QStringLiteral("# Held at their version in Tolva (Homebrew can't pin apps): zoom"),
    };
    QStringList expectedBlocks;
    for (const QString& task : expected)
        expectedBlocks.append(indented(task));
    // Expected texts are indented the way taskBlocks returns them and compared as joined text.
    EXPECT_EQ(lines(taskBlocks(playbookOf(setup))), lines(expectedBlocks));
}

TEST(AnsiblePlaybook, AppStoreAppsBringMasAndGroupByRule)
{
    SavedSetup setup = emptySetup();
    const Item kept = app(497799835, QStringLiteral("Xcode"));
    // The held app's name holds template braces and a line break, which the comment above its task
    // shows as "Keynote x 2".
    const Item held = app(409183694, QStringLiteral("Keynote {{ x }}\n2"));
    const Item updated = app(1, QStringLiteral("Up"));
    const Item removed = app(2, QStringLiteral("Old"));
    const Item removedToo = app(3, QStringLiteral("Older"));
    setup.items = {kept, held, updated, removed, removedToo};
    setup.policies = QList<PackagePolicy>{policy(held, PackagePolicy::Rule::hold),
                                          policy(updated, PackagePolicy::Rule::keepUpdated),
                                          policy(removed, PackagePolicy::Rule::remove),
                                          policy(removedToo, PackagePolicy::Rule::remove)};
    // Any App Store app to install brings the mas formula into the formula install task. The mas
    // tasks list only numeric ids, so each id is preceded by a comment naming the app. Held apps
    // are installed with the kept ones, since nothing pins them. Only the remove task adds become:
    // true.
    const QStringList expected{
        QStringLiteral("- name: \"Install command-line tools\"\n"
                       "  community.general.homebrew:\n"
                       "    name: [!unsafe \"mas\"]\n"
                       "    state: present"),
        QStringLiteral("# 497799835: Xcode\n"
                       "# 409183694: Keynote x 2\n"
                       "- name: \"Install App Store apps (sign in to the App Store first)\"\n"
                       "  community.general.mas:\n"
                       "    id: [497799835, 409183694]\n"
                       "    state: present"),
        QStringLiteral("# 1: Up\n"
                       "- name: \"Install and update App Store apps (sign in to the App Store first)\"\n"
                       "  community.general.mas:\n"
                       "    id: [1]\n"
                       "    state: latest"),
        QStringLiteral("# 2: Old\n"
                       "# 3: Older\n"
                       "- name: \"Remove App Store apps\"\n"
                       "  community.general.mas:\n"
                       "    id: [2, 3]\n"
                       "    state: absent\n"
                       "  become: true"),
    };
    QStringList expectedBlocks;
    for (const QString& task : expected)
        expectedBlocks.append(indented(task));
    EXPECT_EQ(lines(taskBlocks(playbookOf(setup))), lines(expectedBlocks));
}

TEST(AnsiblePlaybook, MasIsAppendedOnlyWhenNeededAndNotListed)
{
    const Item xcode = app(497799835, QStringLiteral("Xcode"));
    // Finds the formula install block and returns its third line, the name list, trimmed; it
    // returns an empty string when the playbook has no such block.
    const auto formulaInstall = [](const SavedSetup& setup) {
        for (const QString& block : taskBlocks(ansiblePlaybook(setup))) {
            if (block.startsWith(QLatin1String("    - name: \"Install command-line tools\"")))
                return block.section(u'\n', 2, 2).trimmed();
            }
        return QString();
    };

    SavedSetup listed = emptySetup();
    // mas is already a kept formula, so it keeps its place in the list and is not appended again.
    listed.items = {formula(QStringLiteral("mas")), xcode, formula(QStringLiteral("git"))};
    EXPECT_EQ(formulaInstall(listed), QStringLiteral("name: [!unsafe \"mas\", !unsafe \"git\"]"));

    SavedSetup updated = listed;
    // With mas kept up to date it goes to the latest task instead, and the present list holds only
    // git.
    updated.policies = QList<PackagePolicy>{policy(formula(QStringLiteral("mas")), PackagePolicy::Rule::keepUpdated)};
    EXPECT_EQ(formulaInstall(updated), QStringLiteral("name: [!unsafe \"git\"]"));

    SavedSetup otherTap = emptySetup();
    // A formula named mas from another tap does not count, so plain mas is still appended after
    // the listed formulae.
    otherTap.items = {formula(QStringLiteral("someone/tools/mas")), xcode};
    EXPECT_EQ(formulaInstall(otherTap), QStringLiteral("name: [!unsafe \"someone/tools/mas\", !unsafe \"mas\"]"));

    SavedSetup allRemoved = emptySetup();
    allRemoved.items = {formula(QStringLiteral("git")), xcode};
    // The only App Store app is being removed, so nothing is installed with mas and it is not
    // appended.
    allRemoved.policies = QList<PackagePolicy>{policy(xcode, PackagePolicy::Rule::remove)};
    EXPECT_EQ(formulaInstall(allRemoved), QStringLiteral("name: [!unsafe \"git\"]"));
}

TEST(AnsiblePlaybook, RemovedMasWaitsUntilTheAppStoreTasksAreDone)
{
    const Item xcode = app(497799835, QStringLiteral("Xcode"));
    const Item old = app(2, QStringLiteral("Old"));
    const QString removeMas = indented(QStringLiteral("- name: \"Remove command-line tools\"\n"
                                                      "  community.general.homebrew:\n"
                                                      "    name: [!unsafe \"mas\"]\n"
                                                      "    state: absent"));

    // A kept app: mas is installed for the App Store task, then removed.
    SavedSetup kept = emptySetup();
    // mas and wget both have the remove rule, but Xcode is kept and needs mas to install.
    kept.items = {formula(QStringLiteral("mas")), formula(QStringLiteral("wget")), xcode};
    kept.policies = QList<PackagePolicy>{policy(formula(QStringLiteral("mas")), PackagePolicy::Rule::remove),
                                         policy(formula(QStringLiteral("wget")), PackagePolicy::Rule::remove)};
    QStringList tasks = taskBlocks(ansiblePlaybook(kept));
    // ASSERT stops the test before the indexing below can go out of range.
    ASSERT_EQ(tasks.size(), 4);
    // mas is installed first despite its remove rule, the App Store task then runs, and mas is
    // removed in a task of its own at the end, while wget is removed in the usual remove task.
    EXPECT_EQ(tasks[0], indented(QStringLiteral("- name: \"Install command-line tools\"\n"
                                                "  community.general.homebrew:\n"
                                                "    name: [!unsafe \"mas\"]\n"
                                                "    state: present")));
    EXPECT_EQ(tasks[1], indented(QStringLiteral("- name: \"Remove command-line tools\"\n"
                                                "  community.general.homebrew:\n"
                                                "    name: [!unsafe \"wget\"]\n"
                                                "    state: absent")));
    EXPECT_TRUE(tasks[2].contains(QLatin1String("community.general.mas:")));
    EXPECT_EQ(tasks[3], removeMas);

    // Only apps to remove: mas is not installed, and still removed last.
    SavedSetup removing = emptySetup();
    // Here the only App Store app is being removed. No install task for mas appears, yet mas is
    // still removed only after the App Store removal.
    removing.items = {formula(QStringLiteral("mas")), old};
    removing.policies = QList<PackagePolicy>{policy(formula(QStringLiteral("mas")), PackagePolicy::Rule::remove),
                                             policy(old, PackagePolicy::Rule::remove)};
    tasks = taskBlocks(ansiblePlaybook(removing));
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_TRUE(tasks[0].contains(QLatin1String("\"Remove App Store apps\"")));
    EXPECT_EQ(tasks[1], removeMas);

    // No App Store app at all: mas goes with the other formulae.
    SavedSetup alone = emptySetup();
    // With no App Store app, mas is removed in the ordinary formula remove task, which is the
    // playbook's only task.
    alone.items = {formula(QStringLiteral("mas"))};
    alone.policies = QList<PackagePolicy>{policy(formula(QStringLiteral("mas")), PackagePolicy::Rule::remove)};
    EXPECT_EQ(lines(taskBlocks(ansiblePlaybook(alone))), lines(QStringList{removeMas}));
}

TEST(AnsiblePlaybook, ServicesByState)
{
    SavedSetup setup = emptySetup();
    // Each state maps to its own task: atLogin to homebrew_services present, stopped to absent,
    // and running to "brew services run", which starts a service now without registering it for
    // login.
    setup.services = QList<ServicePolicy>{
        service(QStringLiteral("redis"), ServiceState::running),
        service(QStringLiteral("postgresql@16"), ServiceState::atLogin),
        service(QStringLiteral("mysql"), ServiceState::stopped),
        service(QStringLiteral("owner/repo/thing"), ServiceState::atLogin),
    };
    // Tasks come in the order start, stop, run, whatever the input order. Services loop over
    // !unsafe names through "{{ item }}". The run task reports a change only when its output lacks
    // "already started".
    const QStringList expected{
        QStringLiteral("- name: \"Start Homebrew services\"\n"
                       "  community.general.homebrew_services:\n"
                       "    name: \"{{ item }}\"\n"
                       "    state: present\n"
                       "  loop: [!unsafe \"postgresql@16\", !unsafe \"owner/repo/thing\"]"),
        QStringLiteral("- name: \"Stop Homebrew services\"\n"
                       "  community.general.homebrew_services:\n"
                       "    name: \"{{ item }}\"\n"
                       "    state: absent\n"
                       "  loop: [!unsafe \"mysql\"]"),
        QStringLiteral("- name: \"Run Homebrew services now, not at login\"\n"
                       "  ansible.builtin.command:\n"
                       "    argv: [!unsafe \"brew\", !unsafe \"services\", !unsafe \"run\", \"{{ item }}\"]\n"
                       "  loop: [!unsafe \"redis\"]\n"
                       "  register: result\n"
                       "  changed_when: \"'already started' not in result.stdout\""),
    };
    QStringList expectedBlocks;
    for (const QString& task : expected)
        expectedBlocks.append(indented(task));
    EXPECT_EQ(lines(taskBlocks(playbookOf(setup))), lines(expectedBlocks));
}

TEST(AnsiblePlaybook, EditorExtensionsAndGlobalPackages)
{
    SavedSetup setup = emptySetup();
    // Cursor is listed first, yet the VS Code task comes first, and package tasks always come in
    // the order npm, pipx, uv, Cargo; within one manager the input order is kept.
    setup.extensions = QList<EditorExtension>{extension(Editor::cursor, QStringLiteral("esbenp.prettier-vscode")),
                                              extension(Editor::vscode, QStringLiteral("ms-python.python"))};
    setup.packages = QList<GlobalPackage>{package(PackageManager::cargo, QStringLiteral("ripgrep")),
                                          package(PackageManager::uv, QStringLiteral("ruff")),
                                          package(PackageManager::npm, QStringLiteral("typescript")),
                                          package(PackageManager::pipx, QStringLiteral("black")),
                                          package(PackageManager::npm, QStringLiteral("@angular/cli"))};
    // Editor CLIs are called by their absolute path inside the app bundle, and their tasks report
    // a change only when stdout lacks "already installed". The uv task checks stderr for that
    // phrase instead. npm installs globally.
    const QStringList expected{
        QStringLiteral("- name: \"Install VS Code extensions\"\n"
                       "  ansible.builtin.command:\n"
                       "    argv: [!unsafe \"/Applications/Visual Studio Code.app/Contents/Resources/app/bin/code\", "
                       "!unsafe \"--install-extension\", \"{{ item }}\"]\n"
                       "  loop: [!unsafe \"ms-python.python\"]\n"
                       "  register: result\n"
                       "  changed_when: \"'already installed' not in result.stdout\""),
        QStringLiteral("- name: \"Install Cursor extensions\"\n"
                       "  ansible.builtin.command:\n"
                       "    argv: [!unsafe \"/Applications/Cursor.app/Contents/Resources/app/bin/cursor\", "
                       "!unsafe \"--install-extension\", \"{{ item }}\"]\n"
                       "  loop: [!unsafe \"esbenp.prettier-vscode\"]\n"
                       "  register: result\n"
                       "  changed_when: \"'already installed' not in result.stdout\""),
        QStringLiteral("- name: \"Install npm packages\"\n"
                       "  community.general.npm:\n"
                       "    global: true\n"
                       "    name: \"{{ item }}\"\n"
                       "  loop: [!unsafe \"typescript\", !unsafe \"@angular/cli\"]"),
        QStringLiteral("- name: \"Install pipx packages\"\n"
                       "  community.general.pipx:\n"
                       "    name: \"{{ item }}\"\n"
                       "  loop: [!unsafe \"black\"]"),
        QStringLiteral("- name: \"Install uv packages\"\n"
                       "  ansible.builtin.command:\n"
                       "    argv: [!unsafe \"uv\", !unsafe \"tool\", !unsafe \"install\", \"{{ item }}\"]\n"
                       "  loop: [!unsafe \"ruff\"]\n"
                       "  register: result\n"
                       "  changed_when: \"'already installed' not in result.stderr\""),
        QStringLiteral("- name: \"Install Cargo packages\"\n"
                       "  community.general.cargo:\n"
                       "    name: \"{{ item }}\"\n"
                       "  loop: [!unsafe \"ripgrep\"]"),
    };
    QStringList expectedBlocks;
    for (const QString& task : expected)
        expectedBlocks.append(indented(task));
    EXPECT_EQ(lines(taskBlocks(playbookOf(setup))), lines(expectedBlocks));
}

TEST(AnsiblePlaybook, PreferencesNameTheirPresetAndNotifyTheirApp)
{
    SavedSetup setup = emptySetup();
    // The key with no value must produce a reset. Dock and Finder settings must notify their app,
    // and the KeyRepeat entry, though global, notifies nothing.
    setup.macPreferences = QList<MacPreference>{
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("autohide"), MacPreferenceValue::boolean(true)),
        preference(QStringLiteral("NSGlobalDomain"), QStringLiteral("NoSuchKey {{ x }}")),
        preference(QStringLiteral("NSGlobalDomain"), QStringLiteral("KeyRepeat"), MacPreferenceValue::integer(-2)),
        preference(QStringLiteral("NSGlobalDomain"), QStringLiteral("AppleShowAllExtensions"),
                   MacPreferenceValue::boolean(false)),
        preference(QStringLiteral("com.example"), QStringLiteral("ratio"), MacPreferenceValue::decimal(2)),
        preference(QStringLiteral("com.example"), QStringLiteral("tiny"), MacPreferenceValue::decimal(1.5e-7)),
        preference(QStringLiteral("com.example"), QStringLiteral("text"),
                   MacPreferenceValue::string(QStringLiteral("a \"b\" {{ c }}"))),
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("tilesize"), MacPreferenceValue::integer(48)),
    };
    // Kept in one variable so that both the task blocks and the handlers section are checked
    // against the same output.
    const QString playbook = playbookOf(setup);
    // Known keys are named by their preset title, looked up here so the test follows the preset
    // table. Unknown keys use the sanitised key, and a missing value gives "Reset" with state
    // absent and no type. Values print as lowercase bools and signed ints, the decimal 2 as 2.0
    // and the tiny one as 1.5e-07. Strings are !unsafe quoted.
    const QStringList expected{
        QStringLiteral("- name: \"Set Automatically hide and show the Dock\"\n"
                       "  community.general.osx_defaults:\n"
                       "    domain: !unsafe \"com.apple.dock\"\n"
                       "    key: !unsafe \"autohide\"\n"
                       "    state: present\n"
                       "    type: bool\n"
                       "    value: true\n"
                       "  notify: \"Restart Dock\""),
        QStringLiteral("- name: \"Reset NoSuchKey x\"\n"
                       "  community.general.osx_defaults:\n"
                       "    domain: !unsafe \"NSGlobalDomain\"\n"
                       "    key: !unsafe \"NoSuchKey {{ x }}\"\n"
                       "    state: absent"),
        QStringLiteral("- name: \"Set ") + MacPreference::Preset::find(QStringLiteral("NSGlobalDomain"),
                                                                           QStringLiteral("KeyRepeat"))
                                                   ->title
            + QStringLiteral("\"\n"
                             "  community.general.osx_defaults:\n"
                             "    domain: !unsafe \"NSGlobalDomain\"\n"
                             "    key: !unsafe \"KeyRepeat\"\n"
                             "    state: present\n"
                             "    type: int\n"
                             "    value: -2"),
        QStringLiteral("- name: \"Set ") + MacPreference::Preset::find(QStringLiteral("NSGlobalDomain"),
                                                                           QStringLiteral("AppleShowAllExtensions"))
                                                   ->title
            + QStringLiteral("\"\n"
                             "  community.general.osx_defaults:\n"
                             "    domain: !unsafe \"NSGlobalDomain\"\n"
                             "    key: !unsafe \"AppleShowAllExtensions\"\n"
                             "    state: present\n"
                             "    type: bool\n"
                             "    value: false\n"
                             "  notify: \"Restart Finder\""),
        QStringLiteral("- name: \"Set ratio\"\n"
                       "  community.general.osx_defaults:\n"
                       "    domain: !unsafe \"com.example\"\n"
                       "    key: !unsafe \"ratio\"\n"
                       "    state: present\n"
                       "    type: float\n"
                       "    value: 2.0"),
        QStringLiteral("- name: \"Set tiny\"\n"
                       "  community.general.osx_defaults:\n"
                       "    domain: !unsafe \"com.example\"\n"
                       "    key: !unsafe \"tiny\"\n"
                       "    state: present\n"
                       "    type: float\n"
                       "    value: 1.5e-07"),
        QStringLiteral("- name: \"Set text\"\n"
                       "  community.general.osx_defaults:\n"
                       "    domain: !unsafe \"com.example\"\n"
                       "    key: !unsafe \"text\"\n"
                       "    state: present\n"
                       "    type: string\n"
                       "    value: !unsafe \"a \\\"b\\\" {{ c }}\""),
        QStringLiteral("- name: \"Set ") + MacPreference::Preset::find(QStringLiteral("com.apple.dock"),
                                                                           QStringLiteral("tilesize"))
                                                   ->title
            + QStringLiteral("\"\n"
                             "  community.general.osx_defaults:\n"
                             "    domain: !unsafe \"com.apple.dock\"\n"
                             "    key: !unsafe \"tilesize\"\n"
                             "    state: present\n"
                             "    type: int\n"
                             "    value: 48\n"
                             "  notify: \"Restart Dock\""),
    };
    QStringList expectedBlocks;
    for (const QString& task : expected)
        expectedBlocks.append(indented(task));
    EXPECT_EQ(lines(taskBlocks(playbook)), lines(expectedBlocks));
    // Dock is notified twice, yet each handler appears once, sorted by app name.
    EXPECT_TRUE(playbook.endsWith(QStringLiteral("\n\n  handlers:\n") + playbookHandler(QStringLiteral("Dock"))
                                  + QStringLiteral("\n\n") + playbookHandler(QStringLiteral("Finder")) + u'\n'));
}

TEST(PlaybookDotfileTasks, ClonesCreatesFoldersOnceAndLinksOrCopies)
{
    // The entries give a top-level file, two entries under one folder (one linked, one copied) and
    // a target whose path holds template braces, a percent sign and quotes.
    const DotfilesConfiguration configuration{
        QStringLiteral("https://github.com/alex/dotfiles.git"), QStringLiteral("main"),
        {dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc")),
         dotfile(QStringLiteral("nvim/init.lua"), QStringLiteral(".config/nvim/init.lua")),
         dotfile(QStringLiteral("nvim/lua"), QStringLiteral(".config/nvim/lua"), Dotfile::Mode::copy),
         dotfile(QStringLiteral("odd"), QStringLiteral("{{ x }}/b%\"c\""), Dotfile::Mode::copy)}};
    // The clone destination expected for this configuration and setupId.
    const QString clone = QStringLiteral("~/.local/share/tolva/dotfiles/8b0d2a6e-3c1f-4e8a-9b7d-5f2e1c4a6b90");
    // The clone comes first, with update on and the ref as version. Next come Create tasks, one
    // per distinct parent folder in order of first appearance, so "~/.config/nvim" comes once and
    // .zshrc needs none. Links and copies then follow in input order. Links force a symlink into
    // the clone. Copies run ditto from "~" with home-relative paths, hence clone.mid(2) dropping
    // "~/", and always report a change.
    const QStringList expected{
        QStringLiteral("- name: \"Download dotfiles\"\n"
                       "  ansible.builtin.git:\n"
                       "    dest: !unsafe \"")
            + clone
            + QStringLiteral("\"\n"
                             "    repo: !unsafe \"https://github.com/alex/dotfiles.git\"\n"
                             "    update: true\n"
                             "    version: !unsafe \"main\""),
        QStringLiteral("- name: \"Create ~/.config/nvim\"\n"
                       "  ansible.builtin.file:\n"
                       "    path: !unsafe \"~/.config/nvim\"\n"
                       "    state: directory"),
        QStringLiteral("- name: \"Create ~/x\"\n"
                       "  ansible.builtin.file:\n"
                       "    path: !unsafe \"~/{{ x }}\"\n"
                       "    state: directory"),
        QStringLiteral("- name: \"Link ~/.zshrc\"\n"
                       "  ansible.builtin.file:\n"
                       "    force: true\n"
                       "    path: !unsafe \"~/.zshrc\"\n"
                       "    src: !unsafe \"")
            + clone
            + QStringLiteral("/zshrc\"\n"
                             "    state: link"),
        QStringLiteral("- name: \"Link ~/.config/nvim/init.lua\"\n"
                       "  ansible.builtin.file:\n"
                       "    force: true\n"
                       "    path: !unsafe \"~/.config/nvim/init.lua\"\n"
                       "    src: !unsafe \"")
            + clone
            + QStringLiteral("/nvim/init.lua\"\n"
                             "    state: link"),
        QStringLiteral("- name: \"Copy ~/.config/nvim/lua\"\n"
                       "  ansible.builtin.command:\n"
                       "    argv: [!unsafe \"ditto\", !unsafe \"")
            + clone.mid(2)
            + QStringLiteral("/nvim/lua\", !unsafe \".config/nvim/lua\"]\n"
                             "    chdir: !unsafe \"~\"\n"
                             "  changed_when: true"),
        QStringLiteral("- name: \"Copy ~/x /b \\\"c\\\"\"\n"
                       "  ansible.builtin.command:\n"
                       "    argv: [!unsafe \"ditto\", !unsafe \"")
            + clone.mid(2)
            + QStringLiteral("/odd\", !unsafe \"{{ x }}/b%\\\"c\\\"\"]\n"
                             "    chdir: !unsafe \"~\"\n"
                             "  changed_when: true"),
    };
    // The setup id is passed separately because the expected clone folder above depends on it.
    EXPECT_EQ(lines(playbookDotfileTasks(configuration, setupId)), lines(expected));
}

TEST(PlaybookDotfileTasks, EmptyRefWritesNoVersionAndNoFilesWritesNothing)
{
    // An empty ref should leave out the version key; with a single file at the top of the home
    // folder, only the clone and the link task remain.
    const DotfilesConfiguration configuration{QStringLiteral("git@github.com:alex/dotfiles.git"), QString(),
                                              {dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc"))}};
    const QStringList tasks = playbookDotfileTasks(configuration, setupId);
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_FALSE(tasks[0].contains(QLatin1String("version:")));

    SavedSetup setup = emptySetup();
    // With no files the dotfiles produce no tasks at all, not even the clone, so the task list
    // stays "[]".
    setup.dotfiles = DotfilesConfiguration{QStringLiteral("git@github.com:alex/dotfiles.git"), QString(), {}};
    EXPECT_TRUE(ansiblePlaybook(setup).endsWith(QLatin1String("  tasks:\n    []\n")));
}

TEST(RestartAppForPreference, DockFinderAndShownExtensionsOnly)
{
    // Every com.apple.dock key restarts the Dock and every com.apple.finder key restarts the
    // Finder, while in NSGlobalDomain only AppleShowAllExtensions restarts the Finder. Domains
    // match case-sensitively, so "com.apple.Dock" and "nsglobaldomain" give none, and so does any
    // other domain.
    const struct {
        const char* domain;
        const char* key;
        std::optional<QString> app;
    } cases[] = {
        {"com.apple.dock", "anything", QStringLiteral("Dock")},
        {"com.apple.finder", "ShowPathbar", QStringLiteral("Finder")},
        {"NSGlobalDomain", "AppleShowAllExtensions", QStringLiteral("Finder")},
        {"NSGlobalDomain", "KeyRepeat", std::nullopt},
        {"com.apple.Dock", "autohide", std::nullopt},
        {"nsglobaldomain", "AppleShowAllExtensions", std::nullopt},
        {"com.apple.screencapture", "type", std::nullopt},
    };
    // The domain and key are streamed on failure to name the case.
    for (const auto& test : cases)
        EXPECT_EQ(restartAppForPreference(QString::fromUtf8(test.domain), QString::fromUtf8(test.key)), test.app)
            << test.domain << " " << test.key;
}

} // namespace
