#include "platform/app_env/shared_stores.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include "core/fs/path_text.h"
#include "core/json/json_writer.h"
#include "core/store/data_folder.h"
#include "core/stores/index_settings.h"
#include "platform/app_env/data_folder.h"
#include "platform/app_env/private_folders.h"

namespace vorna::platform {

namespace fs = std::filesystem;

namespace {

struct OnboardingCache {
    std::mutex mutex;
    fs::path path;
    off_t size = 0;
    timespec modified{};
    std::optional<bool> answer;
};

OnboardingCache& onboarding_cache() {
    static OnboardingCache cache;
    return cache;
}

} // namespace

std::expected<core::TagStore, base::OsError> load_tag_store() {
    fs::path base;
    if (auto data = data_folder()) {
        base = *data;
    } else {
        // Not a fixed name in the shared temporary folder: this user's own folder there.
        auto own = user_temp_folder();
        if (!own) return std::unexpected(own.error().error);
        base = *own;
    }
    // Keyed by the resolved path, so the data folder reached through a link
    // shares the record with the folder itself.
    const fs::path key = core::resolve_existing_prefix((core::explorer_folder(base) / "tags.json").string());
    return core::TagStore::open(key);
}

bool index_onboarding_needed() {
    auto data = data_folder();
    if (!data) return false;
    const fs::path path = core::explorer_folder(*data) / "index-settings.json";
    struct stat st{};
    const bool have_status = ::stat(path.c_str(), &st) == 0 && st.st_mtim.tv_nsec < 1'000'000'000;
    auto& cache = onboarding_cache();
    std::optional<bool> answer;
    if (have_status) {
        std::lock_guard lock(cache.mutex);
        if (cache.answer && cache.path == path && cache.size == st.st_size &&
            cache.modified.tv_sec == st.st_mtim.tv_sec && cache.modified.tv_nsec == st.st_mtim.tv_nsec) {
            answer = cache.answer;
        }
    }
    if (!answer) {
        const auto settings = core::load_index_settings_or_default(path).value_or(core::IndexSettings::defaults());
        answer = !settings.onboarded && settings.folders.empty();
        if (have_status) {
            std::lock_guard lock(cache.mutex);
            cache.path = path;
            cache.size = st.st_size;
            cache.modified = st.st_mtim;
            cache.answer = answer;
        }
    }
    return *answer && !env_value("VORNA_UI_SCRIPT");
}

std::string_view privacy_settings_address(PrivacyPane pane) {
    switch (pane) {
    case PrivacyPane::all_files: return "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
    case PrivacyPane::files_and_folders:
        return "x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders";
    case PrivacyPane::media: return "x-apple.systempreferences:com.apple.preference.security?Privacy_Media";
    case PrivacyPane::accessibility:
        return "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    case PrivacyPane::notifications: return "x-apple.systempreferences:com.apple.preference.notifications";
    }
    return "";
}

bool open_privacy_settings(PrivacyPane pane) {
    auto log = env_value("VORNA_OPEN_LOG");
    if (!log) return false;
    return append_line(*log, privacy_settings_address(pane));
}

bool append_notify_log(std::string_view title, std::string_view body, const std::function<bool()>& may_notify,
                       const ShowNotification& show) {
    if (auto log = env_value("VORNA_NOTIFY_LOG")) {
        std::string line = "{\"title\":";
        core::json::append_json_string(line, title);
        line += ",\"body\":";
        core::json::append_json_string(line, body);
        line += '}';
        if (!may_notify()) return false;
        return append_line(*log, line);
    }
    if (!may_notify() || !show) return false;
    return show(title, body);
}

bool append_line(const fs::path& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::string line(text);
    line += '\n';
    std::string_view rest = line;
    bool ok = true;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return ::close(fd) == 0 && ok;
}

std::int32_t local_utc_offset(double time) {
    double whole = std::isnan(time) ? 0.0 : std::floor(time);
    constexpr double lowest = static_cast<double>(std::numeric_limits<time_t>::min());
    constexpr double highest = static_cast<double>(std::numeric_limits<time_t>::max());
    const time_t instant = whole <= lowest ? std::numeric_limits<time_t>::min()
                           : whole >= highest ? std::numeric_limits<time_t>::max()
                                              : static_cast<time_t>(whole);
    tm local{};
    if (::localtime_r(&instant, &local) == nullptr) {
        const time_t now = ::time(nullptr);
        if (::localtime_r(&now, &local) == nullptr) return 0;
    }
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

} // namespace vorna::platform
