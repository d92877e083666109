#include "model/DotfilePath.h"

#include "model/DotfilesError.h"
#include "model/Json.h"
#include "model/Text.h"

#include <QCoreApplication>

namespace tolva {
namespace {

// A part that is empty, steps out of its folder, reaches into Git's own
// data, or would read as an option to the tools that get the path.
bool isRejectedPart(const QString& part)
{
    return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
        || part.compare(QLatin1String(".git"), Qt::CaseInsensitive) == 0 || part.startsWith(u'-');
}

} // namespace

DotfilePath DotfilePath::validated(const QString& text)
{
    const QStringList parts = text.split(u'/', Qt::KeepEmptyParts);
    if (text.isEmpty() || text.startsWith(u'~') || text::containsControlOrFormat(text)
        || std::any_of(parts.cbegin(), parts.cend(), isRejectedPart))
        throw DotfilesError::invalid(QCoreApplication::translate(
            "DotfilePath", "Use a relative path such as .zshrc or .config/nvim, without ~/, .. or .git."));
    return DotfilePath(text);
}

DotfilePath DotfilePath::decode(const QJsonValue& value)
{
    return validated(json::toString(value));
}

} // namespace tolva
