#include "model/Dotfile.h"
#include "model/DotfilePath.h"
#include "model/DotfilesConfiguration.h"
#include "model/DotfilesError.h"
#include "model/Json.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

const QString pathMessage = QStringLiteral("Use a relative path such as .zshrc or .config/nvim, without ~/, .. or .git.");
const QString repositoryMessage = QStringLiteral("Enter an HTTPS or SSH Git URL, or choose a local repository.");
const QString passwordMessage = QStringLiteral(
    "Remove the password from the repository address: it would be saved with the setup and shown in exported files "
    "and run output. Use an SSH key or a Git credential helper instead.");
const QString refMessage
    = QStringLiteral("Enter a branch or tag name that Git accepts, or leave it empty to use the default branch.");

Dotfile dotfile(const QString& source, const QString& destination, Dotfile::Mode mode = Dotfile::Mode::link)
{
    return {QUuid::createUuid(), DotfilePath::validated(source), DotfilePath::validated(destination), mode};
}

DotfilesConfiguration configuration(const QString& repository, const QString& ref = {}, QList<Dotfile> files = {})
{
    return {repository, ref, std::move(files)};
}

// The sentence of the DotfilesError thrown by `run`, or "no error".
template <typename Run>
QString invalidMessage(Run&& run)
{
    try {
        run();
    } catch (const DotfilesError& error) {
        EXPECT_EQ(error.kind, DotfilesError::Case::invalid);
        EXPECT_EQ(userMessage(error), error.text);
        return error.text;
    }
    return QStringLiteral("no error");
}

TEST(DotfilePathValidate, AcceptsRelativePathsUnchanged)
{
    for (const char* text : {".zshrc", ".config/nvim", "a/.../b", ".gitconfig", ".git-credentials", "dir/.gitignore",
                             "with space/file", "caf\u00e9", "a-b/c-"}) {
        const QString given = QString::fromUtf8(text);
        EXPECT_EQ(DotfilePath::validated(given).value(), given) << text;
    }
}

TEST(DotfilePathValidate, RejectsEverythingOutsideTheFolderOrInsideGit)
{
    for (const char* text : {"", "~/.zshrc", "~", "/etc/hosts", "a//b", "a/", "./a", "a/../b", "..", ".git",
                             "repo/.GIT/config", "a\tb", "a\nb", "a\u200bb",
                             // a part that would read as an option to the tools
                             "-rf", "dir/--force", "-"}) {
        EXPECT_EQ(invalidMessage([&] { DotfilePath::validated(QString::fromUtf8(text)); }), pathMessage) << text;
    }
}

TEST(DotfilePathValidate, NothingIsTrimmed)
{
    EXPECT_EQ(DotfilePath::validated(QStringLiteral(" .zshrc ")).value(), QStringLiteral(" .zshrc "));
}

TEST(DotfilesValidate, AcceptedRepositoriesComeBackTrimmed)
{
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"https://github.com/me/dotfiles.git", "https://github.com/me/dotfiles.git"},
        {"  https://github.com/me/dotfiles\n", "https://github.com/me/dotfiles"},
        {"ssh://git@github.com/me/dotfiles.git", "ssh://git@github.com/me/dotfiles.git"},
        {"ssh://git@example.com:2222/me/dotfiles.git", "ssh://git@example.com:2222/me/dotfiles.git"},
        {"git@github.com:me/dotfiles.git", "git@github.com:me/dotfiles.git"},
        {"\tgit@github.com:me/dotfiles.git ", "git@github.com:me/dotfiles.git"},
        {"file:///Users/me/dotfiles", "file:///Users/me/dotfiles"},
        {"https://me@github.com/me/dotfiles.git", "https://me@github.com/me/dotfiles.git"},
        {"https://ghpages@github.com/me/dotfiles.git", "https://ghpages@github.com/me/dotfiles.git"},
    };
    for (const auto& c : cases) {
        const DotfilesConfiguration result = configuration(QString::fromUtf8(c.given)).validated();
        EXPECT_EQ(result.repository, QString::fromUtf8(c.expected)) << c.given;
    }
}

