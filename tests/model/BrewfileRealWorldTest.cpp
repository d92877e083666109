/*
 * Parses Brewfile fixtures shaped like real ones into items, lines skipped as written, and a count
 * of ignored options. It also checks that an exported file reads back and exports to the same
 * text. fixtureText reads a file under the brewfile fixtures as UTF-8.
 */
#include "model/Brewfile.h"

#include "TestHome.h"

#include "TestItems.h"

#include <gtest/gtest.h>

using namespace tolva;
using tolva::testing::app;
using tolva::testing::cask;
using tolva::testing::formula;
using tolva::testing::fixturePath;
using tolva::testing::readFile;

namespace {

QString fixtureText(const char* name)
{
    // UTF-8 decoding keeps non-ASCII app names, such as the en dash in one below, intact.
    return QString::fromUtf8(readFile(fixturePath(QStringLiteral("brewfile/") + QString::fromUtf8(name))));
}

// The shape `brew bundle dump --describe` writes: taps first, a description
// comment above each package, options kept from the install, and lines of
// other tools at the end.
TEST(BrewfileRead, BundleDumpWithDescriptions)
{
    const Brewfile::Import read = Brewfile::parse(fixtureText("dump.Brewfile"));
    EXPECT_EQ(read.items, (QList<Item>{
                              formula("openssl@3"),
                              formula("python@3.12"),
                              formula("neovim"),
                              formula("postgresql@14"),
                              formula("redis"),
                              formula("mongodb/brew/mongodb-community"),
                              formula("mas"),
                              cask("firefox"),
                              cask("font-hack-nerd-font"),
                              cask("ngrok"),
                              app(937984704, "Amphetamine"),
                              app(973134470, "Be Focused \u2013 Focus Timer"),
                              app(1295203466, "Microsoft Remote Desktop"),
                              app(1289583905, "Pixelmator Pro"),
                          }));
    // Lines for other tools are not items; they are reported exactly as written.
    EXPECT_EQ(read.skipped, (QStringList{R"(vscode "dbaeumer.vscode-eslint")", R"(vscode "ms-python.python")"}));
    // Options on a package line are dropped and counted, while the package is still read.
    EXPECT_EQ(read.optionsIgnored, 4);
}

// A Brewfile written by hand with Ruby in it: nothing is evaluated, and every
// line whose meaning depends on Ruby is reported as it stands.
TEST(BrewfileRead, HandwrittenWithRuby)
{
    const Brewfile::Import read = Brewfile::parse(fixtureText("handwritten.Brewfile"));
    EXPECT_EQ(read.items, (QList<Item>{
                              formula("python@3.12"),
                              formula("railwaycat/emacsmacport/emacs-mac"),
                              formula("gnu-sed"),
                              formula("neovim"),
                              formula("user/private/internal-cli"),
                              formula("yt-dlp"),
                              cask("docker"),
                              cask("rectangle"),
                              cask("visual-studio-code"),
                              cask("iterm2"),
                              app(441258766, "Magnet"),
                              app(1451685025, "WireGuard"),
                              app(1091189122, "Bear"),
                          }));
    // Lines that use interpolation, conditions, loops, method calls or a tap with a second
    // argument are reported whole. So are mas lines with an extra argument or a quoted id.
    EXPECT_EQ(read.skipped, (QStringList{
                                R"(cask_args appdir: "~/Applications")",
                                R"(tap "user/private", "git@github.com:user/homebrew-private.git")",
                                R"(%w[git jq fzf].each { |name| brew name })",
                                R"(args: ["with-native-comp", "with-starter"])",
                                R"(brew "ffmpeg" if ENV["WITH_MEDIA"])",
                                R"(cask "font-#{ENV.fetch("FONT", "fira-code")}")",
                                R"(cask "little-snitch" unless ENV["CI"])",
                                R"(mas "Slack for Desktop", id: 803453959, version: "4.0")",
                                R"(mas "Old app", id: "1234")",
                                R"(instance_eval(File.read("Brewfile.local")) if File.exist?("Brewfile.local"))",
                            }));
    EXPECT_EQ(read.optionsIgnored, 4);
}

TEST(BrewfileRead, ExportedGoldenFileReadsBack)
{
    const Brewfile::Import read = Brewfile::parse(fixtureText("export.Brewfile"));
    // A name holding escaped quotes, a hash and a backslash reads back whole, so the hash inside
    // quotes is not taken as a comment.
    EXPECT_EQ(read.items, (QList<Item>{
                              formula("git"),
                              formula("hashicorp/tap/terraform"),
                              formula("mas"),
                              cask("firefox"),
                              cask("acme/tools/widget"),
                              cask("hashicorp/tap/vagrant-vmware-utility"),
                              app(904280696, "Things 3"),
                              app(123, "Say \"Hi\" #1 \\o/"),
                              app(497799835, "Xcode"),
                          }));
    // The exported file has nothing skipped and no options.
    EXPECT_TRUE(read.skipped.isEmpty());
    EXPECT_EQ(read.optionsIgnored, 0);
    // What was read exports to the same bytes.
    EXPECT_EQ(Brewfile::exportText(read.items), fixtureText("export.Brewfile"));
}

} // namespace
