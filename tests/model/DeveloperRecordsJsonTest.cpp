#include "model/DeveloperError.h"
#include "model/EditorExtension.h"
#include "model/GlobalPackage.h"
#include "model/Json.h"
#include "model/ServicePolicy.h"
#include "model/Uniqued.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {

QByteArray compact(const QJsonValue& value)
{
    return json::writeCompact(value);
}

TEST(DeveloperRecordsJson, WrittenWithRawValuesAndFieldsAsTheyAre)
{
    EXPECT_EQ(compact(ServicePolicy{Ref{QStringLiteral("owner/tools"), "svc"}, ServiceState::atLogin}.encode()),
              R"({"formula":"owner/tools/svc","state":"atLogin"})");
    EXPECT_EQ(compact(ServicePolicy{Ref{std::nullopt, "redis"}, ServiceState::running}.encode()),
              R"({"formula":"redis","state":"running"})");
    EXPECT_EQ(compact(EditorExtension{Editor::cursor, "ms-python.python"}.encode()),
              R"({"editor":"cursor","identifier":"ms-python.python"})");
    EXPECT_EQ(compact(GlobalPackage{PackageManager::cargo, "cargo-edit"}.encode()),
              R"({"manager":"cargo","name":"cargo-edit"})");
}

TEST(DeveloperRecordsJson, EveryRawValueReadsBack)
{
    for (Editor editor : allEditors()) {
        const EditorExtension extension{editor, "a.b"};
        EXPECT_EQ(EditorExtension::decode(json::parse(compact(extension.encode()))), extension);
    }
    for (PackageManager manager : allPackageManagers()) {
        const GlobalPackage package{manager, "pkg"};
        EXPECT_EQ(GlobalPackage::decode(json::parse(compact(package.encode()))), package);
    }
    for (ServiceState state : allServiceStates()) {
        const ServicePolicy policy{Ref{std::nullopt, "redis"}, state};
        EXPECT_EQ(ServicePolicy::decode(json::parse(compact(policy.encode()))), policy);
    }
    EXPECT_EQ(allEditors(), (QList<Editor>{Editor::vscode, Editor::cursor}));
    EXPECT_EQ(allPackageManagers(),
              (QList<PackageManager>{PackageManager::npm, PackageManager::pipx, PackageManager::uv,
                                     PackageManager::cargo}));
}

TEST(DeveloperRecordsJson, ReadingNormalizesAndIgnoresOtherKeys)
{
    EXPECT_EQ(EditorExtension::decode(json::parse(R"({"editor":"vscode","identifier":" Acme-Tools.Lint ","x":1})")),
              (EditorExtension{Editor::vscode, "acme-tools.lint"}));
    EXPECT_EQ(GlobalPackage::decode(json::parse(R"({"manager":"pipx","name":"\tRuff ","note":null})")),
              (GlobalPackage{PackageManager::pipx, "Ruff"}));
    EXPECT_EQ(ServicePolicy::decode(json::parse(R"({"formula":"Homebrew/core/Redis","state":"stopped"})")),
              (ServicePolicy{Ref{std::nullopt, "redis"}, ServiceState::stopped}));
}

TEST(DeveloperRecordsJson, InvalidIdentifierOrNameFailsTheWholeDocument)
{
    const QJsonValue extensions = json::parse(R"([
        {"editor": "vscode", "identifier": "ms-python.python"},
        {"editor": "cursor", "identifier": "Acme-Tools"}
    ])");
    try {
        json::decodeList(extensions, EditorExtension::decode);
        FAIL();
    } catch (const DeveloperError& error) {
        EXPECT_EQ(userMessage(error),
                  QStringLiteral("“acme-tools” isn't an extension ID. Use publisher.name, such as ms-python.python."));
    }
    const QJsonValue packages = json::parse(R"([{"manager": "npm", "name": "TypeScript"}])");
    try {
        json::decodeList(packages, GlobalPackage::decode);
        FAIL();
    } catch (const DeveloperError& error) {
        EXPECT_EQ(userMessage(error), QStringLiteral("“TypeScript” isn't a npm package name, such as typescript."));
    }
    EXPECT_THROW(ServicePolicy::decode(json::parse(R"({"formula":"a/b","state":"running"})")), RefError);
}

