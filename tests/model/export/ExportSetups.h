/*
 * Builds SavedSetup values for the export tests: one-line helpers wrap the model's parsing and
 * validation calls so that a whole setup can be written as a literal. All three setups start from
 * emptySetup, so they share one id, one creation time and a name given by the caller. typicalSetup
 * and everythingSetup then overwrite each section. everythingSetup adds duplicates, conflicting
 * policies, services for formulas that are not in the item list, and text that an export format
 * must escape. Every value, including each dotfile id, is computed from fixed inputs, so building
 * the same setup twice gives equal records.
 */
#pragma once

// Setups shared by the export tests: small builders and the three setups
// whose exports are kept as golden files.

#include "model/DotfilePath.h"
#include "model/EditorExtension.h"
#include "model/GlobalPackage.h"
#include "model/SavedSetup.h"

#include <QUuid>

namespace tolva::exporttest {

// The text goes through Ref::parse, the same call that service() uses, so tap-qualified names such
// as "a/b/tool" are built exactly as parsing builds them.
inline Item formula(const QString& text)
{
    return Item::formula(Ref::parse(text));
}

inline Item cask(const QString& text)
{
    return Item::cask(Ref::parse(text));
}

// App Store items take a qint64 id, so ids above 2147483647, such as 2222222222 in
// everythingSetup, fit without narrowing. The name is free text.
inline Item app(qint64 id, const QString& name)
{
    return Item::mas(id, name);
}

// Brace initialisation fills the record in the order its type declares, so the argument order here
// must follow that order.
inline PackagePolicy policy(const Item& item, PackagePolicy::Rule rule)
{
    return {item, rule};
}

inline ServicePolicy service(const QString& formulaText, ServiceState state)
{
    return {Ref::parse(formulaText), state};
}

// Records go through validateIdentifier rather than being built directly, so the tests see
// extensions in the form that validation returns.
inline EditorExtension extension(Editor editor, const QString& identifier)
{
    return EditorExtension::validateIdentifier(editor, identifier);
}

inline GlobalPackage package(PackageManager manager, const QString& name)
{
    return GlobalPackage::validateName(manager, name);
}

// The id is a version-5 UUID of source + destination under the null namespace. The same pair
// therefore gets the same id on every run, and golden exports do not change from one run to the
// next.
inline Dotfile dotfile(const QString& source, const QString& destination, Dotfile::Mode mode = Dotfile::Mode::link)
{
    return {QUuid::createUuidV5(QUuid(), source + destination), DotfilePath::validated(source),
            DotfilePath::validated(destination), mode};
}

// Leaving the value out gives a preference with no value. The flake tests expect such a preference
// to be noted as a defaults delete rather than written to a domain.
inline MacPreference preference(const QString& domain, const QString& key,
                                 std::optional<MacPreferenceValue> value = std::nullopt)
{
    return {domain, key, std::move(value)};
}

// One fixed id that every setup built here carries.
inline const QUuid setupId = QUuid(QStringLiteral("8b0d2a6e-3c1f-4e8a-9b7d-5f2e1c4a6b90"));

// A setup with a name and nothing else.
inline SavedSetup emptySetup(const QString& name = QStringLiteral("Empty"))
{
    // Only id, name and createdAt are set. Every other section keeps the default that SavedSetup
    // gives it, and the flake tests treat that default as empty.
    SavedSetup setup;
    setup.id = setupId;
    setup.name = name;
    // A fixed timestamp keeps exports independent of the clock.
    setup.createdAt = Timestamp{700000000};
    return setup;
}

// What a developer's laptop setup usually holds.
inline SavedSetup typicalSetup()
{
    // Reuses emptySetup so that id and timestamp match the other setups, then fills every section
    // with one or two entries.
    SavedSetup setup = emptySetup(QStringLiteral("Work laptop"));
    setup.items = {formula(QStringLiteral("git")),      formula(QStringLiteral("gh")),
                   formula(QStringLiteral("node")),     formula(QStringLiteral("postgresql@16")),
                   cask(QStringLiteral("firefox")),     cask(QStringLiteral("visual-studio-code")),
                   app(497799835, QStringLiteral("Xcode"))};
    // The keepUpdated policy and the atLogin service below name formulas that are also in items,
    // so each rule has a listed package to act on.
    setup.policies = QList<PackagePolicy>{policy(formula(QStringLiteral("node")), PackagePolicy::Rule::keepUpdated)};
    setup.services = QList<ServicePolicy>{service(QStringLiteral("postgresql@16"), ServiceState::atLogin)};
    setup.extensions = QList<EditorExtension>{extension(Editor::vscode, QStringLiteral("ms-python.python"))};
    setup.packages = QList<GlobalPackage>{package(PackageManager::npm, QStringLiteral("typescript"))};
    // An empty QString ref is the case that flakeInputURL writes with no "?ref=" query.
    setup.dotfiles = DotfilesConfiguration{QStringLiteral("https://github.com/alex/dotfiles.git"), QString(),
                                           {dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc")),
                                            dotfile(QStringLiteral("gitconfig"), QStringLiteral(".gitconfig"))}};
    // One boolean and one integer value, each in a different domain.
    setup.macPreferences = QList<MacPreference>{
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("autohide"), MacPreferenceValue::boolean(true)),
        preference(QStringLiteral("NSGlobalDomain"), QStringLiteral("KeyRepeat"), MacPreferenceValue::integer(2)),
    };
    return setup;
}

