#pragma once

#include "model/Dotfile.h"
#include "model/MacPreference.h"
#include "model/SavedSetup.h"

#include <QList>
#include <QString>
#include <QStringList>

// Writing a saved setup as a Nix flake for nix-darwin: packages through its
// Homebrew module, preferences as custom user defaults, dotfiles through a
// home-manager module. What nix-darwin can't express is listed in a comment
// at the top. Every operation is pure and never fails.
namespace tolva::NixDarwinFlake {

// The body of a Nix double-quoted string: backslash, quote, line feed,
// carriage return, tab and "${" escaped. Nix strings end at a NUL, so a NUL
// becomes U+FFFD rather than cutting the text short.
QString nixString(const QString& text);
// The name bare when Nix reads it as an identifier, quoted otherwise.
QString nixAttributeName(const QString& name);
// "[ " and the quoted texts separated by spaces, " ]".
QString nixList(const QStringList& texts);
// Every non-empty line prefixed with `count` spaces; empty lines stay empty.
QString nixIndent(const QString& text, int count);
// The attribute set of one defaults domain; `preferences` are that domain's
// preferences with a value, in the setup's order.
QString nixDefaultsDomain(const QString& domain, const QList<MacPreference>& preferences);
// One home.file line per dotfile, sourced from the dotfiles input.
QString nixHomeFiles(const QList<Dotfile>& files);
// The flake input address of a Git repository and an optional branch or tag.
QString flakeInputURL(const QString& repository, const QString& ref);

// The flake.nix text of a setup for the account `userName` on
// `hostPlatform` ("aarch64-darwin" or "x86_64-darwin").
QString nixDarwinFlake(const SavedSetup& setup, const QString& userName, const QString& hostPlatform);

} // namespace tolva::NixDarwinFlake