TEST(DeveloperRecordsJson, UnknownRawValuesAndMissingKeysAreJsonErrors)
{
    const struct {
        const char* document;
        JsonError::Case kind;
        const char* path;
        QJsonValue (*read)(const QJsonValue&);
    } cases[] = {
        {R"({"editor":"emacs","identifier":"a.b"})", JsonError::Case::dataCorrupted, "editor",
         [](const QJsonValue& v) { return EditorExtension::decode(v).encode(); }},
        {R"({"editor":"VSCode","identifier":"a.b"})", JsonError::Case::dataCorrupted, "editor",
         [](const QJsonValue& v) { return EditorExtension::decode(v).encode(); }},
        {R"({"editor":1,"identifier":"a.b"})", JsonError::Case::typeMismatch, "editor",
         [](const QJsonValue& v) { return EditorExtension::decode(v).encode(); }},
        {R"({"editor":"vscode"})", JsonError::Case::keyNotFound, "",
         [](const QJsonValue& v) { return EditorExtension::decode(v).encode(); }},
        {R"({"manager":"brew","name":"x"})", JsonError::Case::dataCorrupted, "manager",
         [](const QJsonValue& v) { return GlobalPackage::decode(v).encode(); }},
        {R"({"manager":"Cargo","name":"x"})", JsonError::Case::dataCorrupted, "manager",
         [](const QJsonValue& v) { return GlobalPackage::decode(v).encode(); }},
        {R"({"manager":"npm","name":null})", JsonError::Case::valueNotFound, "name",
         [](const QJsonValue& v) { return GlobalPackage::decode(v).encode(); }},
        {R"({"formula":"redis","state":"started"})", JsonError::Case::dataCorrupted, "state",
         [](const QJsonValue& v) { return ServicePolicy::decode(v).encode(); }},
        {R"({"state":"running"})", JsonError::Case::keyNotFound, "",
         [](const QJsonValue& v) { return ServicePolicy::decode(v).encode(); }},
        {R"(["redis","running"])", JsonError::Case::typeMismatch, "",
         [](const QJsonValue& v) { return ServicePolicy::decode(v).encode(); }},
    };
    for (const auto& c : cases) {
        try {
            c.read(json::parse(c.document));
            ADD_FAILURE() << "read " << c.document;
        } catch (const JsonError& error) {
            EXPECT_EQ(error.kind, c.kind) << c.document;
            EXPECT_EQ(error.path, QString::fromUtf8(c.path)) << c.document;
        }
    }
}

TEST(DeveloperRecordsJson, RecordsCompareAndHashFieldByField)
{
    const QList<EditorExtension> extensions = uniqued(QList<EditorExtension>{
        {Editor::vscode, "a.b"}, {Editor::cursor, "a.b"}, {Editor::vscode, "a.b"}});
    EXPECT_EQ(extensions, (QList<EditorExtension>{{Editor::vscode, "a.b"}, {Editor::cursor, "a.b"}}));
    const QList<GlobalPackage> packages = uniqued(QList<GlobalPackage>{
        {PackageManager::pipx, "ruff"}, {PackageManager::uv, "ruff"}, {PackageManager::pipx, "Ruff"},
        {PackageManager::pipx, "ruff"}});
    EXPECT_EQ(packages.size(), 3);
    const QList<ServicePolicy> policies = uniqued(QList<ServicePolicy>{
        {Ref{std::nullopt, "redis"}, ServiceState::running}, {Ref{std::nullopt, "redis"}, ServiceState::stopped},
        {Ref{std::nullopt, "redis"}, ServiceState::running}});
    EXPECT_EQ(policies.size(), 2);
}

TEST(DeveloperToolNames, DisplayAndExampleNames)
{
    EXPECT_EQ(displayName(Editor::vscode), QStringLiteral("VS Code"));
    EXPECT_EQ(displayName(Editor::cursor), QStringLiteral("Cursor"));
    const struct {
        PackageManager manager;
        const char* raw;
        const char* display;
        const char* example;
    } managers[] = {
        {PackageManager::npm, "npm", "npm", "typescript"},
        {PackageManager::pipx, "pipx", "pipx", "ruff"},
        {PackageManager::uv, "uv", "uv", "ruff"},
        {PackageManager::cargo, "cargo", "Cargo", "ripgrep"},
    };
    for (const auto& m : managers) {
        EXPECT_EQ(toString(m.manager), QString::fromUtf8(m.raw));
        EXPECT_EQ(fromString<PackageManager>(QString::fromUtf8(m.raw)), m.manager);
        EXPECT_EQ(displayName(m.manager), QString::fromUtf8(m.display));
        EXPECT_EQ(exampleName(m.manager), QString::fromUtf8(m.example));
    }
    EXPECT_EQ(fromString<Editor>(QStringLiteral("Cursor")), std::nullopt);
    EXPECT_EQ(fromString<ServiceState>(QStringLiteral("atLogin")), ServiceState::atLogin);
}

} // namespace
