/*
 * Tests GlobalPackage's two entry points, one for names a person types and one for listings a
 * package manager prints. validateName checks a name by its PackageManager's own rule and throws a
 * DeveloperError naming that manager. parseInstalled reads installed names from a listing: npm and
 * pipx listings are JSON, while uv and cargo listings are plain lines. JSON of the wrong shape
 * yields an empty list, and text that isn't JSON throws JsonError. The text listings never throw.
 */
#include "model/DeveloperError.h"
#include "model/GlobalPackage.h"
#include "model/Json.h"

#include "TestHome.h"

#include <gtest/gtest.h>

using namespace tolva;
using tolva::testing::fixturePath;
using tolva::testing::readFile;

namespace {

// npm names stay lower-case and may carry a scope, as in "@types/node". pipx, uv and cargo names
// keep their case, as "Ruff" shows. Every manager trims surrounding whitespace, including a
// no-break space.
TEST(GlobalPackageValidate, AcceptsByTheManagersRule)
{
    const struct {
        PackageManager manager;
        const char* text;
        const char* name;
    } cases[] = {
        {PackageManager::npm, "typescript", "typescript"},
        {PackageManager::npm, " @types/node\t", "@types/node"},
        {PackageManager::npm, "@angular/cli", "@angular/cli"},
        {PackageManager::npm, "~tilde.pkg_x-y", "~tilde.pkg_x-y"},
        {PackageManager::pipx, "Ruff", "Ruff"},
        {PackageManager::pipx, "\u00a0zope.interface ", "zope.interface"},
        {PackageManager::uv, "Ruff", "Ruff"},
        {PackageManager::uv, "pre_commit", "pre_commit"},
        {PackageManager::cargo, "cargo-edit", "cargo-edit"},
        {PackageManager::cargo, "Inflector_x", "Inflector_x"},
    };
    for (const auto& c : cases) {
        const GlobalPackage package = GlobalPackage::validateName(c.manager, QString::fromUtf8(c.text));
        EXPECT_EQ(package, (GlobalPackage{c.manager, QString::fromUtf8(c.name)})) << c.text;
    }
}

// Each manager has its own example in the sentence, and cargo is written "Cargo". Refused forms
// include upper case or scoped paths with two slashes for npm, version or URL specifiers, anything
// starting with a hyphen that would read as a flag, and a trailing newline. For cargo, a name
// starting with an underscore is refused too.
TEST(GlobalPackageValidate, RejectsWithTheManagersSentence)
{
    const struct {
        PackageManager manager;
        const char* text;
        const char* sentence;
    } cases[] = {
        {PackageManager::npm, "TypeScript", "“TypeScript” isn't a npm package name, such as typescript."},
        {PackageManager::npm, " @Scope/x ", "“@Scope/x” isn't a npm package name, such as typescript."},
        {PackageManager::npm, "@scope/a/b", "“@scope/a/b” isn't a npm package name, such as typescript."},
        {PackageManager::npm, "@scope/", "“@scope/” isn't a npm package name, such as typescript."},
        {PackageManager::npm, "-g", "“-g” isn't a npm package name, such as typescript."},
        {PackageManager::npm, "typescript@latest", "“typescript@latest” isn't a npm package name, such as typescript."},
        {PackageManager::npm, "", "“” isn't a npm package name, such as typescript."},
        {PackageManager::pipx, "ruff==0.4.4", "“ruff==0.4.4” isn't a pipx package name, such as ruff."},
        {PackageManager::pipx, "git+https://example.com/x", "“git+https://example.com/x” isn't a pipx package name, such as ruff."},
        {PackageManager::uv, "--with", "“--with” isn't a uv package name, such as ruff."},
        {PackageManager::uv, "ruff\n", "“ruff\n” isn't a uv package name, such as ruff."},
        {PackageManager::cargo, "ripgrep.x", "“ripgrep.x” isn't a Cargo package name, such as ripgrep."},
        {PackageManager::cargo, "--git", "“--git” isn't a Cargo package name, such as ripgrep."},
        {PackageManager::cargo, "_x", "“_x” isn't a Cargo package name, such as ripgrep."},
    };
    for (const auto& c : cases) {
        try {
            GlobalPackage::validateName(c.manager, QString::fromUtf8(c.text));
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const DeveloperError& error) {
            EXPECT_EQ(error.sentence, QString::fromUtf8(c.sentence)) << c.text;
            EXPECT_EQ(userMessage(error), error.sentence);
        }
    }
}

// Takes the list by value and sorts the copy, so the expected list doesn't depend on the order
// parseInstalled returns names.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// The fixture's dependency keys give the names, except npm and corepack, which are left out.
TEST(GlobalPackageParseInstalled, NpmLeavesOutNpmAndCorepack)
{
    const QStringList names
        = GlobalPackage::parseInstalled(readFile(fixturePath("developer/npm-ls-global.json")), PackageManager::npm);
    EXPECT_EQ(sorted(names), (QStringList{"@angular/cli", "typescript"}));
}

// Names come from the keys of the listing's venvs object, with their case kept, so "Ruff" stays
// capitalised.
TEST(GlobalPackageParseInstalled, PipxNamesAreTheVenvKeys)
{
    const QStringList names
        = GlobalPackage::parseInstalled(readFile(fixturePath("developer/pipx-list.json")), PackageManager::pipx);
    EXPECT_EQ(sorted(names), (QStringList{"Ruff", "black"}));
}

// Each listing parses as JSON but doesn't hold the expected object. Cases include no dependencies
// key, dependencies as an array, a top-level array, only npm and corepack, a "venv" key instead of
// "venvs", a null venvs and a bare string. All give an empty list, not an error.
TEST(GlobalPackageParseInstalled, JsonListingsOfAnotherShapeGiveNothing)
{
    const struct {
        PackageManager manager;
        const char* listing;
    } cases[] = {
        {PackageManager::npm, "{\n  \"name\": \"lib\"\n}\n"},
        {PackageManager::npm, R"({"dependencies": ["typescript"]})"},
        {PackageManager::npm, R"([{"dependencies": {"typescript": {}}}])"},
        {PackageManager::npm, R"({"dependencies": {"npm": {}, "corepack": {}}})"},
        {PackageManager::pipx, R"({"venv": {"ruff": {}}})"},
        {PackageManager::pipx, R"({"venvs": null})"},
        {PackageManager::pipx, R"("venvs")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobalPackage::parseInstalled(c.listing, c.manager), QStringList()) << c.listing;
    EXPECT_EQ(GlobalPackage::parseInstalled(readFile(fixturePath("developer/npm-ls-global-empty.json")),
                                            PackageManager::npm),
              QStringList());
}

// Empty text, an npm error line and truncated JSON all fail with dataCorrupted, for both npm and
// pipx.
TEST(GlobalPackageParseInstalled, JsonListingsThatAreNotJsonThrow)
{
    for (PackageManager manager : {PackageManager::npm, PackageManager::pipx}) {
        for (const char* listing : {"", "npm ERR! code ELSPROBLEMS", "{\"dependencies\": {"}) {
            try {
                GlobalPackage::parseInstalled(listing, manager);
                ADD_FAILURE() << "read " << listing;
            } catch (const JsonError& error) {
                EXPECT_EQ(error.kind, JsonError::Case::dataCorrupted);
            }
        }
    }
}

// Text listings keep the order in which names appear, so these lists aren't sorted.
TEST(GlobalPackageParseInstalled, TextListingsOfUvAndCargo)
{
    EXPECT_EQ(GlobalPackage::parseInstalled(readFile(fixturePath("developer/uv-tool-list.txt")), PackageManager::uv),
              (QStringList{"black", "ruff", "httpie"}));
    EXPECT_EQ(GlobalPackage::parseInstalled(readFile(fixturePath("developer/cargo-install-list.txt")),
                                            PackageManager::cargo),
              (QStringList{"cargo-edit", "ripgrep", "bat"}));
}

// A line counts only when it starts with the name, followed by one or more spaces and a lower-case
// "v". A trailing colon is allowed. Leading spaces, a dash, a missing or bare version, "V" and a
// tab separator all drop the line. The last case shows that vertical tab, form feed, carriage
// return, NEL, LS and PS each end a line.
TEST(GlobalPackageParseInstalled, TextListingLineRules)
{
    const struct {
        const char* line;
        QStringList names;
    } cases[] = {
        {"ripgrep v14.1.0", {"ripgrep"}},
        {"ripgrep v14.1.0:", {"ripgrep"}},
        {"ripgrep    v14.1.0   ", {"ripgrep"}},
        {"  ripgrep v14.1.0", {}},
        {"- ripgrep v14.1.0", {}},
        {"ripgrep", {}},
        {"ripgrep 14.1.0", {}},
        {"ripgrep V14.1.0", {}},
        {"ripgrep\tv14.1.0", {}},
        {"No tools installed", {}},
        {"a v1\x0b" "b v2\x0c" "c v3\r" "d v4\xc2\x85" "e v5\xe2\x80\xa8" "f v6\xe2\x80\xa9" "g v7",
         {"a", "b", "c", "d", "e", "f", "g"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GlobalPackage::parseInstalled(c.line, PackageManager::cargo), c.names) << c.line;
        EXPECT_EQ(GlobalPackage::parseInstalled(c.line, PackageManager::uv), c.names) << c.line;
    }
}

TEST(GlobalPackageParseInstalled, TextListingThatIsNotUtf8NeverFails)
{
    const QStringList names = GlobalPackage::parseInstalled("bad\xff name v1\nok v2\n", PackageManager::uv);
    EXPECT_EQ(names, (QStringList{"ok"}));
    EXPECT_EQ(GlobalPackage::parseInstalled("na\xffme v1\n", PackageManager::cargo),
              (QStringList{QStringLiteral("na\ufffdme")}));
}

} // namespace
