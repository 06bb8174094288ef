#include "platform/update/running_build.h"

#include <charconv>

#include "base/utf8.h"
#include "core/naming/white_space.h"
#include "platform/app_env/data_folder.h"
#include "platform/update/build_settings.h"

namespace vorna::platform {

namespace {

// A variable that is not valid UTF-8 counts as unset.
std::optional<std::string> text_variable(const char* name) {
    auto value = env_value(name);
    if (!value || !base::is_valid_utf8(*value)) return std::nullopt;
    return value;
}

std::optional<std::string> place_override(const char* name) {
    auto value = text_variable(name);
    if (!value || core::trim_white_space(*value).empty()) return std::nullopt;
    return value;
}

} // namespace

std::uint64_t build_number_from_text(std::string_view text) {
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return 0;
    return number;
}

RunningBuild current_build() {
    RunningBuild running{.version = VORNA_RUNNING_VERSION, .build = build_number_from_text(VORNA_RUNNING_BUILD)};
#if defined(__aarch64__)
    running.platform.arch = 1;
#endif
    running.platform.channel = development_build() ? 1 : 0;
    running.platform.system = core::update_system_linux;
    return running;
}

core::BuiltInUpdatePlaces built_in_update_places() {
    return {.keys = VORNA_BUILT_IN_UPDATE_KEYS,
            .service_host = VORNA_UPDATE_SERVICE_HOST,
            .download_host = VORNA_UPDATE_DOWNLOAD_HOST};
}

std::string_view download_page_address() { return VORNA_DOWNLOAD_PAGE; }

core::DevUpdateOverrides dev_update_overrides() {
    core::DevUpdateOverrides overrides{.policy_url = place_override("VORNA_DEV_UPDATE_POLICY_URL"),
                                       .feed_url = place_override("VORNA_DEV_UPDATE_FEED_URL")};
    const std::string keys = text_variable("VORNA_DEV_UPDATE_KEYS").value_or("");
    for (std::size_t start = 0; start <= keys.size();) {
        const std::size_t comma = std::min(keys.find(',', start), keys.size());
        std::string key = core::trim_white_space(std::string_view(keys).substr(start, comma - start));
        if (!key.empty()) overrides.keys.push_back(std::move(key));
        start = comma + 1;
    }
    return overrides;
}

} // namespace vorna::platform
