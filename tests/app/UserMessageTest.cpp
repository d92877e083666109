/*
 * Tests how thrown errors become the one sentence shown to the user, through `userMessage` and
 * `localizedDescription`. A table pairs code that throws each kind of error with its expected
 * sentence. Every row is checked twice: once through a captured `std::exception_ptr` and once
 * through a `std::exception` reference. Further tests cover errors from the standard library and
 * inputs that hold no usable error, which must still give a sentence.
 */
#include "app/AppModel.h"
#include "catalog/DetailsError.h"
#include "model/DeveloperError.h"
#include "model/DotfilesError.h"
#include "model/Json.h"
#include "model/MacPreferencesError.h"
#include "model/Ref.h"
#include "model/SetupFile.h"
#include "model/SetupFileError.h"
#include "system/FetchError.h"
#include "system/FileReadError.h"
#include "system/FileWriteError.h"
#include "system/JSONStream.h"
#include "system/TapError.h"
#include "system/ToolError.h"
#include "system/UrlError.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

using namespace tolva;

namespace {

// The fallback sentence. The rows for DetailsError::notFound and a malformed JSON stream expect
// it, as do a null pointer, a thrown int and a runtime_error with empty text.
const QString generic = QStringLiteral("The operation couldn’t be completed.");
// Shared by every way of running out of room: `std::bad_alloc`, `std::bad_array_new_length`, and
// `std::length_error` from a reserve past `max_size`.
const QString outOfMemory = QStringLiteral("There isn’t enough memory to finish this.");

// The one sentence the user sees for every kind of error the program throws,
// through both ways of handing an error over.
TEST(UserMessage, EveryRowOfTheTable)
{
    // `row` labels failures, `raise` must throw, and `sentence` is the exact expected text. Some
    // rows throw directly; others call a parser or validator on bad input, such as
    // `SetupFile::read("{}")` or `Ref::parse(" a/b ")`, and rely on that call to throw.
    const struct {
        const char* row;
        std::function<void()> raise;
        QString sentence;
    } rows[] = {
        {"tool missing", [] { throw ToolError::missing(QStringLiteral("Homebrew")); },
         QStringLiteral("Homebrew is not installed")},
        {"tool launch failed",
         [] { throw ToolError::launchFailed(QStringLiteral("brew install wget"), QStringLiteral("Permission denied")); },
         QStringLiteral("brew install wget: Permission denied")},
        {"tool failed with standard error",
         [] {
             // When the tool failed with standard error, that text alone is the sentence and the
             // command is dropped. The next row has empty standard error and gets "brew update
             // failed" instead.
             throw ToolError::failed(QStringLiteral("brew install wgett"), 1,
                                     QStringLiteral("Error: No available formula with the name \"wgett\"."));
         },
         QStringLiteral("Error: No available formula with the name \"wgett\".")},
        {"tool failed silently", [] { throw ToolError::failed(QStringLiteral("brew update"), 1, QString()); },
         QStringLiteral("brew update failed")},
        {"fetch answered with a status",
         [] { throw FetchError::http(QUrl(QStringLiteral("https://formulae.brew.sh/api/formula.jws.json")), 404); },
         QStringLiteral("formulae.brew.sh returned 404")},
        {"fetch from an address with a port",
         [] { throw FetchError::http(QUrl(QStringLiteral("http://127.0.0.1:8080/api/cask.jws.json")), 503); },
         QStringLiteral("127.0.0.1 returned 503")},
        {"fetch answer that is not HTTP, from an address without a host",
         [] { throw FetchError::http(QUrl(QStringLiteral("file:///tmp/catalog.json")), 0); },
         QStringLiteral("Server returned 0")},
        {"no installer package", [] { throw FetchError::noInstallerPackage(); },
         QStringLiteral("The latest Homebrew release has no installer package.")},
        {"invalid name", [] { Ref::parseTap(QStringLiteral("Owner Repo")); },
         QStringLiteral("\"Owner Repo\" isn't a valid name. Taps look like owner/repo.")},
        {"invalid package name", [] { Ref::parse(QStringLiteral(" a/b ")); },
         QStringLiteral("\" a/b \" isn't a valid name. Taps look like owner/repo.")},
        {"tap not found", [] { throw TapError::notFound(QStringLiteral("acme/tools")); },
         QStringLiteral("acme/tools has no Formula or Casks folder on GitHub. Check the name, or that it's a public "
                        "repository.")},
        {"tap listing rate limited", [] { throw TapError::rateLimited(); },
         QStringLiteral("GitHub's limit for anonymous requests was reached. Try again in an hour.")},
        {"settings: not Homebrew",
         [] { throw AppModel::SettingsError::notHomebrew(QStringLiteral("/usr/local/bin/brew-wrapper")); },
         QStringLiteral("/usr/local/bin/brew-wrapper doesn't look like Homebrew's brew command.")},
        {"data file still downloading",
         [] { throw FileReadError::stillDownloading(QStringLiteral("/Drive/Tolva/setups.json")); },
         QStringLiteral("setups.json is still downloading from iCloud Drive")},
        {"iCloud Drive off", [] { throw FileReadError::iCloudDriveOff(); },
         QStringLiteral("iCloud Drive is off. Turn it on in System Settings > Apple Account > iCloud.")},
        {"data file not readable",
         [] { throw FileReadError(FileReadError::Case::noPermission, QStringLiteral("/data/tolva/taps.json")); },
         QStringLiteral("The file “taps.json” couldn’t be opened because you don’t have permission to view it.")},
        {"data file not writable",
         [] { throw FileWriteError(FileWriteError::Case::noPermission, QStringLiteral("/data/tolva/taps.json")); },
         QStringLiteral("You don’t have permission to save the file “taps.json” in the folder “tolva”.")},
        {"setup file unreadable", [] { SetupFile::read("{}", Timestamp{}); },
         QStringLiteral("This isn't a Tolva setup file, or it's damaged.")},
        {"setup file newer", [] { throw SetupFileError::newer(); },
         QStringLiteral("This setup was saved by a newer version of Tolva. Update Tolva to open it.")},
        {"dotfiles invalid",
         [] { DotfilesConfiguration{QStringLiteral("ftp://example.com/dotfiles.git"), {}, {}}.validated(); },
         QStringLiteral("Enter an HTTPS or SSH Git URL, or choose a local repository.")},
        {"dotfiles changed", [] { throw DotfilesError::changed(QStringLiteral("~/.zshrc")); },
         QStringLiteral("~/.zshrc changed since the preview. Close the preview and check the changes again.")},
        {"preferences invalid",
         [] { MacPreference::validateAll({{QStringLiteral("com.apple.dock"), QString(), std::nullopt}}); },
         QStringLiteral("Enter a preference domain, such as com.apple.finder, and a nonempty key.")},
        {"developer invalid",
         [] { EditorExtension::validateIdentifier(Editor::vscode, QStringLiteral("prettier")); },
         QStringLiteral("“prettier” isn't an extension ID. Use publisher.name, such as ms-python.python.")},
        {"details document of another shape", [] { throw DetailsError::notFound(); }, generic},
        {"JSON not JSON", [] { json::parse("{"); },
         QStringLiteral("The data couldn’t be read because it isn’t in the correct format.")},
        {"JSON key missing", [] { json::ObjectReader(QJsonObject()).requiredString(QStringLiteral("name")); },
         QStringLiteral("The data couldn’t be read because it is missing.")},
        {"JSON wrong type", [] { json::toString(QJsonValue(3)); },
         QStringLiteral("The data couldn’t be read because it isn’t in the correct format.")},
        {"JSON stream malformed", [] { JSONStream::objects("{\"name\": \"Xcode\""); }, generic},
        {"URL loading timed out", [] { throw UrlError(UrlError::Code::timedOut); },
         QStringLiteral("The request timed out.")},
        {"URL loading without a host", [] { throw UrlError(UrlError::Code::cannotFindHost); },
         QStringLiteral("A server with the specified hostname could not be found.")},
        {"URL loading offline", [] { throw UrlError(UrlError::Code::notConnectedToInternet); },
         QStringLiteral("The Internet connection appears to be offline.")},
        {"an error from outside", [] { throw std::runtime_error("disk quota exceeded"); },
         QStringLiteral("disk quota exceeded")},
        {"memory ran out", [] { throw std::bad_alloc(); }, outOfMemory},
        {"an array's length beyond memory", [] { throw std::bad_array_new_length(); }, outOfMemory},
        {"a container asked for more than it holds",
         [] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); }, outOfMemory},
        {"a Qt container beyond memory", [] { QByteArray().reserve(std::numeric_limits<qsizetype>::max() / 2); },
         outOfMemory},
    };
    // Each row's error is captured once and then read by both `userMessage` overloads, so the two
    // ways of handing an error over must agree.
    for (const auto& row : rows) {
        // `catch (...)` captures whatever type was thrown, including ones not derived from
        // `std::exception`.
        std::exception_ptr thrown;
        try {
            row.raise();
        } catch (...) {
            thrown = std::current_exception();
        }
        // Stops the whole test at the first row whose code throws nothing, since there is no error
        // to read.
        ASSERT_TRUE(thrown) << row.row << ": nothing thrown";
        EXPECT_EQ(userMessage(thrown), row.sentence) << row.row;
        try {
            // Rethrowing the captured error turns it back into a `std::exception` reference for
            // the second overload.
            std::rethrow_exception(thrown);
        } catch (const std::exception& error) {
            EXPECT_EQ(userMessage(error), row.sentence) << row.row;
        }
    }
}

