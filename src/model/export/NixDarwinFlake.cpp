/*
 * Writes a saved setup as the text of a nix-darwin flake. nixDarwinFlake builds it top down:
 * header comments, which include notes on what the flake can't express, then the inputs, then one
 * darwinConfigurations.tolva with a module for the system, Homebrew and preferences, and a
 * home-manager module when there are dotfiles. SetupItems holds the de-duplicated items, each with
 * its rule. homebrewLines, notes and preferenceLines each turn part of the setup into unindented
 * Nix lines, and the caller indents them with nixIndent. All setup text goes through nixString,
 * quoted or nixAttributeName before it becomes Nix code, and through withoutLineBreaks before it
 * goes into a comment.
 */
#include "model/export/NixDarwinFlake.h"

#include "model/Text.h"
#include "model/Uniqued.h"
#include "model/export/DecimalText.h"
#include "model/export/RuledItems.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

namespace tolva::NixDarwinFlake {
namespace {

using Rule = std::optional<PackagePolicy::Rule>;

// Escaping is left to nixString; this only adds the surrounding double quotes.
QString quoted(const QString& text)
{
    return u'"' + nixString(text) + u'"';
}

// Used for text placed after "#": a line break there would end the comment, and the rest of the
// text would be read as Nix code.
QString withoutLineBreaks(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (text::isLineBreak(c.unicode()))
            c = QChar(u' ');
    }
    return result;
}

// Gives an empty string for an item without a Ref.
QString referenceText(const Item& item)
{
    const Ref* ref = item.ref();
    return ref ? ref->text() : QString();
}

// Nix reads "-9223372036854775808" as the negation of a literal one past
// the largest integer, which it refuses; the sum is the same number.
QString integerText(qint64 value)
{
    if (value == std::numeric_limits<qint64>::min())
        return QStringLiteral("(-9223372036854775807 - 1)");
    return QString::number(value);
}

// Tries boolean, integer, decimal and string in that order, so a value gives exactly one literal;
// for example true gives "true", 3 gives "3" and 0.5 gives "0.5".
QString defaultsValue(const MacPreferenceValue& value)
{
    if (const auto boolean = value.booleanValue())
        return *boolean ? QStringLiteral("true") : QStringLiteral("false");
    if (const auto integer = value.integerValue())
        return integerText(*integer);
    if (const auto decimal = value.decimalValue()) {
        // Nix has no literal for these; the arithmetic gives them exactly.
        if (std::isnan(*decimal))
            return QStringLiteral("(1.0e308 * 10.0 - 1.0e308 * 10.0)");
        if (std::isinf(*decimal))
            return *decimal < 0 ? QStringLiteral("(-1.0e308 * 10.0)") : QStringLiteral("(1.0e308 * 10.0)");
        return decimalText(*decimal);
    }
    // A value of none of these kinds is written as the empty Nix string "".
    return quoted(value.stringValue().value_or(QString()));
}

// The setup's de-duplicated items with their rules.
struct SetupItems : RuledItems {
    using RuledItems::RuledItems;

    // Hold and keepUpdated both count as kept; only remove drops an item from the flake.
    bool isKept(qsizetype index) const { return rules[index] != PackagePolicy::Rule::remove; }

    // Returns the display tokens of the items whose rule is exactly this one, in item order, for
    // the notes.
    QStringList tokens(PackagePolicy::Rule rule) const
    {
        QStringList result;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (rules[i] == rule)
                result.append(items[i].displayToken());
        }
        return result;
    }

};

// Entries must already be Nix expressions. Each one goes on its own line, indented two spaces; for
// example ("brews", {"\"git\""}) gives "brews = [\n  \"git\"\n];".
QString listBlock(const QString& attribute, const QStringList& entries)
{
    QStringList lines;
    for (const QString& entry : entries)
        lines.append(QLatin1String("  ") + entry);
    return attribute + QLatin1String(" = [\n") + lines.join(u'\n') + QLatin1String("\n];");
}

