// Small process-wide services the user interface calls: the shared tag store,
// whether the content-index onboarding is due, and the privacy-settings and
// notification requests that scripted runs redirect into log files.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/os_error.h"
#include "core/stores/tag_store.h"

namespace vorna::platform {

// The tag store of data/explorer/tags.json (without a data folder, of this
// user's private temporary folder); every caller of the process shares one
// record while a handle lives, also when the data folder is reached through a
// link. An error when there is no private folder to fall back on.
std::expected<core::TagStore, base::OsError> load_tag_store();

// True when data/explorer/index-settings.json (or its defaults) says neither
// onboarded nor any folder; always false in a scripted run (VORNA_UI_SCRIPT).
// The answer is kept for the file's size and modification time.
bool index_onboarding_needed();

enum class PrivacyPane : std::uint8_t {
    all_files = 0,
    files_and_folders = 1,
    media = 2,
    accessibility = 3,
    notifications = 4,
};

// The fixed settings address of each pane.
std::string_view privacy_settings_address(PrivacyPane pane);

// With VORNA_OPEN_LOG: appends the pane's address to that file. This platform
// has no settings pane of its own, so otherwise nothing happens (false).
bool open_privacy_settings(PrivacyPane pane);

// Shows a desktop notification with the application name "Vorna"; true when
// it was shown.
using ShowNotification = std::function<bool(std::string_view title, std::string_view body)>;

// With VORNA_NOTIFY_LOG: appends {"title":…,"body":…} to that file instead of
// showing. Either way only when may_notify allows.
bool append_notify_log(std::string_view title, std::string_view body, const std::function<bool()>& may_notify,
                       const ShowNotification& show);

// Appends the text and a line feed to the file (created 0666 before the umask).
bool append_line(const std::filesystem::path& path, std::string_view text);

// The local time zone's offset from UTC, in seconds east, at the instant (a
// time that is not a number counts as 0; one outside the calendar gives the
// offset of now).
std::int32_t local_utc_offset(double time);

} // namespace vorna::platform
