// What the update window's background steps need of the updater: its state's
// release fields, the required-update test on them, and the three blocking
// operations. The updater behind it locks its own shared state, so each
// operation may be called from a background thread.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace vorna::core {

// The part of the updater's state the required-update test reads.
struct UpdateGateFields {
    std::optional<std::string> policy_address;
    std::optional<std::string> latest_version;
    std::uint64_t latest_build = 0;
    std::uint64_t min_supported_build = 0;
    std::uint8_t update_type = 0; // 2: every older build must update
    std::uint64_t running_build = 0;
    bool operator==(const UpdateGateFields&) const = default;
};

// True when both texts are known and the running build is older than the
// latest build (update type 2) or than the oldest supported one (any other).
bool update_required(const UpdateGateFields& fields);

class Updater {
  public:
    virtual ~Updater() = default;

    struct PolicyLoad {
        bool gate_changed = false; // the required-update test changed while the policy loaded
    };
    // Asked before installing, again and again until it answers true, with a
    // value of the updater's own.
    using IdleHook = std::function<bool(std::uint64_t)>;

    virtual UpdateGateFields snapshot() const = 0;
    virtual PolicyLoad load_policy() = 0;
    // Runs an update check unless one runs, and keeps its outcome.
    virtual void check_now(std::uint8_t trigger) = 0;
    // True when the install of the prepared update was started.
    virtual std::expected<bool, std::string> install_prepared(bool restart, IdleHook idle) = 0;
};

} // namespace vorna::core