// Makes one pass over the kept items and sorts them into taps, brews, casks and App Store apps;
// the blocks are then written only when they are non-empty.
QStringList homebrewLines(const SetupItems& setup, const QHash<QString, ServiceState>& serviceStates)
{
    QStringList lines{QStringLiteral("enable = true;")};

    bool keepsUpdated = false;
    QStringList taps;
    QStringList brews;
    QStringList casks;
    QList<const Item::Mas*> apps;
    bool keepsOfficialMas = false;
    for (qsizetype i = 0; i < setup.items.size(); ++i) {
        if (!setup.isKept(i))
            continue;
        const Item& item = setup.items[i];
        // Any single keepUpdated item is enough to turn on the upgrade setting below, which
        // applies to all of Homebrew.
        const bool updated = setup.rules[i] == PackagePolicy::Rule::keepUpdated;
        keepsUpdated = keepsUpdated || updated;
        // Any kind of item with a tap adds that tap here; repeated taps are removed by uniqued
        // before they are written.
        if (const Ref* ref = item.ref(); ref && ref->tap)
            taps.append(*ref->tap);
        const QString reference = referenceText(item);
        switch (item.kind()) {
        case Item::Kind::formula:
            // Only an untapped formula named mas counts as the official one; finding it stops a
            // second "mas" from being added below.
            if (!item.ref()->tap && item.ref()->name == QLatin1String("mas"))
                keepsOfficialMas = true;
            // Formulas with no service entry default to stopped and stay plain strings; an atLogin
            // formula becomes an attribute set that starts its service and restarts it when the
            // formula changes.
            if (serviceStates.value(reference, ServiceState::stopped) == ServiceState::atLogin)
                brews.append(QLatin1String("{ name = ") + quoted(reference)
                             + QLatin1String("; start_service = true; restart_service = \"changed\"; }"));
            else
                brews.append(quoted(reference));
            break;
        case Item::Kind::cask:
            // A keepUpdated cask gets greedy = true, so Homebrew upgrades it even when the cask
            // updates itself.
            casks.append(updated ? QLatin1String("{ name = ") + quoted(reference) + QLatin1String("; greedy = true; }")
                                 : quoted(reference));
            break;
        case Item::Kind::mas:
            apps.append(item.masApp());
            break;
        }
    }
    // masApps needs the mas tool, so when there are App Store apps and the setup does not keep the
    // official formula, it is added as a plain brew.
    if (!apps.isEmpty() && !keepsOfficialMas)
        brews.append(QStringLiteral("\"mas\""));

    if (keepsUpdated) {
        lines.append(QStringLiteral("# Some apps and tools in this setup are kept updated.\n"
                                    "onActivation.upgrade = true;"));
    }
    taps = uniqued(taps);
    if (!taps.isEmpty())
        lines.append(QLatin1String("taps = ") + nixList(taps) + u';');
    if (!brews.isEmpty())
        lines.append(listBlock(QStringLiteral("brews"), brews));
    if (!casks.isEmpty())
        lines.append(listBlock(QStringLiteral("casks"), casks));
    if (!apps.isEmpty()) {
        // The names are only labels, but Nix refuses an attribute set that
        // names one twice: a repeated name gets its id. Names are compared
        // as written, since the escaping and the file's UTF-8 make some
        // different names one (NUL and U+FFFD, a lone surrogate and "?").
        QSet<QByteArray> written;
        QStringList appLines;
        for (const Item::Mas* app : apps) {
            QString label = app->name;
            QString name = quoted(label);
            // For example, two apps both named "Pages" with ids 1 and 2 are written as "Pages" = 1
            // and "Pages (2)" = 2; if that label is taken too, the id is appended again.
            while (written.contains(name.toUtf8())) {
                label += QLatin1String(" (") + QString::number(app->id) + u')';
                name = quoted(label);
            }
            written.insert(name.toUtf8());
            appLines.append(QLatin1String("  ") + name + QLatin1String(" = ") + integerText(app->id) + u';');
        }
        lines.append(QLatin1String("# Sign in to the App Store first.\nmasApps = {\n") + appLines.join(u'\n')
                     + QLatin1String("\n};"));
    }
    return lines;
}

