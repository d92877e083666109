#include "model/DotfilesConfiguration.h"

#include "model/DotfilesError.h"
#include "model/Json.h"
#include "model/Text.h"

#include <QCoreApplication>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace tolva {
namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("DotfilesConfiguration", text);
}

[[noreturn]] void rejectRepository()
{
    throw DotfilesError::invalid(tr("Enter an HTTPS or SSH Git URL, or choose a local repository."));
}

// The address reaches git and ssh as an argument; a host (or the user in
// front of it) that reads as an option would change what they do.
bool isOptionLike(const QString& host)
{
    return host.startsWith(u'-');
}

// Git hosts' personal and app tokens, which clients also accept as the
// user name of an address.
bool isAccessToken(const QString& userName)
{
    static const QLatin1String prefixes[] = {QLatin1String("ghp_"), QLatin1String("gho_"), QLatin1String("ghu_"),
                                             QLatin1String("ghs_"), QLatin1String("github_pat_"),
                                             QLatin1String("glpat-")};
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](QLatin1String prefix) { return userName.startsWith(prefix); });
}

void checkRepository(const QString& repository)
{
    if (repository.startsWith(QLatin1String("git@")) && repository.contains(u':')) {
        const QString host = repository.mid(4, repository.indexOf(u':') - 4);
        if (isOptionLike(host) || text::containsLineBreak(repository))
            rejectRepository();
        return;
    }

    const QUrl url(repository, QUrl::StrictMode);
    // The parser lower-cases the scheme; the address itself must spell it so.
    const QString scheme = url.scheme();
    const bool acceptedScheme = scheme == QLatin1String("https") || scheme == QLatin1String("ssh")
        || scheme == QLatin1String("file");
    if (!url.isValid() || !acceptedScheme || !repository.startsWith(scheme + u':')
        || (!url.isLocalFile() && url.host().isEmpty()) || isOptionLike(url.host()) || isOptionLike(url.userName())
        || text::containsLineBreak(repository))
        rejectRepository();

    // The address is kept in setups, exported files and run output; an
    // access token in the user's place is as secret as a password.
    if (!url.password().isEmpty() || isAccessToken(url.userName()))
        throw DotfilesError::invalid(
            tr("Remove the password from the repository address: it would be saved with the setup and shown in "
               "exported files and run output. Use an SSH key or a Git credential helper instead."));
}

// Git's rules for branch and tag names (git check-ref-format), plus no
// leading "-" so that the name never reads as an option.
bool isValidRefName(const QString& ref)
{
    if (ref.startsWith(u'-') || ref == QLatin1String("@") || ref.startsWith(u'/') || ref.endsWith(u'/')
        || ref.endsWith(u'.') || ref.contains(QLatin1String("//")) || ref.contains(QLatin1String(".."))
        || ref.contains(QLatin1String("@{")) || text::containsControlOrFormat(ref) || text::containsLineBreak(ref))
        return false;
    for (const QChar c : ref) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u" ~^:?*[\\").contains(c))
            return false;
    }
    const QStringList components = ref.split(u'/');
    return std::none_of(components.cbegin(), components.cend(), [](const QString& component) {
        return component.startsWith(u'.') || component.endsWith(QLatin1String(".lock"));
    });
}

bool overlaps(const QString& first, const QString& second)
{
    return first == second || second.startsWith(first + u'/') || first.startsWith(second + u'/');
}

// A Mac's file system ignores letter case and canonical equivalence: two
// spellings of "Café" name one file.
QString samePathKey(const QString& path)
{
    return text::canonical(path).toLower();
}

void checkDestinations(const QList<Dotfile>& files)
{
    QStringList keys;
    for (const Dotfile& file : files)
        keys.append(samePathKey(file.destination.value()));
    for (qsizetype later = 0; later < files.size(); ++later) {
        const QString& laterPath = files[later].destination.value();
        for (qsizetype earlier = 0; earlier < later; ++earlier) {
            const QString& earlierPath = files[earlier].destination.value();
            if (overlaps(keys[later], keys[earlier]))
                throw DotfilesError::invalid(tr("Destinations overlap: ~/") + laterPath + tr(" and ~/") + earlierPath
                                             + tr(". Choose separate files or folders."));
        }
    }
}

} // namespace

DotfilesConfiguration DotfilesConfiguration::validated() const
{
    DotfilesConfiguration result = *this;
    result.repository = text::trimmedWhitespace(repository);
    result.ref = text::trimmedWhitespace(ref);
    checkRepository(result.repository);
    if (!result.ref.isEmpty() && !isValidRefName(result.ref))
        throw DotfilesError::invalid(
            tr("Enter a branch or tag name that Git accepts, or leave it empty to use the default branch."));
    checkDestinations(result.files);
    return result;
}

QJsonValue DotfilesConfiguration::encode() const
{
    return json::ObjectWriter()
        .set(QStringLiteral("repository"), repository)
        .set(QStringLiteral("ref"), ref)
        .set(QStringLiteral("files"), json::encodeList(files));
}

DotfilesConfiguration DotfilesConfiguration::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    return {
        reader.requiredString(QStringLiteral("repository")),
        reader.requiredString(QStringLiteral("ref")),
        reader.requiredList(QStringLiteral("files"), Dotfile::decode),
    };
}

size_t qHash(const DotfilesConfiguration& configuration, size_t seed) noexcept
{
    return qHashMulti(seed, configuration.repository, configuration.ref,
                      qHashRange(configuration.files.cbegin(), configuration.files.cend()));
}

} // namespace tolva
