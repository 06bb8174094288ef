#include "core/app/launcher_texts.h"

#include <array>

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

// The catalog rows of the ids, in id order: the launcher's 0 to 78, then the
// media player's 79 to 94.
constexpr std::array<TextId, launcher_text_count> launcher_rows{{
    text::launcher_name_search, text::launcher_content_search, text::launcher_name_prompt,
    text::launcher_content_prompt, text::launcher_recent_searches, text::launcher_suggestions,
    text::launcher_examples, text::launcher_web_search, text::group_apps, text::launcher_names,
    text::launcher_videos, text::group_documents, text::group_images, text::group_audio,
    text::application_kind, text::search, text::launcher_calculator, text::launcher_web_search,
    text::launcher_web_address, text::folder, text::launcher_file, text::open,
    text::show_in_folder, text::launcher_show_in_vorna, text::search,
    text::launcher_copy_result, text::launcher_search_the_web, text::launcher_open_in_browser,
    text::launcher_switch_tab, text::launcher_continue_with_result, text::close, text::searching,
    text::launcher_type_to_search, text::launcher_enter_name, text::launcher_no_apps, text::launcher_no_files,
    text::launcher_try_another_kind, text::launcher_content_search_unavailable,
    text::launcher_content_index_unsupported, text::launcher_could_not_open, text::launcher_usage_history_not_saved,
    text::search, text::launcher_search_scope, text::launcher_results,
    text::launcher_remove_recent_search, text::launcher_hide_suggested_app, text::launcher_open_vorna,
    text::launcher_global_search, text::launcher_settings, text::launcher_check_for_updates,
    text::launcher_quit_vorna, text::launcher_example_booking, text::launcher_example_quote,
    text::launcher_quick_links, text::launcher_commands, text::launcher_quick_link, text::launcher_vorna_command,
    text::launcher_run, text::launcher_save_as_quick_link, text::launcher_open_vorna_settings,
    text::content_index_settings, text::launcher_manage_quick_links, text::launcher_quick_link_name_prompt,
    text::launcher_quick_link_address_prompt, text::launcher_quick_link_variables,
    text::launcher_paths_take_no_variables, text::launcher_choose_app_again, text::launcher_quick_link_not_opened,
    text::launcher_link_text_prompt, text::launcher_argument_prompt, text::cancel,
    text::open, text::launcher_no_indexed_folders, text::launcher_add_indexed_folder_hint,
    text::launcher_no_matching_content, text::launcher_try_other_words, text::launcher_nothing_selected,
    text::launcher_file_not_found, text::launcher_no_text_to_preview, text::player_group, text::player_play,
    text::player_pause, text::player_play_again, text::player_back_to_segment, text::player_back_to_start,
    text::player_back_10_seconds, text::player_forward_10_seconds, text::player_position,
    text::player_matched_segment, text::player_needs_ffmpeg, text::player_cannot_play, text::player_no_audio_output,
    text::player_show, text::player_hide, text::player_index_settings,
}};

std::string_view launcher_text(UiLanguage language, std::uint8_t id) {
    if (id >= launcher_rows.size() || static_cast<std::size_t>(language) >= ui_language_count) return {};
    return ui_text(language, launcher_rows[id]);
}

} // namespace vorna::core