// Each group becomes one line, "label" followed by its entries joined with commas, and is left out
// when it has no entries; the caller strips line breaks because the entries come from setup text.
QStringList notes(const SavedSetup& setup, const SetupItems& items, bool hasDotfiles)
{
    QStringList notes;
    const auto add = [&](const QString& label, const QStringList& entries) {
        if (!entries.isEmpty())
            notes.append(label + entries.join(QLatin1String(", ")));
    };
    add(QStringLiteral("Remove (nix-darwin only removes everything it doesn't list): "),
        items.tokens(PackagePolicy::Rule::remove));
    add(QStringLiteral("Hold at their version (brew pin): "), items.tokens(PackagePolicy::Rule::hold));

    QStringList services;
    // Only running and stopped services are noted; atLogin services are written into brews by
    // homebrewLines, and other states add nothing here.
    for (const ServicePolicy& service : setup.services.value_or(QList<ServicePolicy>())) {
        if (service.state == ServiceState::running)
            services.append(service.formula.text() + QLatin1String(" run now only (brew services run)"));
        else if (service.state == ServiceState::stopped)
            services.append(service.formula.text() + QLatin1String(" stopped"));
    }
    add(QStringLiteral("Services: "), services);

    const QList<EditorExtension> extensions = setup.extensions.value_or(QList<EditorExtension>());
    // One line per editor, in allEditors order, listing that editor's extensions in setup order;
    // the package loop below does the same for each manager.
    for (Editor editor : allEditors()) {
        QStringList identifiers;
        for (const EditorExtension& extension : extensions) {
            if (extension.editor == editor)
                identifiers.append(extension.identifier);
        }
        add(displayName(editor) + QLatin1String(" extensions: "), identifiers);
    }

    const QList<GlobalPackage> packages = setup.packages.value_or(QList<GlobalPackage>());
    for (PackageManager manager : allPackageManagers()) {
        QStringList names;
        for (const GlobalPackage& package : packages) {
            if (package.manager == manager)
                names.append(package.name);
        }
        add(displayName(manager) + QLatin1String(" packages: "), names);
    }

    QStringList resets;
    for (const MacPreference& preference : setup.macPreferences.value_or(QList<MacPreference>())) {
        // A preference with no value is a reset, noted as "domain key" because
        // CustomUserPreferences can't delete a key.
        if (!preference.value)
            resets.append(preference.domain + u' ' + preference.key);
    }
    add(QStringLiteral("Back to the system default (defaults delete): "), resets);

    // hasDotfiles is only true when setup.dotfiles is set, so it can be dereferenced here.
    if (hasDotfiles) {
        const QList<Dotfile>& files = setup.dotfiles->files;
        if (std::any_of(files.cbegin(), files.cend(),
                        [](const Dotfile& file) { return file.mode == Dotfile::Mode::copy; }))
            notes.append(QStringLiteral(
                "home-manager links every dotfile from the Nix store; files Tolva copies are linked here too."));
    }
    return notes;
}

