/*
 * Hashes a Destination from its case index plus that case's payload fields, which matches the
 * defaulted equality that compares both case and payload.
 */
#include "app/Destination.h"

namespace tolva {

size_t qHash(const Destination& destination, size_t seed) noexcept
{
    return std::visit(
        [&](const auto& payload) -> size_t {
            using Case = std::decay_t<decltype(payload)>;
            // Mixing in the index keeps cases apart when their payloads agree, such as the
            // payload-less History and Updates.
            const auto kind = destination.value.index();
            if constexpr (std::is_same_v<Case, Destination::Kit>)
                return qHashMulti(seed, kind, payload.slug);
            else if constexpr (std::is_same_v<Case, Destination::Setup>)
                return qHashMulti(seed, kind, payload.id, payload.section);
            else if constexpr (std::is_same_v<Case, Destination::Tap>)
                return qHashMulti(seed, kind, payload.name);
            else
                return qHashMulti(seed, kind);
        },
        destination.value);
}

} // namespace tolva