TEST(DotfilesValidate, RejectedRepositories)
{
    for (const char* text : {"http://github.com/me/dotfiles", "https:///path", "https:github.com/me/dotfiles",
                             "/Users/me/dotfiles", "", "   ", "https://github.com/me\n/dotfiles",
                             "git@github.com:me\n/dotfiles", "HTTPS://github.com/me/dotfiles", "ftp://example.com/x",
                             "github.com/me/dotfiles", "git@github.com", "https://github.com/me/dot files",
                             // hosts that would read as an option to git or ssh
                             "ssh://-oProxyCommand=touch%20x/me/dotfiles", "https://-x/me/dotfiles",
                             "ssh://-oProxyCommand=x@github.com/me/dotfiles",
                             "git@-oProxyCommand=x:me/dotfiles"}) {
        EXPECT_EQ(invalidMessage([&] { configuration(QString::fromUtf8(text)).validated(); }), repositoryMessage)
            << text;
    }
}

TEST(DotfilesValidate, RefusesAPasswordInTheAddress)
{
    for (const char* text : {"https://me:ghp_secret@github.com/me/dotfiles.git", "ssh://git:secret@host/me/dotfiles",
                             "https://:token@github.com/me/dotfiles.git",
                             // access tokens in the user's place
                             "https://ghp_abc123@github.com/me/dotfiles.git", "https://gho_abc@github.com/me/d.git",
                             "https://ghu_abc@github.com/me/d.git", "ssh://ghs_abc@github.com/me/d.git",
                             "https://github_pat_11AB_cd@github.com/me/dotfiles.git",
                             "https://glpat-xyz@gitlab.com/me/dotfiles.git"}) {
        EXPECT_EQ(invalidMessage([&] { configuration(QString::fromUtf8(text)).validated(); }), passwordMessage)
            << text;
    }
}

TEST(DotfilesValidate, AcceptsGitBranchAndTagNames)
{
    for (const char* ref : {"", "main", "feature/new-shell", "v1.2.3", "release-2024", "refs/tags/v1", "caf\u00e9",
                            "a@b", "  main\n"}) {
        const DotfilesConfiguration result
            = configuration(QStringLiteral("https://github.com/me/dotfiles"), QString::fromUtf8(ref)).validated();
        EXPECT_EQ(result.ref, QString::fromUtf8(ref).trimmed()) << ref;
    }
}

TEST(DotfilesValidate, RejectsRefsGitWouldRefuseOrReadAsOptions)
{
    for (const char* ref : {"-b", "--upload-pack=x", "a..b", "a b", "a~1", "a^", "a:b", "a?", "a*", "a[b", "a\\b",
                            "/main", "main/", "a//b", "main.", ".hidden", "dir/.hidden", "main.lock", "a/b.lock",
                            "@", "a@{1}", "a\tb", "a\u007fb", "a\nb", "a\u200bb"}) {
        EXPECT_EQ(invalidMessage([&] {
                      configuration(QStringLiteral("https://github.com/me/dotfiles"), QString::fromUtf8(ref))
                          .validated();
                  }),
                  refMessage)
            << ref;
    }
}

TEST(DotfilesValidate, OverlappingDestinationsNameTheLaterFirst)
{
    const QString repository = QStringLiteral("https://github.com/me/dotfiles");
    const struct {
        const char* earlier;
        const char* later;
    } overlapping[] = {{".config", ".config/nvim"},
                       {".config/nvim", ".config"},
                       {".zshrc", ".ZSHRC"},
                       // One name composed and decomposed, and in either case.
                       {"Caf\u00e9.txt", "Cafe\u0301.txt"},
                       {".config/Caf\u00c9", ".config/cafe\u0301/init"}};
    for (const auto& c : overlapping) {
        const QString earlier = QString::fromUtf8(c.earlier);
        const QString later = QString::fromUtf8(c.later);
        const auto files = QList<Dotfile>{dotfile(QStringLiteral("x"), QStringLiteral(".other")),
                                          dotfile(QStringLiteral("a"), earlier), dotfile(QStringLiteral("b"), later)};
        EXPECT_EQ(invalidMessage([&] { configuration(repository, {}, files).validated(); }),
                  QStringLiteral("Destinations overlap: ~/") + later + QStringLiteral(" and ~/") + earlier
                      + QStringLiteral(". Choose separate files or folders."));
    }

    const auto separate = QList<Dotfile>{dotfile(QStringLiteral("a"), QStringLiteral(".config")),
                                         dotfile(QStringLiteral("b"), QStringLiteral(".config2")),
                                         dotfile(QStringLiteral("c"), QStringLiteral(".configx/nvim"))};
    EXPECT_EQ(configuration(repository, {}, separate).validated().files, separate);
    EXPECT_TRUE(configuration(repository).validated().files.isEmpty());
}