// An error from outside the program reads the same in the platform's
// wording as in the application's: its own text, or the sentence for memory
// that ran out.
TEST(UserMessage, OutsideErrorsReadTheSameAsTheirDescription)
{
    // `error` is already captured, so there are no throwing lambdas here. Each row names one
    // outside exception and the sentence both functions must give.
    const struct {
        const char* row;
        std::exception_ptr error;
        QString sentence;
    } rows[] = {
        {"memory ran out", std::make_exception_ptr(std::bad_alloc()), outOfMemory},
        {"a container's size", std::make_exception_ptr(std::length_error("vector::reserve")), outOfMemory},
        {"anything else", std::make_exception_ptr(std::runtime_error("disk quota exceeded")),
         QStringLiteral("disk quota exceeded")},
    };
    for (const auto& row : rows) {
        // `localizedDescription` must give the same sentence as `userMessage`. For example,
        // `length_error("vector::reserve")` reads as the memory sentence, not as its own text.
        EXPECT_EQ(localizedDescription(row.error), row.sentence) << row.row;
        EXPECT_EQ(userMessage(row.error), row.sentence) << row.row;
    }
}

// Even a pointer to nothing or an error with no usable text still produces the fallback sentence.
TEST(UserMessage, NeverFails)
{
    EXPECT_EQ(userMessage(std::exception_ptr()), generic);
    // A thrown int is not a `std::exception`, so it has no text to show.
    EXPECT_EQ(userMessage(std::make_exception_ptr(42)), generic);
    // An empty `what()` is not shown as a blank sentence; the fallback takes its place.
    EXPECT_EQ(userMessage(std::runtime_error("")), generic);
}

} // namespace
