#pragma once

#include "model/Error.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tolva {

// A text that does not name a package or a tap. Worded by userMessage.
class RefError : public Error {
public:
    enum class Case { invalid };

    explicit RefError(QString text)
        : text(std::move(text))
    {
    }

    Case kind = Case::invalid;
    QString text; // exactly as it was handed to the parser

    QString description() const override { return genericDescription(); }
    QString userMessage() const override;
    bool operator==(const RefError& other) const { return text == other.text; }
};

// A Homebrew package reference: an optional additional tap and a name, both
// lower case. Every text that names a package becomes a Ref only through
// Ref::parse; the official taps are never stored.
struct Ref {
    std::optional<QString> tap; // "owner/repo", without the "homebrew-" prefix
    QString name;

    static Ref parse(const QString& text);
    // The "owner/repo" name of an additional tap.
    static QString parseTap(const QString& text);
    // `text` itself when it already is such a name, exactly as parseTap
    // gives it; RefError otherwise. For names that reach a command line or
    // a request path.
    static QString checkedTap(const QString& text);

    // The tap, "/" and the name, or the name alone.
    QString text() const;

    QJsonValue encode() const { return text(); }
    static Ref decode(const QJsonValue& value);

    bool operator==(const Ref&) const = default;
};

size_t qHash(const Ref& ref, size_t seed = 0) noexcept;

} // namespace tolva
