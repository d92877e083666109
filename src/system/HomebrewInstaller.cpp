#include "system/HomebrewInstaller.h"

#include "model/Json.h"
#include "model/Settings.h"
#include "system/FetchError.h"
#include "system/FileWriteError.h"
#include "system/Http.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <unistd.h>

namespace tolva::HomebrewInstaller {
namespace {

struct Asset {
    QString name;
    QString browserDownloadUrl;

    static Asset decode(const QJsonValue& value)
    {
        const json::ObjectReader reader(value);
        return {reader.requiredString(QStringLiteral("name")),
                reader.requiredString(QStringLiteral("browser_download_url"))};
    }
};

// The package is run by the system installer with administrator rights: it
// must come over https from the GitHub web host itself.
bool isFromGitHub(const QUrl& url)
{
    const QUrl& web = Settings::current().githubWeb;
    return url.scheme() == QLatin1String("https") && !url.host().isEmpty()
        && url.host(QUrl::FullyEncoded) == web.host(QUrl::FullyEncoded) && url.port(443) == web.port(443);
}

// Makes the folder, owned by this user and closed to everyone else.
QString privateFolder()
{
    const QString folder = downloadFolder();
    if (!QDir().mkpath(folder))
        throw FileWriteError(FileWriteError::Case::noPermission, folder);
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid())
        throw FileWriteError(FileWriteError::Case::noPermission, folder);
    if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw FileWriteError(FileWriteError::Case::noPermission, folder);
    return folder;
}

} // namespace

QUrl releaseURL()
{
    return http::endpoint(Settings::current().githubApi, QStringLiteral("/repos/Homebrew/brew/releases/latest"));
}

QString downloadFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/tolva/Homebrew installer");
}

std::optional<QString> packageFileName(const QUrl& url)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]{0,200}\\.pkg$"));
    // The last component as the address spells it, decoded only afterwards,
    // so an encoded slash cannot hide a path inside it.
    const QString spelled = url.path(QUrl::FullyEncoded).section(u'/', -1);
    const QString name = QUrl::fromPercentEncoding(spelled.toLatin1());
    if (!plain.match(name).hasMatch())
        return std::nullopt;
    return name;
}

QCoro::Task<QUrl> latestPackageURL(QNetworkAccessManager* session, std::stop_token stop)
{
    const QUrl url = releaseURL();
    http::Request request = http::Request::get(url);
    request.timeout = requestTimeout;
    request.maximumBodySize = releaseByteLimit;
    const http::Response response = co_await http::send(*session, std::move(request), std::move(stop));
    if (response.status != 200)
        throw FetchError::http(url, response.status.value_or(0));

    const json::ObjectReader release(json::parse(response.body));
    const QList<Asset> assets = release.requiredList(QStringLiteral("assets"), Asset::decode);
    const auto package = std::find_if(assets.cbegin(), assets.cend(),
                                      [](const Asset& asset) { return asset.name.endsWith(QLatin1String(".pkg")); });
    // Only the first package counts; a later one is never tried instead.
    if (package == assets.cend())
        throw FetchError::noInstallerPackage();
    const QUrl address(package->browserDownloadUrl, QUrl::StrictMode);
    if (package->browserDownloadUrl.isEmpty() || !address.isValid() || !isFromGitHub(address))
        throw FetchError::noInstallerPackage();
    co_return address;
}

QCoro::Task<QString> download(QNetworkAccessManager* session, std::stop_token stop)
{
    const QUrl url = co_await latestPackageURL(session, stop);
    // The name comes from the release: used only when it is a plain name.
    const QString name = packageFileName(url).value_or(QStringLiteral("Homebrew.pkg"));
    const QString destination = privateFolder() + u'/' + name;

    // Written beside the destination and moved over it only when complete,
    // so a failed download leaves nothing half-written behind.
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly))
        throw FileWriteError(FileWriteError::caseFor(file.error()), destination, file.errorString());
    http::Request request = http::Request::get(url);
    request.bodySink = &file;
    request.timeout = requestTimeout;
    const http::Response response = co_await http::send(*session, std::move(request), std::move(stop));
    if (response.status != 200) {
        file.cancelWriting();
        throw FetchError::http(url, response.status.value_or(0));
    }
    if (!file.commit())
        throw FileWriteError(FileWriteError::caseFor(file.error()), destination, file.errorString());
    co_return destination;
}

} // namespace tolva::HomebrewInstaller
