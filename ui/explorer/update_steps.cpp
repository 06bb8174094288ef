#include "ui/explorer/update_steps.h"

#include "ui/explorer/hub_global.h"

namespace vorna::ui {

bool refresh_update_policy_step(std::shared_ptr<core::Updater> updater) {
    const bool changed = updater->load_policy().gate_changed;
    updater.reset();
    return changed;
}

bool check_updates_step(std::shared_ptr<core::Updater> updater, std::uint8_t trigger) {
    const bool before = core::update_required(updater->snapshot().policy);
    updater->check_now(trigger);
    const bool after = core::update_required(updater->snapshot().policy);
    updater.reset();
    return before != after;
}

std::expected<bool, std::string> install_update_step(std::shared_ptr<core::Updater> updater) {
    // A copy or move cut off by the restart would be left for the recovery.
    auto idle = [](std::uint64_t) { return running_file_operations().load() == 0; };
    std::expected<bool, std::string> started = updater->install_prepared(true, idle);
    updater.reset();
    return started;
}

} // namespace vorna::ui
