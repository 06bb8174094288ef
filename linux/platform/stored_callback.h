// Calling a callback the framework stored in a slot, without holding the
// slot while it runs, so the callback may store a replacement.
#pragma once

#include <functional>
#include <utility>

namespace kelv::linux_platform {

// Invokes a stored callback with the slot empty while it runs, so it may
// store a replacement; the taken callback goes back only if it did not.
template <class Signature, class... Args>
void invoke_stored_callback(std::move_only_function<Signature>& slot, Args&&... args) {
    auto taken = std::move(slot);
    slot = nullptr;
    if (!taken) {
        return;
    }
    taken(std::forward<Args>(args)...);
    if (!slot) {
        slot = std::move(taken);
    }
}

// Invokes a stored callback with the slot empty while it runs and always puts
// it back afterwards: a callback stored during the call is dropped.
template <class Signature, class... Args>
void invoke_and_restore_callback(std::move_only_function<Signature>& slot, Args&&... args) {
    auto taken = std::move(slot);
    slot = nullptr;
    if (!taken) {
        return;
    }
    taken(std::forward<Args>(args)...);
    slot = std::move(taken);
}

} // namespace kelv::linux_platform