// Preferences that have a value are grouped by domain and written in ascending domain order;
// within a domain, nixDefaultsDomain keeps record order.
QStringList preferenceLines(const QList<MacPreference>& preferences)
{
    QStringList lines;

    QMap<QString, QList<MacPreference>> domains; // ascending by domain
    for (const MacPreference& preference : preferences) {
        if (preference.value)
            domains[preference.domain].append(preference);
    }
    if (!domains.isEmpty()) {
        QStringList blocks;
        for (auto domain = domains.cbegin(); domain != domains.cend(); ++domain)
            blocks.append(nixDefaultsDomain(domain.key(), domain.value()));
        lines.append(QLatin1String("system.defaults.CustomUserPreferences = {\n") + nixIndent(blocks.join(u'\n'), 2)
                     + QLatin1String("\n};"));
    }

    // This loop checks every preference, resets included, so a reset in the Dock domain still adds
    // Dock to the restart.
    QStringList apps;
    for (const MacPreference& preference : preferences) {
        if (preference.domain == QLatin1String("com.apple.dock"))
            apps.append(QStringLiteral("Dock"));
        else if (preference.domain == QLatin1String("com.apple.finder")
                 || (preference.domain == QLatin1String("NSGlobalDomain")
                     && preference.key == QLatin1String("AppleShowAllExtensions")))
            apps.append(QStringLiteral("Finder"));
    }
    // Removing duplicates and sorting gives one fixed command, such as "killall Dock Finder",
    // however many preferences name each app.
    apps = uniqued(apps);
    apps.sort();
    if (!apps.isEmpty()) {
        // The "|| true" keeps activation going when killall fails, for example because the app is
        // not running.
        lines.append(QLatin1String("# Dock and Finder read their settings at launch.\n"
                                   "system.activationScripts.postActivation.text = ''\n"
                                   "  /usr/bin/killall ")
                     + apps.join(u' ') + QLatin1String(" || true\n'';"));
    }
    return lines;
}

// A second entry in the modules list: home-manager with the system's nixpkgs and the user's
// home.file links. It is built unindented, and nixIndent puts the file lines four spaces in,
// inside the user's set.
QString homeManagerModule(const QList<Dotfile>& files, const QString& userName)
{
    return QLatin1String("home-manager.darwinModules.home-manager\n"
                         "{\n"
                         "  home-manager.useGlobalPkgs = true;\n"
                         "  home-manager.users.")
        + nixAttributeName(userName)
        + QLatin1String(" = {\n"
                        "    home.stateVersion = \"25.05\";\n")
        + nixIndent(nixHomeFiles(files), 4)
        + QLatin1String("\n"
                        "  };\n"
                        "}");
}

} // namespace

// Escapes text for the inside of a Nix double-quoted string. "$" is escaped only before "{", since
// only "${" starts an interpolation: "a$b" stays as it is and "${x}" becomes "\${x}".
QString nixString(const QString& text)
{
    QString result;
    result.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'\\':
            result += QLatin1String("\\\\");
            break;
        case u'"':
            result += QLatin1String("\\\"");
            break;
        case u'\n':
            result += QLatin1String("\\n");
            break;
        case u'\r':
            result += QLatin1String("\\r");
            break;
        case u'\t':
            result += QLatin1String("\\t");
            break;
        case u'$':
            result += i + 1 < text.size() && text.at(i + 1) == u'{' ? QLatin1String("\\$") : QLatin1String("$");
            break;
        // NUL and U+FFFD give the same output, which is why the masApps labels are compared after
        // escaping.
        case 0:
            result += QChar::ReplacementCharacter;
            break;
        default:
            result += c;
        }
    }
    return result;
}

// Returns the name bare when it is a Nix identifier and not a keyword, and quoted otherwise:
// "alice" stays bare, while "first.last" and "let" are quoted.
QString nixAttributeName(const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_'-]*\\z"));
    static const QSet<QString> keywords{QStringLiteral("if"),   QStringLiteral("then"),  QStringLiteral("else"),
                                        QStringLiteral("assert"), QStringLiteral("with"), QStringLiteral("let"),
                                        QStringLiteral("in"),   QStringLiteral("rec"),   QStringLiteral("inherit"),
                                        QStringLiteral("or")};
    if (identifier.match(name).hasMatch() && !keywords.contains(name))
        return name;
    return quoted(name);
}

// For example, {"a", "b"} gives [ "a" "b" ]; an empty list gives "[  ]".
QString nixList(const QStringList& texts)
{
    QStringList items;
    items.reserve(texts.size());
    for (const QString& text : texts)
        items.append(quoted(text));
    return QLatin1String("[ ") + items.join(u' ') + QLatin1String(" ]");
}

// Empty lines are left without indentation, so blank lines in the output carry no trailing spaces.
QString nixIndent(const QString& text, int count)
{
    const QString indent(count, u' ');
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (!line.isEmpty())
            line.prepend(indent);
    }
    return lines.join(u'\n');
}

