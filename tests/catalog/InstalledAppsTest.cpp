#include "catalog/ApplicationFolders.h"
#include "catalog/BundleInfo.h"
#include "catalog/InstalledApps.h"
#include "catalog/LocaleFormat.h"

#include "model/Settings.h"

#include "ChildProcess.h"
#include "CostlyPlists.h"
#include "DetailsTestSupport.h"
#include "FakeBundle.h"
#include "StandInTools.h"
#include "TestHome.h"

#include <QCoroTask>

#include <plist/plist.h>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <new>
#include <string>

using namespace tolva;
using namespace tolva::testing;
using namespace tolva::InstalledApps;

namespace {

using Fact = AppDetails::Fact;

// A private home whose three application folders are inside it, with
// stand-ins for codesign and spctl.
struct Mac {
    // Declared first because members initialise in declaration order and every path below,
    // including the tools' bin folder, is derived from it.
    TestHome home;
    FixedLocale locale;
    StandInTools tools{home.path(QStringLiteral("bin"))};
    QString system = home.path(QStringLiteral("System Applications"));
    // Utilities sits inside the system folder, so one listed application folder is nested in
    // another.
    QString utilities = system + QStringLiteral("/Utilities");
    // The settings name this folder as "~/Applications"; applicationFolders() is expected to
    // expand that to this path, which shows "~" resolves to the test home.
    QString user = home.path(QStringLiteral("Applications"));

    Mac()
    {
        // The folder order matters: installedAppURL takes the first folder that holds a name, so
        // system wins over utilities and both win over the user's folder.
        TestHome::changeSettings([&](Settings& settings) {
            settings.applicationFolders = {system, utilities, QStringLiteral("~/Applications")};
            settings.codesign = tools.path(QStringLiteral("codesign"));
            settings.spctl = tools.path(QStringLiteral("spctl"));
        });
        // mkpath creates missing parents, so the order of the three folders does not matter here.
        for (const QString& folder : {system, utilities, user})
            QDir().mkpath(folder);
    }

    // codesign and spctl answer on standard error, as the real ones do.
    void answer(const char* codesignFixture, const char* spctlFixture, int spctlStatus = 0)
    {
        tools.add(QStringLiteral("codesign"))
            .on(QStringLiteral("*"), {"", readFile(fixturePath(QStringLiteral("details/") + QLatin1String(codesignFixture))), 0});
        tools.add(QStringLiteral("spctl"))
            .on(QStringLiteral("*"),
                {"", readFile(fixturePath(QStringLiteral("details/") + QLatin1String(spctlFixture))), spctlStatus});
        tools.write();
    }