TEST(DotfilesJson, RoundTrip)
{
    const DotfilesConfiguration original
        = configuration(QStringLiteral("git@github.com:me/dotfiles.git"), QStringLiteral("main"),
                        {dotfile(QStringLiteral("zsh/.zshrc"), QStringLiteral(".zshrc")),
                         dotfile(QStringLiteral("nvim"), QStringLiteral(".config/nvim"), Dotfile::Mode::copy)});
    const QJsonValue encoded = original.encode();
    const DotfilesConfiguration read = DotfilesConfiguration::decode(json::parse(json::writeIndented(encoded)));
    EXPECT_EQ(read, original);
    EXPECT_EQ(qHash(read), qHash(original));

    const QJsonObject file = encoded.toObject().value("files").toArray().at(1).toObject();
    EXPECT_EQ(file.keys(), (QStringList{"destination", "id", "mode", "source"}));
    EXPECT_EQ(file.value("mode").toString(), "copy");
    EXPECT_EQ(file.value("source").toString(), "nvim");
    EXPECT_EQ(file.value("id").toString(), original.files[1].id.toString(QUuid::WithoutBraces).toUpper());
}

TEST(DotfilesJson, ReadingDoesNotValidateTheConfiguration)
{
    const auto read = DotfilesConfiguration::decode(
        json::parse(R"({"repository":"  http://nope ","ref":"-x","files":[]})"));
    EXPECT_EQ(read.repository, QStringLiteral("  http://nope "));
    EXPECT_EQ(read.ref, QStringLiteral("-x"));
}

TEST(DotfilesJson, BadPathFailsTheWholeDocumentWithThePathMessage)
{
    const QByteArray document = R"({"repository":"https://github.com/me/d","ref":"","files":[
        {"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","source":".zshrc","destination":".zshrc","mode":"link"},
        {"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF","source":"../x","destination":".x","mode":"copy"}]})";
    EXPECT_EQ(invalidMessage([&] { DotfilesConfiguration::decode(json::parse(document)); }), pathMessage);
}

TEST(DotfilesJson, RequiredKeysAndModeTexts)
{
    const QJsonObject valid = json::parse(
        R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","source":"a","destination":"b","mode":"link"})").toObject();
    EXPECT_EQ(Dotfile::decode(valid).mode, Dotfile::Mode::link);
    for (const char* key : {"id", "source", "destination", "mode"}) {
        QJsonObject missing = valid;
        missing.remove(QString::fromLatin1(key));
        EXPECT_THROW(Dotfile::decode(missing), JsonError) << key;
    }
    for (const char* mode : {"Link", "symlink", ""}) {
        QJsonObject wrong = valid;
        wrong["mode"] = QString::fromLatin1(mode);
        EXPECT_THROW(Dotfile::decode(wrong), JsonError) << mode;
    }
    for (const char* key : {"repository", "ref", "files"}) {
        QJsonObject object = configuration(QStringLiteral("https://h/x")).encode().toObject();
        object.remove(QString::fromLatin1(key));
        EXPECT_THROW(DotfilesConfiguration::decode(object), JsonError) << key;
    }
}

TEST(DotfilesErrorDescription, EveryCase)
{
    EXPECT_EQ(DotfilesError::invalid(QStringLiteral("Bad.")).description(), QStringLiteral("Bad."));
    EXPECT_EQ(DotfilesError::restore(QStringLiteral("Couldn’t copy.")).description(), QStringLiteral("Couldn’t copy."));
    const DotfilesError changed = DotfilesError::changed(QStringLiteral("/Users/me/.zshrc"));
    EXPECT_EQ(userMessage(changed),
              QStringLiteral("/Users/me/.zshrc changed since the preview. Close the preview and check the changes again."));
    EXPECT_EQ(changed.kind, DotfilesError::Case::changed);
}

TEST(DotfileHash, CoversEveryField)
{
    const Dotfile base = dotfile(QStringLiteral("a"), QStringLiteral("b"));
    QList<Dotfile> changed(4, base);
    changed[0].id = QUuid::createUuid();
    changed[1].source = DotfilePath::validated(QStringLiteral("c"));
    changed[2].destination = DotfilePath::validated(QStringLiteral("c"));
    changed[3].mode = Dotfile::Mode::copy;
    const QSet<Dotfile> set{base};
    for (const Dotfile& other : changed) {
        EXPECT_NE(other, base);
        EXPECT_FALSE(set.contains(other));
    }
}

} // namespace
