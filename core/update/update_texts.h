// Every text and button state of the update window for one snapshot of the
// updater, in the user's language. The window and the scripted runs read the
// window's texts through this function alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/ui_language.h"
#include "core/update/update_values.h"

namespace vorna::core {

inline constexpr std::uint8_t dismiss_action_close = 0;
inline constexpr std::uint8_t dismiss_action_later = 1;
inline constexpr std::uint8_t dismiss_action_quit = 2;
// Stops the running download; the window stays.
inline constexpr std::uint8_t dismiss_action_cancel = 3;
inline constexpr std::uint8_t primary_action_check = 0;
inline constexpr std::uint8_t primary_action_download = 1;
inline constexpr std::uint8_t primary_action_install = 2;

struct UpdateWindowTexts {
    std::string title;
    std::string versions;
    std::string dismiss_label;
    bool dismiss_enabled = true;
    std::uint8_t dismiss_action = dismiss_action_close;
    std::optional<std::string> required_note;
    std::optional<std::string> status;
    std::optional<std::string> detail;
    std::optional<std::string> notes;
    std::optional<std::string> primary_label;
    bool primary_enabled = false;
    std::uint8_t primary_action = primary_action_check;
    std::optional<std::string> download_page_label;
    bool show_progress = false;
    std::uint8_t progress_percent = 0;
    bool required = false;
    bool operator==(const UpdateWindowTexts&) const = default;
};

UpdateWindowTexts update_status_texts(const UpdateSnapshot& snapshot, std::string_view current_version, bool announce,
                                      UiLanguage language);

// "Vorna Update": the window's title until its first frame shows the texts'.
std::string_view update_window_title(UiLanguage language);

// "3 files, 2 MiB": the kept files' count and their size rounded to the nearest MiB.
std::string kept_summary(const KeptRecord& kept, UiLanguage language);

} // namespace vorna::core
