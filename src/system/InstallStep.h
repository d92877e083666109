#pragma once

#include "model/DotfilesConfiguration.h"
#include "model/EditorExtension.h"
#include "model/GlobalPackage.h"
#include "model/Item.h"
#include "model/MacPreference.h"
#include "model/Ref.h"
#include "model/ServiceState.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <variant>

namespace tolva {

// One step of an install plan: an action and the actions of earlier steps
// that must have succeeded before it may run.
struct InstallStep {
    // What the step does, and to what.
    class Action {
    public:
        struct Tap {
            QString name; // "owner/repo"
            bool operator==(const Tap&) const = default;
        };
        struct Install {
            Item item;
            bool operator==(const Install&) const = default;
        };
        struct Update {
            Item item;
            bool operator==(const Update&) const = default;
        };
        struct Replace {
            Item item;
            bool operator==(const Replace&) const = default;
        };
        struct Remove {
            Item item;
            bool operator==(const Remove&) const = default;
        };
        struct Hold {
            Item item;
            bool operator==(const Hold&) const = default;
        };
        struct Service {
            Ref formula;
            ServiceState state = ServiceState::stopped;
            bool operator==(const Service&) const = default;
        };
        struct Extension {
            EditorExtension extension;
            bool operator==(const Extension&) const = default;
        };
        struct Package {
            GlobalPackage package;
            bool operator==(const Package&) const = default;
        };
        struct Dotfiles {
            QUuid setup;
            DotfilesConfiguration configuration;
            bool operator==(const Dotfiles&) const = default;
        };
        struct Preferences {
            QUuid setup;
            QList<MacPreference> preferences;
            bool operator==(const Preferences&) const = default;
        };

        // The cases in their order.
        enum class Kind {
            tap,
            install,
            update,
            replace,
            remove,
            hold,
            service,
            editorExtension,
            globalPackage,
            dotfiles,
            preferences,
        };

        static Action tap(QString name) { return Action(Tap{std::move(name)}); }
        static Action install(Item item) { return Action(Install{std::move(item)}); }
        static Action update(Item item) { return Action(Update{std::move(item)}); }
        static Action replace(Item item) { return Action(Replace{std::move(item)}); }
        static Action remove(Item item) { return Action(Remove{std::move(item)}); }
        static Action hold(Item item) { return Action(Hold{std::move(item)}); }
        static Action service(Ref formula, ServiceState state) { return Action(Service{std::move(formula), state}); }
        static Action editorExtension(EditorExtension extension) { return Action(Extension{std::move(extension)}); }
        static Action globalPackage(GlobalPackage package) { return Action(Package{std::move(package)}); }
        static Action dotfiles(QUuid setup, DotfilesConfiguration configuration)
        {
            return Action(Dotfiles{setup, std::move(configuration)});
        }
        static Action preferences(QUuid setup, QList<MacPreference> preferences)
        {
            return Action(Preferences{setup, std::move(preferences)});
        }

        using Value = std::variant<Tap, Install, Update, Replace, Remove, Hold, Service, Extension, Package, Dotfiles,
                                   Preferences>;

        explicit Action(Value value)
            : value(std::move(value))
        {
        }

        Kind kind() const { return static_cast<Kind>(value.index()); }
        // The item of install, update, replace, remove and hold; null otherwise.
        const Item* item() const;

        // The bare name of the step's subject, as the password prompt names
        // it: a tap, a formula or cask without its tap, an App Store app's
        // name, a service's formula, an extension id, a package name,
        // "Dotfiles" or "Mac preferences".
        QString name() const;

        bool operator==(const Action&) const = default;

        Value value;
    };

    Action action;
    QList<Action> prerequisites;

    bool operator==(const InstallStep&) const = default;
};

size_t qHash(const InstallStep::Action& action, size_t seed = 0) noexcept;
size_t qHash(const InstallStep& step, size_t seed = 0) noexcept;

} // namespace tolva
