/*
 * Gives install-plan actions a subject, a display name and a hash. item() and name() both visit
 * the action's variant through one Overloaded visitor, and name() turns to the per-case fields
 * only when item() finds no item. The hashes mix the case index with that case's fields, and a
 * step's hash adds its prerequisites in order.
 */
#include "system/InstallStep.h"

#include <QCoreApplication>

namespace tolva {
namespace {

// Merges the lambdas into one visitor; the deduction guide below lets it be built from a braced
// list without template arguments.
template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Assumes every item without a ref has an App Store app, since masApp() is dereferenced unchecked.
QString bareName(const Item& item)
{
    if (const Ref* ref = item.ref())
        return ref->name;
    return item.masApp()->name;
}

} // namespace

const Item* InstallStep::Action::item() const
{
    // The generic lambda is chosen only for the six cases without an item, because the exact
    // non-template overloads win for the other five.
    return std::visit(Overloaded{
                          [](const Install& step) -> const Item* { return &step.item; },
                          [](const Update& step) -> const Item* { return &step.item; },
                          [](const Replace& step) -> const Item* { return &step.item; },
                          [](const Remove& step) -> const Item* { return &step.item; },
                          [](const Hold& step) -> const Item* { return &step.item; },
                          [](const auto&) -> const Item* { return nullptr; },
                      },
                      value);
}

QString InstallStep::Action::name() const
{
    if (const Item* subject = item())
        return bareName(*subject);
    // Only Dotfiles and Preferences get translated fixed names; the other cases return stored
    // identifiers unchanged.
    return std::visit(Overloaded{
                          [](const Tap& step) { return step.name; },
                          [](const Service& step) { return step.formula.name; },
                          [](const Extension& step) { return step.extension.identifier; },
                          [](const Package& step) { return step.package.name; },
                          [](const Dotfiles&) { return QCoreApplication::translate("InstallStep", "Dotfiles"); },
                          [](const Preferences&) {
                              return QCoreApplication::translate("InstallStep", "Mac preferences");
                          },
                          [](const auto&) { return QString(); },
                      },
                      value);
}

size_t qHash(const InstallStep::Action& action, size_t seed) noexcept
{
    // The variant index goes into the hash, so Install and Update of the same item hash apart.
    const size_t kind = static_cast<size_t>(action.kind());
    return std::visit(Overloaded{
                          [&](const InstallStep::Action::Tap& step) { return qHashMulti(seed, kind, step.name); },
                          [&](const InstallStep::Action::Service& step) {
                              return qHashMulti(seed, kind, step.formula, step.state);
                          },
                          [&](const InstallStep::Action::Extension& step) {
                              return qHashMulti(seed, kind, step.extension);
                          },
                          [&](const InstallStep::Action::Package& step) {
                              return qHashMulti(seed, kind, step.package);
                          },
                          [&](const InstallStep::Action::Dotfiles& step) {
                              return qHashMulti(seed, kind, step.setup, step.configuration);
                          },
                          [&](const InstallStep::Action::Preferences& step) {
                              return qHashMulti(seed, kind, step.setup, step.preferences);
                          },
                          [&](const auto& step) { return qHashMulti(seed, kind, step.item); },
                      },
                      action.value);
}

size_t qHash(const InstallStep& step, size_t seed) noexcept
{
    // Prerequisites are hashed in list order, matching QList equality, which also depends on
    // order.
    return qHashMulti(seed, step.action, qHashRange(step.prerequisites.cbegin(), step.prerequisites.cend()));
}

} // namespace tolva