    // Blocks on the coroutine with QCoro::waitFor so tests can compare a plain list of facts.
    QList<Fact> facts(const QString& bundle) { return QCoro::waitFor(installedAppFacts(bundle)); }
};

// A complete bundle used as the base that several tests copy and alter: every Info.plist key a
// fact is drawn from, a universal executable with x86_64 and arm64 slices, and a 70,000-byte icon
// so the size on disk is not trivial.
FakeBundle lumen()
{
    FakeBundle bundle;
    bundle.infoPlist = FakeBundle::plist({{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1")},
                                          {QStringLiteral("CFBundleVersion"), QStringLiteral("2107")},
                                          {QStringLiteral("CFBundleIdentifier"), QStringLiteral("org.example.lumen")},
                                          {QStringLiteral("CFBundleExecutable"), QStringLiteral("Lumen")},
                                          {QStringLiteral("LSMinimumSystemVersion"), QStringLiteral("13.0")}});
    bundle.executableName = QStringLiteral("Lumen");
    bundle.executable = FakeBundle::universal({cpuTypeX86_64, cpuTypeArm64});
    bundle.files.insert(QStringLiteral("Contents/Resources/Lumen.icns"), QByteArray(70000, 'i'));
    return bundle;
}

// Labels alone, in order, for tests that check which facts appear rather than their values.
QStringList labels(const QList<Fact>& facts)
{
    QStringList list;
    for (const Fact& fact : facts)
        list << fact.label;
    return list;
}

// Returns the first fact with the label, or nullopt when none has it, so a missing fact is told
// apart from one with an empty value.
std::optional<QString> valueOf(const QList<Fact>& facts, const QString& label)
{
    for (const Fact& fact : facts) {
        if (fact.label == label)
            return fact.value;
    }
    return std::nullopt;
}

} // namespace

// spctl exits with status 3 here, and the Gatekeeper verdict is still expected to come from its
// standard error. The expected list also fixes the order of the facts.
TEST(InstalledAppFacts, EveryFactOfASignedUniversalApp)
{
    Mac mac;
    mac.answer("codesign-developer-id.txt", "spctl-rejected.txt", 3);
    const QString bundle = lumen().make(mac.user, QStringLiteral("Lumen.app"));

    const QList<Fact> facts = mac.facts(bundle);
    // The size is measured separately and formatted through LocaleFormat::byteCount, so the
    // expected text follows the fixed locale instead of a hard-coded number.
    const auto size = readSizeOnDisk(bundle);
    ASSERT_TRUE(size);
    EXPECT_EQ(facts, (QList<Fact>{
                         {QStringLiteral("Version"), QStringLiteral("2.1 (2107)")},
                         {QStringLiteral("Location"), QStringLiteral("~/Applications")},
                         {QStringLiteral("Size on disk"), LocaleFormat::byteCount(*size)},
                         {QStringLiteral("Runs on"), QStringLiteral("Apple Silicon and Intel (Universal)")},
                         {QStringLiteral("Requires macOS"), QStringLiteral("13.0 or later")},
                         {QStringLiteral("Bundle ID"), QStringLiteral("org.example.lumen")},
                         {QStringLiteral("Signed by"),
                          QStringLiteral("Developer ID Application: Lumen Labs GmbH (Q7X2LM4K9A)")},
                         {QStringLiteral("Gatekeeper"), QStringLiteral("Blocked: Unnotarized Developer ID")},
                     }));
    // Each tool is run exactly once per bundle, with these flags followed by the bundle's path.
    EXPECT_EQ(mac.tools.commandLines(QStringLiteral("codesign")), QStringList{QStringLiteral("-dv --verbose=2 ") + bundle});
    EXPECT_EQ(mac.tools.commandLines(QStringLiteral("spctl")),
              QStringList{QStringLiteral("-a -vv -t execute ") + bundle});
    // The tools get an empty environment.
    EXPECT_TRUE(mac.tools.calls(QStringLiteral("spctl")).value(0).environment.value(QStringLiteral("HOME")).isEmpty());
}

// Worked cases: equal short version and build show once ("1.4"); different ones give "2.1 (2107)";
// a build alone is shown in brackets as "(88)"; with neither, there is no Version fact at all.
TEST(InstalledAppFacts, VersionFromShortVersionAndBuild)
{
    const struct {
        std::optional<QString> shortVersion;
        std::optional<QString> build;
        std::optional<QString> version;
    } cases[] = {
        {QStringLiteral("1.4"), QStringLiteral("1.4"), QStringLiteral("1.4")},
        {QStringLiteral("2.1"), QStringLiteral("2107"), QStringLiteral("2.1 (2107)")},
        {QStringLiteral("3.0"), std::nullopt, QStringLiteral("3.0")},
        {std::nullopt, QStringLiteral("88"), QStringLiteral("(88)")},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    Mac mac;
    mac.answer("codesign-unsigned.txt", "spctl-accepted.txt");
    // Counts the cases so each bundle gets its own name, App1.app to App5.app, and a failure
    // message names the failing row.
    int n = 0;
    for (const auto& c : cases) {
        QList<std::pair<QString, QString>> strings;
        if (c.shortVersion)
            strings.append({QStringLiteral("CFBundleShortVersionString"), *c.shortVersion});
        if (c.build)
            strings.append({QStringLiteral("CFBundleVersion"), *c.build});
        FakeBundle bundle;
        // The plist carries only the version keys of the case, so every other dictionary-based
        // fact is absent.
        bundle.infoPlist = FakeBundle::plist(strings);
        const QString path = bundle.make(mac.system, QStringLiteral("App%1.app").arg(++n));
        EXPECT_EQ(valueOf(mac.facts(path), QStringLiteral("Version")), c.version) << n;
    }
}

// With no Info.plist at all, only facts read from the file system and the two tools remain, in
// this order.
TEST(InstalledAppFacts, BundleWithoutDictionaryStillHasItsPlaceSizeAndVerdicts)
{
    Mac mac;
    mac.answer("codesign-adhoc.txt", "spctl-accepted.txt");
    FakeBundle bundle = lumen();
    // Dropping the plist leaves the bundle with no Info.plist file, as opposed to an empty or
    // broken one.
    bundle.infoPlist.reset();
    const QString path = bundle.make(mac.system, QStringLiteral("Sketchpad.app"));
    const QList<Fact> facts = mac.facts(path);
    EXPECT_EQ(labels(facts), (QStringList{QStringLiteral("Location"), QStringLiteral("Size on disk"),
                                          QStringLiteral("Signed by"), QStringLiteral("Gatekeeper")}));
    // The bundle is made in the system folder, which lies in the test home, hence the "~" form.
    EXPECT_EQ(valueOf(facts, QStringLiteral("Location")), QStringLiteral("~/System Applications"));
    EXPECT_EQ(valueOf(facts, QStringLiteral("Signed by")), QStringLiteral("Not signed by a developer (ad hoc)"));
    EXPECT_EQ(valueOf(facts, QStringLiteral("Gatekeeper")), QStringLiteral("Allowed"));
}

// Tool paths that lead to no file leave out Signed by and Gatekeeper; a plist whose root is not a
// dictionary leaves out every fact read from it.
TEST(InstalledAppFacts, MissingToolsAndBrokenDictionariesLeaveFactsOut)
{
    Mac mac;
    TestHome::changeSettings([&](Settings& settings) {
        settings.codesign = mac.home.path(QStringLiteral("bin/no-codesign"));
        settings.spctl = mac.home.path(QStringLiteral("bin/no-spctl"));
    });
    FakeBundle bundle = lumen();
    // Valid XML property list whose root is an array, so it parses but has no keys to read.
    bundle.infoPlist = QByteArray("<?xml version=\"1.0\"?><plist><array><string>x</string></array></plist>");
    const QString notADictionary = bundle.make(mac.user, QStringLiteral("List.app"));
    EXPECT_EQ(labels(mac.facts(notADictionary)), (QStringList{QStringLiteral("Location"), QStringLiteral("Size on disk")}));

    // An executable name that tries to leave the bundle is reduced to its
    // file name, which does not exist there.
    bundle = lumen();
    // If the name "../../../Escape" were followed, the arm64 executable written next to the bundle
    // would give "Apple Silicon"; the expected nullopt shows that only the file name "Escape" is
    // looked for inside the bundle.
    bundle.infoPlist = FakeBundle::plist({{QStringLiteral("CFBundleExecutable"), QStringLiteral("../../../Escape")}});
    const QString escaping = bundle.make(mac.user, QStringLiteral("Escape.app"));
    FakeBundle::write(escaping + QStringLiteral("/../Escape"), FakeBundle::thin(cpuTypeArm64));
    EXPECT_EQ(valueOf(mac.facts(escaping), QStringLiteral("Runs on")), std::nullopt);
}

// An Info.plist that would stop the program, or take it minutes and
// gigabytes, is one the bundle doesn't have: its other facts are still
// found, its update is not, and its neighbours are read as ever.
TEST(InstalledAppFacts, InfoPlistsThatCantBeReadSafelyAreMissingOnes)
{
    // A fresh Mac for each row keeps one costly plist from affecting the next row's folders or
    // settings.
    for (const CostlyPlist& row : CostlyPlist::all()) {
        SCOPED_TRACE(row.what);
        Mac mac;
        FakeBundle evil = lumen();
        evil.infoPlist = row.document;
        const QString path = evil.make(mac.user, QStringLiteral("Evil.app"));
        FakeBundle neighbour;
        neighbour.infoPlist = FakeBundle::plist({{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")}});
        neighbour.make(mac.user, QStringLiteral("Neighbour.app"));

        // BundleInfo::read itself must report the plist as absent rather than throw or return a
        // partial result.
        EXPECT_EQ(BundleInfo::read(path), std::nullopt);
        // No tool answers are scripted in this test, so the list holds only Location and Size.
        EXPECT_EQ(labels(mac.facts(path)), (QStringList{QStringLiteral("Location"), QStringLiteral("Size on disk")}));
        auto cask = [](const char* token, const char* bundle) {
            CatalogEntry entry{Item::cask(Ref::parse(QString::fromLatin1(token))), QString::fromLatin1(token)};
            entry.appBundleName = QString::fromLatin1(bundle);
            entry.version = QStringLiteral("2.0");
            return entry;
        };
        InstalledState installed;
        // Installed bundle names are given in lower case, matching how appNames reports them.
        installed.appBundles = {QStringLiteral("evil.app"), QStringLiteral("neighbour.app")};
        const QList<AvailableUpdate> updates
            = appUpdatesOutsideHomebrew({cask("evil", "Evil.app"), cask("neighbour", "Neighbour.app")}, installed);
        ASSERT_EQ(updates.size(), 1);
        EXPECT_EQ(updates.first().item, Item::cask(Ref::parse(QStringLiteral("neighbour"))));
    }
}

// Under an address-space limit, an Info.plist whose tree won't fit what is
// left is one the bundle doesn't have too: memory that ran out must not end
// an update check midway (it would stay checking for good) or an app's
// details. With room it reads. Each row runs in a child, under a limit of
// its own.
TEST(InstalledAppFacts, InfoPlistsMemoryIsTooShortToReadAreMissingOnes)
{
    constexpr quint64 mib = quint64(1) << 20;
    // 5.4 MB: a version and 300,000 strings, some 30 MB once read.
    QByteArray large = FakeBundle::plist({{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.0")}});
    // Each "<string>x</string>" is 18 bytes, so 300,000 of them make 5.4 MB of text in place of
    // the empty array that FakeBundle::plist writes.
    large.replace("<array/>", "<array>" + QByteArray("<string>x</string>").repeated(300'000) + "</array>");
    TestHome home;
    FakeBundle bundle;
    bundle.infoPlist = large;
    const QString path = bundle.make(home.path(QStringLiteral("Applications")), QStringLiteral("Large.app"));

    // Turns a parse result into the version text, or "none" when there is no plist or no such key,
    // so both outcomes compare as strings.
    const auto version = [](const std::optional<BundleInfo>& info) {
        const auto text = info ? info->string(QStringLiteral("CFBundleShortVersionString")) : std::nullopt;
        return text ? text->toStdString() : std::string("none");
    };
    const struct {
        const char* what;
        quint64 room;
        std::string outcome;
    } rows[] = {{"32 MiB left", 32 * mib, "none"}, {"512 MiB left", 512 * mib, "2.0"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Runs in a child so the address-space limit applies only there, and a crash or limit
        // there cannot affect the test runner.
        const std::string outcome = inChildProcess([&] {
            // A limit that cannot be set gives a string that fails the comparison, so the row does
            // not pass unchecked.
            if (!limitAddressSpace(row.room))
                return std::string("no limit set");
            try {
                return "parsed " + version(BundleInfo::parse(large)) + ", read " + version(BundleInfo::read(path));
            } catch (const std::bad_alloc&) {
                return std::string("memory ran out");
            }
        });
        EXPECT_EQ(outcome, "parsed " + row.outcome + ", read " + row.outcome);
    }
}

// The tool-output parsers are called directly on the fixture lines, with empty lines dropped.
TEST(InstalledAppFacts, ToolOutputsRead)
{
    const auto lines = [](const char* fixture) {
        return QString::fromUtf8(readFile(fixturePath(QStringLiteral("details/") + QLatin1String(fixture))))
            .split(u'\n', Qt::SkipEmptyParts);
    };
    EXPECT_EQ(parseCodeSigningAuthority(lines("codesign-developer-id.txt")),
              QStringLiteral("Developer ID Application: Lumen Labs GmbH (Q7X2LM4K9A)"));
    EXPECT_EQ(parseCodeSigningAuthority(lines("codesign-adhoc.txt")), QStringLiteral("Not signed by a developer (ad hoc)"));
    EXPECT_EQ(parseCodeSigningAuthority(lines("codesign-unsigned.txt")), std::nullopt);
    // An empty output, as from a tool that printed nothing, gives no authority.
    EXPECT_EQ(parseCodeSigningAuthority({}), std::nullopt);

    EXPECT_EQ(parseGatekeeperAssessment(lines("spctl-rejected.txt")), QStringLiteral("Blocked: Unnotarized Developer ID"));
    EXPECT_EQ(parseGatekeeperAssessment(lines("spctl-accepted.txt")), QStringLiteral("Allowed"));
    EXPECT_EQ(parseGatekeeperAssessment(lines("spctl-notarized.txt")), QStringLiteral("Allowed: Notarized Developer ID"));
    EXPECT_EQ(parseGatekeeperAssessment({QStringLiteral("source=No Usable Signature")}), std::nullopt);
    EXPECT_EQ(parseGatekeeperAssessment({}), std::nullopt);
}

// Each header goes through machOArchitectures and describeArchitectures. Only the cases named as
// arm64, x86_64 or both give text; 32-bit-only, cut-short, non-executable and empty inputs give
// nullopt.
TEST(InstalledAppFacts, ProcessorsFromTheExecutableHeader)
{
    const struct {
        const char* name;
        QByteArray header;
        std::optional<QString> text;
    } cases[] = {
        {"thin arm64", FakeBundle::thin(cpuTypeArm64), QStringLiteral("Apple Silicon")},
        {"thin x86_64", FakeBundle::thin(cpuTypeX86_64), QStringLiteral("Intel only (runs with Rosetta)")},
        {"universal", FakeBundle::universal({cpuTypeX86_64, cpuTypeArm64}),
         QStringLiteral("Apple Silicon and Intel (Universal)")},
        {"universal with 64-bit offsets", FakeBundle::universal({cpuTypeArm64, cpuTypeX86_64}, true),
         QStringLiteral("Apple Silicon and Intel (Universal)")},
        {"big-endian thin", QByteArray::fromHex("feedfacf0100000c00000000"), QStringLiteral("Apple Silicon")},
        {"32-bit Intel only", QByteArray::fromHex("cefaedfe07000000"), std::nullopt},
        {"PowerPC and 32-bit Intel", FakeBundle::universal({18, 7}), std::nullopt},
        {"a Java class file", QByteArray::fromHex("cafebabe00000034") + QByteArray(4000, '\0'), std::nullopt},
        {"universal header cut short", FakeBundle::universal({cpuTypeArm64, cpuTypeX86_64}).left(30), std::nullopt},
        {"a shell script", QByteArray("#!/bin/sh\nexec true\n"), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    // The row's name is streamed into the failure message so the failing case can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(describeArchitectures(BundleInfo::machOArchitectures(c.header)), c.text) << c.name;
}

// Builds a binary property list with libplist, then checks that BundleInfo parses it like the XML
// ones.
TEST(InstalledAppFacts, BinaryPropertyListsReadToo)
{
    TestHome home;
    plist_t dictionary = plist_new_dict();
    plist_dict_set_item(dictionary, "CFBundleIdentifier", plist_new_string("org.example.binary"));
    plist_dict_set_item(dictionary, "CFBundleIconFile", plist_new_string("AppIcon"));
    plist_dict_set_item(dictionary, "LSUIElement", plist_new_bool(1));
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(dictionary, &bytes, &length);
    const QByteArray binary(bytes, qsizetype(length));
    // The buffer from plist_to_bin is released with free and the dictionary with plist_free, after
    // its bytes are copied into the QByteArray.
    free(bytes);
    plist_free(dictionary);
    // Confirms the binary format's header, so the test really exercises the binary path.
    ASSERT_TRUE(binary.startsWith("bplist00"));

    const auto info = BundleInfo::parse(binary);
    ASSERT_TRUE(info);
    // The boolean LSUIElement is missing from strings: the map keeps only string values.
    EXPECT_EQ(info->strings, (QHash<QString, QString>{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("org.example.binary")},
                                                      {QStringLiteral("CFBundleIconFile"), QStringLiteral("AppIcon")}}));
    // The icon path is the bundle's Contents/Resources folder plus the CFBundleIconFile value with
    // ".icns" appended.
    EXPECT_EQ(info->iconPath(QStringLiteral("/A.app")), QStringLiteral("/A.app/Contents/Resources/AppIcon.icns"));
    EXPECT_FALSE(BundleInfo::parse("not a property list"));
}

// Size on disk counts allocated blocks: a 1,000,000-byte file must count at least its length and
// less than 256 KiB more, which allows for block rounding and the bundle's other files.
TEST(InstalledAppSize, AllocatedSizeOfTheContents)
{
    TestHome home;
    FakeBundle bundle;
    bundle.files.insert(QStringLiteral("Contents/Resources/data.bin"), QByteArray(1000000, 'd'));
    const QString path = bundle.make(home.path(QStringLiteral("Applications")), QStringLiteral("Data.app"));
    const auto dense = readSizeOnDisk(path);
    ASSERT_TRUE(dense);
    EXPECT_GE(*dense, 1000000);
    EXPECT_LT(*dense, 1000000 + 256 * 1024);

    // A sparse file costs only the blocks it uses.
    QFile sparse(path + QStringLiteral("/Contents/Resources/sparse.bin"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // Seeking to 50,000,000 and writing one byte gives a 50 MB file that holds few blocks, so the
    // total may grow by less than 1,000,000.
    ASSERT_TRUE(sparse.seek(50'000'000));
    sparse.write("x", 1);
    sparse.close();
    const auto withSparse = readSizeOnDisk(path);
    ASSERT_TRUE(withSparse);
    EXPECT_LT(*withSparse - *dense, 1'000'000);

    // A missing path has no size.
    EXPECT_EQ(readSizeOnDisk(home.path(QStringLiteral("Applications/Missing.app"))), std::nullopt);
    // A plain file inside a bundle, rather than a bundle directory, is also given no size.
    EXPECT_EQ(readSizeOnDisk(path + QStringLiteral("/Contents/Resources/data.bin")), std::nullopt);
}

// Lookup by bundle name: the user's copy is found while it is the only one, and the system copy
// replaces it once made, because system is listed first.
TEST(InstalledAppURL, FirstFolderWinsAndNamesStayInside)
{
    Mac mac;
    FakeBundle().make(mac.user, QStringLiteral("Lumen.app"));
    EXPECT_EQ(installedAppURL(QStringLiteral("Lumen.app")), mac.user + QStringLiteral("/Lumen.app"));
    FakeBundle().make(mac.system, QStringLiteral("Lumen.app"));
    EXPECT_EQ(installedAppURL(QStringLiteral("Lumen.app")), mac.system + QStringLiteral("/Lumen.app"));
    FakeBundle().make(mac.utilities, QStringLiteral("Console.app"));
    EXPECT_EQ(installedAppURL(QStringLiteral("Console.app")), mac.utilities + QStringLiteral("/Console.app"));

    // Catalogue data never leads out of the application folders.
    FakeBundle().make(mac.home.home(), QStringLiteral("Outside.app"));
    // Outside.app sits in the home, not in any application folder, so a name reaching it through
    // ".." finds nothing.
    EXPECT_EQ(installedAppURL(QStringLiteral("../Outside.app")), std::nullopt);
    // The result is the same as for the plain name Lumen.app, which is found in the system folder.
    EXPECT_EQ(installedAppURL(QStringLiteral("Sub/../../Lumen.app")), mac.system + QStringLiteral("/Lumen.app"));
    // Names that amount to no bundle, "..", "/" and the empty string, all give nullopt.
    EXPECT_EQ(installedAppURL(QStringLiteral("..")), std::nullopt);
    EXPECT_EQ(installedAppURL(QStringLiteral("/")), std::nullopt);
    EXPECT_EQ(installedAppURL(QString()), std::nullopt);
    EXPECT_EQ(installedAppURL(QStringLiteral("Missing.app")), std::nullopt);
}

TEST(AppUpdatesOutsideHomebrew, OlderBundlesOfCasksNotInstalledByHomebrew)
{
    Mac mac;
    auto bundleWithVersion = [&](const QString& folder, const QString& name, const QString& version,
                                 bool fromAppStore = false) {
        FakeBundle bundle;
        bundle.infoPlist = FakeBundle::plist({{QStringLiteral("CFBundleShortVersionString"), version}});
        // A _MASReceipt folder inside Contents marks the bundle as bought from the App Store,
        // which excludes it.
        if (fromAppStore)
            bundle.files.insert(QStringLiteral("Contents/_MASReceipt/receipt"), "receipt");
        bundle.make(folder, name);
    };
    bundleWithVersion(mac.system, QStringLiteral("Lumen.app"), QStringLiteral("2.4.1"));
    bundleWithVersion(mac.user, QStringLiteral("Brewed.app"), QStringLiteral("1.0"));
    bundleWithVersion(mac.system, QStringLiteral("Bought.app"), QStringLiteral("1.0"), true);
    bundleWithVersion(mac.system, QStringLiteral("Editor.app"), QStringLiteral("2.0"));
    bundleWithVersion(mac.system, QStringLiteral("Tie.app"), QStringLiteral("2.0"));
    bundleWithVersion(mac.system, QStringLiteral("Rolling.app"), QStringLiteral("1.0"));
    bundleWithVersion(mac.system, QStringLiteral("Build.app"), QStringLiteral("1.2.3"));
    bundleWithVersion(mac.system, QStringLiteral("Unlisted.app"), QStringLiteral("0.1"));
    FakeBundle().make(mac.system, QStringLiteral("NoPlist.app"));

    auto cask = [](const char* name, const char* bundle, const char* version, qint64 installs = 0) {
        CatalogEntry entry{Item::cask(Ref::parse(QString::fromLatin1(name))), QString::fromLatin1(name)};
        entry.appBundleName = QString::fromLatin1(bundle);
        entry.version = QString::fromLatin1(version);
        entry.installs = installs;
        return entry;
    };
    // A formula with the same bundle name as a cask, and a higher version, still yields no update.
    CatalogEntry formula{Item::formula(Ref::parse(QStringLiteral("lumen"))), QStringLiteral("lumen")};
    formula.appBundleName = QStringLiteral("Lumen.app");
    formula.version = QStringLiteral("9.9");
    const QList<CatalogEntry> entries = {
        formula,
        cask("lumen", "Lumen.app", "2.5"),
        cask("brewed", "Brewed.app", "2.0"),
        cask("bought", "Bought.app", "2.0"),
        // Same bundle in another letter case: the most installed one is compared.
        cask("editor-old", "Editor.app", "9.0", 10),
        cask("editor", "editor.APP", "1.0", 20),
        // Equal counts: the first one stays.
        cask("tie-first", "Tie.app", "3.0", 5),
        cask("tie-second", "Tie.app", "1.0", 5),
        cask("rolling", "Rolling.app", "latest"),
        cask("build", "Build.app", "1.2.3,456"),
        cask("unlisted", "Unlisted.app", "1.0"),
        cask("noplist", "NoPlist.app", "1.0"),
        cask("absent", "Absent.app", "1.0"),
    };
    InstalledState installed;
    installed.casks = {QStringLiteral("brewed")};
    installed.appBundles = {QStringLiteral("lumen.app"),  QStringLiteral("brewed.app"),  QStringLiteral("bought.app"),
                            QStringLiteral("editor.app"), QStringLiteral("tie.app"),     QStringLiteral("rolling.app"),
                            QStringLiteral("build.app"),  QStringLiteral("noplist.app"), QStringLiteral("absent.app")};

    // Updates are sorted by name before comparing because the returned order is not part of the
    // contract being tested.
    QList<AvailableUpdate> updates = appUpdatesOutsideHomebrew(entries, installed);
    std::sort(updates.begin(), updates.end(),
              [](const AvailableUpdate& a, const AvailableUpdate& b) { return a.item.ref()->name < b.item.ref()->name; });
    EXPECT_EQ(updates, (QList<AvailableUpdate>{
                           {Item::cask(Ref::parse(QStringLiteral("lumen"))), QStringLiteral("2.4.1"),
                            QStringLiteral("2.5"), false, false},
                           {Item::cask(Ref::parse(QStringLiteral("tie-first"))), QStringLiteral("2.0"),
                            QStringLiteral("3.0"), false, false},
                       }));

    // One entry on its own: installed by Homebrew or not is not its concern.
    EXPECT_TRUE(appUpdateOutsideHomebrew(cask("brewed", "Brewed.app", "2.0")));
    // The single-entry form still excludes bought because of its receipt.
    EXPECT_FALSE(appUpdateOutsideHomebrew(cask("bought", "Bought.app", "2.0")));
    // A bundle name that tries to leave the folders gives no update even with a higher version.
    EXPECT_FALSE(appUpdateOutsideHomebrew(cask("escape", "../../Lumen.app/../Lumen.app/..", "9.0")));
}

// appNames lists, in lower case, the entries ending in ".app" directly in one folder: Notes.APP,
// readme.txt, the Utilities folder and the nested Deep.app are all left out, and a missing folder
// gives an empty list.
TEST(InstalledAppNames, BundlesOfTheFolders)
{
    Mac mac;
    FakeBundle().make(mac.system, QStringLiteral("Safari.app"));
    FakeBundle().make(mac.system, QStringLiteral("Notes.APP"));
    FakeBundle::write(mac.system + QStringLiteral("/readme.txt"), "hi");
    FakeBundle().make(mac.utilities, QStringLiteral("Terminal.app"));
    FakeBundle().make(mac.user, QStringLiteral("Lumen.app"));
    FakeBundle().make(mac.user + QStringLiteral("/Nested"), QStringLiteral("Deep.app"));

    EXPECT_EQ(appNames(mac.system), QStringList{QStringLiteral("safari.app")});
    EXPECT_EQ(appNames(mac.home.path(QStringLiteral("nowhere"))), QStringList());
    EXPECT_EQ(applicationFolders(), (QStringList{mac.system, mac.utilities, mac.user}));
    // installedAppNames unions the names of every folder into one set.
    EXPECT_EQ(installedAppNames(applicationFolders()),
              (QSet<QString>{QStringLiteral("safari.app"), QStringLiteral("terminal.app"), QStringLiteral("lumen.app")}));
}
