#pragma once

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stop_token>

// Finds the installer package of the latest Homebrew release on the GitHub
// REST service and downloads it, for the system installer to open.
namespace tolva::HomebrewInstaller {

// A request that makes no progress for this long fails with timedOut.
inline constexpr std::chrono::seconds requestTimeout{60};
// The largest release record read; it is a few kilobytes.
inline constexpr qint64 releaseByteLimit = qint64(4) << 20;

// The latest-release address of Homebrew/brew on the GitHub REST service.
QUrl releaseURL();

// The download address of the release's first ".pkg" asset. Throws
// FetchError::http for a status other than 200, UrlError (a release
// answer over releaseByteLimit among them), JsonError for a release
// record of another shape, and FetchError::noInstallerPackage when that
// asset is missing or is not served over https by the GitHub web host.
QCoro::Task<QUrl> latestPackageURL(QNetworkAccessManager* session, std::stop_token stop = {});

// Downloads the package into downloadFolder() and returns the file's path;
// an earlier download of the same name is replaced. Throws as
// latestPackageURL, FetchError::http for the download, UrlError and
// FileWriteError. The package itself has no size limit: it goes to disk.
QCoro::Task<QString> download(QNetworkAccessManager* session, std::stop_token stop = {});

// The folder the package goes to: inside the user's caches folder, readable
// by the user alone.
QString downloadFolder();

// The package's file name as the URL spells it, when it is a plain name
// ending in ".pkg"; nothing otherwise.
std::optional<QString> packageFileName(const QUrl& url);

} // namespace tolva::HomebrewInstaller
