// What the update window's background steps need of the updater: a
// snapshot of its state and the three blocking operations. The updater
// behind it locks its own shared state, so each operation may be called
// from a background thread.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "core/update/update_policy.h"
#include "core/update/update_values.h"

namespace vorna::core {

class Updater {
  public:
    virtual ~Updater() = default;

    struct PolicyLoad {
        std::optional<CachedPolicy> cached; // the policy this load fetched, when it was valid
        bool gate_changed = false;          // the required-update test changed while the policy loaded
    };
    // Asked before installing, again and again until it answers true, with a
    // value of the updater's own.
    using IdleHook = std::function<bool(std::uint64_t)>;

    virtual UpdateSnapshot snapshot() const = 0;
    virtual PolicyLoad load_policy() = 0;
    // Runs an update check unless one runs, and keeps its outcome; the phase
    // it ended in (Checking at once when another check runs).
    virtual UpdatePhase check_now(std::uint8_t trigger) = 0;
    // True when the install of the prepared update was started.
    virtual std::expected<bool, std::string> install_prepared(bool restart, IdleHook idle) = 0;
};

} // namespace vorna::core
