#pragma once

#include "app/SetupSection.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <variant>

namespace tolva {

// A place the main window can show: its navigation state, the sidebar's
// selection, and what the model asks the window to show next. Kept in
// memory only; compared and hashed by case and payload.
class Destination {
public:
    struct Kit {
        QString slug; // built-in or the user's own
        bool operator==(const Kit&) const = default;
    };
    struct Setup {
        QUuid id;
        SetupSection section = SetupSection::packages;
        bool operator==(const Setup&) const = default;
    };
    struct Tap {
        QString name; // "owner/repo"
        bool operator==(const Tap&) const = default;
    };
    struct Selection {
        bool operator==(const Selection&) const = default;
    };
    struct History {
        bool operator==(const History&) const = default;
    };
    struct Updates {
        bool operator==(const Updates&) const = default;
    };
    struct Installed {
        bool operator==(const Installed&) const = default;
    };
    struct Browse {
        bool operator==(const Browse&) const = default;
    };

    // The cases in their order.
    enum class Kind { kit, setup, tap, selection, history, updates, installed, browse };

    static Destination kit(QString slug) { return Destination(Kit{std::move(slug)}); }
    static Destination setup(QUuid id, SetupSection section) { return Destination(Setup{id, section}); }
    static Destination tap(QString name) { return Destination(Tap{std::move(name)}); }
    static Destination selection() { return Destination(Selection{}); }
    static Destination history() { return Destination(History{}); }
    static Destination updates() { return Destination(Updates{}); }
    static Destination installed() { return Destination(Installed{}); }
    static Destination browse() { return Destination(Browse{}); }

    using Value = std::variant<Kit, Setup, Tap, Selection, History, Updates, Installed, Browse>;

    explicit Destination(Value value)
        : value(std::move(value))
    {
    }

    Kind kind() const { return static_cast<Kind>(value.index()); }

    bool operator==(const Destination&) const = default;

    Value value;
};

size_t qHash(const Destination& destination, size_t seed = 0) noexcept;

} // namespace tolva