// Awkward text where the setup allows any: quotes, colons, leading dashes,
// template braces, "${", unicode, line breaks and control characters.
inline const QString awkwardText = QString::fromUtf8("- leading dash: \"quoted\" 'single' ${HOME} {{ lookup('env', 'HOME') }} "
                                                     "%{x} \\ back/slash \xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8D\xBA")
    + QChar(0x01) + QChar(0x7F) + QChar(0x85) + QChar(0x9F) + QChar(0x2028) + QLatin1String(" tab\there\nnew line\r\n#end");

// Every section, with awkward text wherever the records accept it.
inline SavedSetup everythingSetup()
{
    // The name mixes quotes, template braces, a percent sign, control characters and a line break.
    // The header comment and the Nix description must each deal with these in their own way.
    SavedSetup setup = emptySetup(QString::fromUtf8("Everything: \"Mac\" {{ setup }} - 100% \xC3\xBCn\xC3\xAF" "code")
                                  + QChar(0x01) + QChar(0x85) + QLatin1String("# last\nline"));
    // These are held as constants so that the policies below refer to the same Item values as the
    // item list.
    const Item xcode = app(497799835, QStringLiteral("Xcode"));
    const Item awkwardApp = app(1111111111, awkwardText);
    // 2222222222 and 3333333333 are above 2147483647, so they depend on app() taking a qint64.
    const Item oldApp = app(2222222222, QStringLiteral("Old: app"));
    const Item updatedApp = app(3333333333, QStringLiteral("- Dash app"));
    // Covers a tap-qualified formula, a formula that only a remove policy refers to, a repeated
    // formula, a tap-qualified cask and App Store apps with awkward names.
    setup.items = {
        formula(QStringLiteral("git")),
        formula(QStringLiteral("hashicorp/tap/terraform")),
        formula(QStringLiteral("wget")),
        formula(QStringLiteral("node")),
        formula(QStringLiteral("gone/away/gizmo")),
        formula(QStringLiteral("postgresql@16")),
        formula(QStringLiteral("redis")),
        formula(QStringLiteral("git")), // listed twice
        cask(QStringLiteral("firefox")),
        cask(QStringLiteral("visual-studio-code")),
        cask(QStringLiteral("zoom")),
        cask(QStringLiteral("skype")),
        cask(QStringLiteral("homebrew/cask-fonts/font-fira-code")),
        xcode,
        awkwardApp,
        oldApp,
        updatedApp,
    };
    // node and gone/away/gizmo are listed items with remove rules. wget has two rules, so its
    // order in this list matters.
    setup.policies = QList<PackagePolicy>{
        policy(formula(QStringLiteral("hashicorp/tap/terraform")), PackagePolicy::Rule::keepUpdated),
        policy(formula(QStringLiteral("wget")), PackagePolicy::Rule::hold),
        policy(formula(QStringLiteral("node")), PackagePolicy::Rule::remove),
        policy(formula(QStringLiteral("gone/away/gizmo")), PackagePolicy::Rule::remove),
        policy(formula(QStringLiteral("wget")), PackagePolicy::Rule::remove), // the first policy decides
        policy(cask(QStringLiteral("visual-studio-code")), PackagePolicy::Rule::keepUpdated),
        policy(cask(QStringLiteral("zoom")), PackagePolicy::Rule::hold),
        policy(cask(QStringLiteral("skype")), PackagePolicy::Rule::remove),
        policy(oldApp, PackagePolicy::Rule::remove),
        policy(updatedApp, PackagePolicy::Rule::keepUpdated),
    };
    // mysql and nginx are not in items. The flake tests show that a stopped service is still
    // noted, while an atLogin service with no listed formula is dropped.
    setup.services = QList<ServicePolicy>{
        service(QStringLiteral("postgresql@16"), ServiceState::atLogin),
        service(QStringLiteral("redis"), ServiceState::running),
        service(QStringLiteral("mysql"), ServiceState::stopped),
        service(QStringLiteral("nginx"), ServiceState::atLogin),
    };
    // Extensions for two editors, with the Editor::cursor entry first so that the exporter's fixed
    // note order can be seen.
    setup.extensions = QList<EditorExtension>{
        extension(Editor::cursor, QStringLiteral("esbenp.prettier-vscode")),
        extension(Editor::vscode, QStringLiteral("ms-python.python")),
        extension(Editor::vscode, QStringLiteral("rust-lang.rust-analyzer")),
    };
    // Four package managers in mixed order, with npm used twice.
    setup.packages = QList<GlobalPackage>{
        package(PackageManager::cargo, QStringLiteral("ripgrep")),
        package(PackageManager::npm, QStringLiteral("@angular/cli")),
        package(PackageManager::uv, QStringLiteral("ruff")),
        package(PackageManager::pipx, QStringLiteral("black")),
        package(PackageManager::npm, QStringLiteral("typescript")),
    };
    // A repository written without a scheme, and a ref holding '/' and '&'. flakeInputURL keeps
    // the '/' and percent-encodes the '&' as %26.
    setup.dotfiles = DotfilesConfiguration{
        QStringLiteral("git@github.com:alex/dotfiles.git"), QStringLiteral("release/2024&co"),
        {
            dotfile(QStringLiteral("zsh/zshrc"), QStringLiteral(".zshrc")),
            dotfile(QStringLiteral("nvim"), QStringLiteral(".config/nvim"), Dotfile::Mode::copy),
            dotfile(QStringLiteral("git/config"), QStringLiteral(".config/git/config")),
            dotfile(QString::fromUtf8("odd/${x} \"q\": {{ y }} \xC3\xA9%.txt"),
                    QString::fromUtf8("Library/Application Support/w\xC3\xABird \"name\": {{ x }} ${HOME} 100%.txt"),
                    Dotfile::Mode::copy),
            dotfile(QStringLiteral("code/settings.json"),
                    QStringLiteral("Library/Application Support/Code/User/settings.json")),
        }};
    // The decimals 48, 1e-05 and -1.5e300 exercise decimalText, giving "48.0", "1.0e-05" and
    // "-1.5e+300". The keys "9lives", "in" and "{{ key }}" exercise attribute quoting. The two
    // entries without a value are resets.
    setup.macPreferences = QList<MacPreference>{
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("autohide"), MacPreferenceValue::boolean(true)),
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("tilesize"), MacPreferenceValue::integer(48)),
        preference(QStringLiteral("NSGlobalDomain"), QStringLiteral("KeyRepeat"), MacPreferenceValue::integer(-2)),
        preference(QStringLiteral("NSGlobalDomain"), QStringLiteral("AppleShowAllExtensions"),
                   MacPreferenceValue::boolean(false)),
        preference(QStringLiteral("com.apple.finder"), QStringLiteral("ShowPathbar")),
        preference(QStringLiteral("com.example.awkward"), QStringLiteral("- key: with colon"),
                   MacPreferenceValue::string(awkwardText)),
        preference(QStringLiteral("com.example.awkward"), QStringLiteral("in"), MacPreferenceValue::decimal(0.5)),
        preference(QStringLiteral("com.example.awkward"), QStringLiteral("9lives"),
                   MacPreferenceValue::decimal(48)),
        preference(QStringLiteral("com.example.awkward"), QStringLiteral("tiny"),
                   MacPreferenceValue::decimal(1e-05)),
        preference(QStringLiteral("com.example.awkward"), QStringLiteral("huge"),
                   MacPreferenceValue::decimal(-1.5e300)),
        preference(QStringLiteral("com.example.awkward"), QStringLiteral("{{ key }}"),
                   MacPreferenceValue::string(QStringLiteral("${not} a {{ template }}"))),
        preference(QStringLiteral("com.example.awkward"), QStringLiteral("gone")),
    };
    return setup;
}

} // namespace tolva::exporttest
