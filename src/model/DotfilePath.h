#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

namespace tolva {

// A relative path inside the dotfiles repository or the home folder. Every
// value has passed DotfilePath::validated, also when read from JSON.
class DotfilePath {
public:
    // Returns the text unchanged as a path, or throws DotfilesError (invalid).
    // Nothing is trimmed or normalised.
    static DotfilePath validated(const QString& text);

    const QString& value() const { return m_value; }

    QJsonValue encode() const { return m_value; }
    // A path that fails the check fails the reading with its DotfilesError.
    static DotfilePath decode(const QJsonValue& value);

    bool operator==(const DotfilePath&) const = default;

private:
    explicit DotfilePath(QString value)
        : m_value(std::move(value))
    {
    }

    QString m_value;
};

inline size_t qHash(const DotfilePath& path, size_t seed = 0) noexcept
{
    return qHash(path.value(), seed);
}

} // namespace tolva