QString nixDefaultsDomain(const QString& domain, const QList<MacPreference>& preferences)
{
    // A setup holds one record per key; should a key come twice anyway, its
    // last value is the one a run in order leaves, and Nix refuses a key
    // written twice.
    QStringList keys;
    QHash<QString, QString> values;
    for (const MacPreference& preference : preferences) {
        if (!preference.value)
            continue;
        // Keys keep the order they first appear in, while insert overwrites the value: a=1, b=2,
        // a=3 gives a = 3 and then b = 2.
        if (!values.contains(preference.key))
            keys.append(preference.key);
        values.insert(preference.key, defaultsValue(*preference.value));
    }
    QStringList lines;
    for (const QString& key : keys)
        lines.append(QLatin1String("  ") + nixAttributeName(key) + QLatin1String(" = ") + values.value(key) + u';');
    return quoted(domain) + QLatin1String(" = {\n") + lines.join(u'\n') + QLatin1String("\n};");
}

QString nixHomeFiles(const QList<Dotfile>& files)
{
    // Destinations are distinct in a checked setup; should one come twice,
    // the last file wins as it would on disk, since Nix refuses a repeat.
    QStringList lines;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& destination = files[i].destination.value();
        // For example, with ".zshrc" at positions 0 and 2, position 0 is skipped and position 2 is
        // written; each file is compared with every later one.
        const bool repeatedLater = std::any_of(files.cbegin() + i + 1, files.cend(), [&](const Dotfile& later) {
            return later.destination.value() == destination;
        });
        if (repeatedLater)
            continue;
        // The leading ${dotfiles} is a real interpolation of the input's path, while the source is
        // escaped with nixString so that a "${" inside it stays literal.
        lines.append(QLatin1String("home.file.") + quoted(destination) + QLatin1String(".source = \"${dotfiles}/")
                     + nixString(files[i].source.value()) + QLatin1String("\";"));
    }
    return lines.join(u'\n');
}

QString flakeInputURL(const QString& repository, const QString& ref)
{
    QString url;
    const qsizetype colon = repository.indexOf(u':');
    if (repository.startsWith(QLatin1String("git@")) && colon >= 0)
        url = QLatin1String("git+ssh://") + repository.left(colon) + u'/' + repository.mid(colon + 1);
    else
        url = QLatin1String("git+") + repository;
    // An empty ref adds no query, leaving the repository's default branch. Qt never encodes the
    // unreserved characters, so "topic/a b" becomes "topic/a%20b" and "a&b" becomes "a%26b".
    if (!ref.isEmpty()) {
        // The query characters, less the ones that would end or split the
        // value.
        url += QLatin1String("?ref=")
            + QString::fromLatin1(ref.toUtf8().toPercentEncoding(QByteArrayLiteral("!$'()*+,/:;@")));
    }
    return url;
}

