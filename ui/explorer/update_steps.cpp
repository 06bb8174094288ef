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

std::uint32_t update_download_step(std::shared_ptr<core::Updater> updater, kelv::UnboundedSender<std::uint8_t> progress) {
    const std::expected<std::uint8_t, std::string> outcome =
        updater->download_update([&progress](std::uint8_t percent) { (void)progress.send(percent); });
    // The window's progress reading ends with the last sender.
    { kelv::UnboundedSender<std::uint8_t> closing = std::move(progress); }
    updater.reset();
    return outcome ? *outcome : 0;
}

std::uint32_t pack_periodic_answer(PeriodicAnswer answer) {
    return static_cast<std::uint32_t>(answer.gate_changed) | static_cast<std::uint32_t>(answer.required) << 8 |
           static_cast<std::uint32_t>(answer.fetch) << 16;
}

PeriodicAnswer unpack_periodic_answer(std::uint32_t word) {
    return {.gate_changed = (word & 0xff) != 0, .required = (word >> 8 & 0xff) != 0, .fetch = (word >> 16 & 0xff) != 0};
}

std::uint32_t update_periodic_step(std::shared_ptr<core::Updater> updater) {
    PeriodicAnswer answer{.gate_changed = updater->load_policy().gate_changed};
    const core::UpdateSnapshot snapshot = updater->snapshot();
    answer.required = core::update_required(snapshot.policy);
    // While an update is required the window checks with its own trigger.
    if (!answer.required && snapshot.prefs.auto_check) {
        updater->check_now(core::check_trigger_automatic);
        answer.fetch = updater->auto_update_ready();
    }
    updater.reset();
    return pack_periodic_answer(answer);
}

} // namespace vorna::ui
