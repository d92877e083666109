#pragma once

#include "model/Ref.h"

#include <QJsonValue>
#include <QString>

#include <variant>

namespace tolva {

// One installable thing: a Homebrew formula, a Homebrew cask or an App Store
// app. The key of every per-item table.
class Item {
public:
    struct Formula {
        Ref ref;
        bool operator==(const Formula&) const = default;
    };
    struct Cask {
        Ref ref;
        bool operator==(const Cask&) const = default;
    };
    // The same identifier under another name is another item. Names compare
    // by canonical equivalence: "Café" composed or decomposed is one app.
    struct Mas {
        qint64 id = 0;
        QString name;
        bool operator==(const Mas& other) const;
    };

    enum class Kind { formula, cask, mas };

    static Item formula(Ref ref) { return Item(Formula{std::move(ref)}); }
    static Item cask(Ref ref) { return Item(Cask{std::move(ref)}); }
    static Item mas(qint64 id, QString name) { return Item(Mas{id, std::move(name)}); }

    Item(Formula formula)
        : value(std::move(formula))
    {
    }
    Item(Cask cask)
        : value(std::move(cask))
    {
    }
    Item(Mas mas)
        : value(std::move(mas))
    {
    }

    Kind kind() const { return static_cast<Kind>(value.index()); }
    bool isFormula() const { return kind() == Kind::formula; }
    bool isCask() const { return kind() == Kind::cask; }
    bool isMas() const { return kind() == Kind::mas; }

    // The reference of a formula or cask; null for an App Store app.
    const Ref* ref() const;
    // The App Store app; null for a formula or cask.
    const Mas* masApp() const { return std::get_if<Mas>(&value); }

    // The short text that names the item to the user and orders the held
    // items: "id " and the App Store id, or the reference ("owner/repo/name"
    // for a tapped package, the name alone otherwise).
    QString displayToken() const;

    QJsonValue encode() const;
    static Item decode(const QJsonValue& value);

    bool operator==(const Item&) const = default;

    std::variant<Formula, Cask, Mas> value;
};

size_t qHash(const Item& item, size_t seed = 0) noexcept;

} // namespace tolva