QString nixDarwinFlake(const SavedSetup& setup, const QString& userName, const QString& hostPlatform)
{
    const SetupItems items(setup);
    // A dotfiles configuration with no files counts as none, so it adds no inputs and no
    // home-manager module.
    const bool hasDotfiles = setup.dotfiles && !setup.dotfiles->files.isEmpty();
    QHash<QString, ServiceState> serviceStates;
    // The first entry for a formula wins; homebrewLines reads this map to decide which brews start
    // their service.
    for (const ServicePolicy& service : setup.services.value_or(QList<ServicePolicy>())) {
        if (!serviceStates.contains(service.formula.text()))
            serviceStates.insert(service.formula.text(), service.state);
    }

    QString flake;
    // The name goes into a comment here, so its line breaks are removed; in the description below
    // it is quoted, and nixString escapes them instead.
    flake += QLatin1String("# Generated by Tolva from the setup \"") + withoutLineBreaks(setup.name)
        + QLatin1String("\".\n");
    flake += QLatin1String("# Apply it on a Mac with Nix (https://nixos.org/download/) and Homebrew:\n");
    flake += QLatin1String("#   sudo nix run nix-darwin -- switch --flake .#tolva     (the first time)\n");
    flake += QLatin1String("#   sudo darwin-rebuild switch --flake .#tolva            (after that)\n");
    if (const QStringList list = notes(setup, items, hasDotfiles); !list.isEmpty()) {
        flake += QLatin1String("#\n# nix-darwin has no setting for these; Tolva's Apply Setup does them:\n");
        for (const QString& note : list)
            flake += QLatin1String("#   - ") + withoutLineBreaks(note) + u'\n';
    }
    flake += QLatin1String("{\n  description = ") + quoted(setup.name + QLatin1String(", set up by Tolva"))
        + QLatin1String(";\n");

    QStringList inputs{
        QStringLiteral("nixpkgs.url = \"github:NixOS/nixpkgs/nixpkgs-unstable\";"),
        QStringLiteral("nix-darwin.url = \"github:nix-darwin/nix-darwin/master\";"),
        QStringLiteral("nix-darwin.inputs.nixpkgs.follows = \"nixpkgs\";"),
    };
    QStringList parameters{QStringLiteral("self"), QStringLiteral("nixpkgs"), QStringLiteral("nix-darwin")};
    if (hasDotfiles) {
        // dotfiles.flake = false fetches the repository as plain source without evaluating it as a
        // flake; it is passed to outputs as the "dotfiles" parameter that nixHomeFiles uses.
        inputs += {
            QStringLiteral("home-manager.url = \"github:nix-community/home-manager\";"),
            QStringLiteral("home-manager.inputs.nixpkgs.follows = \"nixpkgs\";"),
            QLatin1String("dotfiles.url = ") + quoted(flakeInputURL(setup.dotfiles->repository, setup.dotfiles->ref))
                + u';',
            QStringLiteral("dotfiles.flake = false;"),
        };
        parameters += {QStringLiteral("home-manager"), QStringLiteral("dotfiles")};
    }
    flake += QLatin1String("\n  inputs = {\n") + nixIndent(inputs.join(u'\n'), 4) + QLatin1String("\n  };\n\n");

    flake += QLatin1String("  outputs = { ") + parameters.join(QLatin1String(", ")) + QLatin1String(" }: {\n");
    flake += QLatin1String("    darwinConfigurations.tolva = nix-darwin.lib.darwinSystem {\n"
                           "      modules = [\n"
                           "        {\n");

    // Lines of the first module, built unindented; indenting by 10 places them inside the "{" that
    // sits 8 spaces in.
    QStringList module{
        QLatin1String("nixpkgs.hostPlatform = ") + quoted(hostPlatform) + u';',
        QStringLiteral("system.stateVersion = 6;"),
        QStringLiteral("# Homebrew and preferences apply to this account."),
        QLatin1String("system.primaryUser = ") + quoted(userName) + u';',
        QLatin1String("users.users.") + nixAttributeName(userName) + QLatin1String(".home = ")
            + quoted(QLatin1String("/Users/") + userName) + u';',
        QStringLiteral("# Installed Nix with Determinate Systems' installer? It manages Nix itself:"),
        QStringLiteral("# nix.enable = false;"),
        QLatin1String("homebrew = {\n") + nixIndent(homebrewLines(items, serviceStates).join(u'\n'), 2)
            + QLatin1String("\n};"),
    };
    // Preference lines come after the homebrew block, and the restart script comes last among
    // them.
    module += preferenceLines(setup.macPreferences.value_or(QList<MacPreference>()));
    flake += nixIndent(module.join(u'\n'), 10) + QLatin1String("\n        }\n");

    // Indented 8 so it sits as the next element of the modules list, after the closing brace of
    // the first module.
    if (hasDotfiles)
        flake += nixIndent(homeManagerModule(setup.dotfiles->files, userName), 8) + u'\n';

    flake += QLatin1String("      ];\n"
                           "    };\n"
                           "  };\n"
                           "}\n");
    return flake;
}

} // namespace tolva::NixDarwinFlake
