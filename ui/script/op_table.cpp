// The registration table of a scripted run's ops. Each family adds its rows
// here when it lands: the executor's own ops by name, the synchronous
// executor's stages in their fixed order ("expect"; the core view ops; the
// transfer, recovery, Trash and clipboard ops; the access, index and instance
// ops with the fixture ops; the tools; the search ops; the session ops).
#include "ui/script/app_menu_checks.h"
#include "ui/script/cleanup_ops.h"
#include "ui/script/debug_only_ops.h"
#include "ui/script/drag_steps.h"
#include "ui/script/expect_dispatch.h"
#include "ui/script/fixture_ops.h"
#include "ui/script/idle_probe.h"
#include "ui/script/index_ops.h"
#include "ui/script/item_ops.h"
#include "ui/script/legacy_import_check.h"
#include "ui/script/listing_wait.h"
#include "ui/script/menu_ops.h"
#include "ui/script/navigation_ops.h"
#include "ui/script/op_executor.h"
#include "ui/script/pointer_ops.h"
#include "ui/script/recovery_ops.h"
#include "ui/script/search_ops.h"
#include "ui/script/search_player_ops.h"
#include "ui/script/semantic_ops.h"
#include "ui/script/session_ops.h"
#include "ui/script/sync_ops.h"
#include "ui/script/thumb_steps.h"
#include "ui/script/tool_waits.h"
#include "ui/script/transfer_ops.h"
#include "ui/script/trash_clipboard_ops.h"
#include "ui/script/treemap_ops.h"
#include "ui/script/update_ops.h"
#include "ui/script/view_ops.h"
#include "ui/script/wait_steps.h"
#include "ui/script/window_ops.h"

namespace vorna::ui {

namespace {

// The access, index and instance stage. Isolation was checked at start-up,
// before the window opened; the step only reports it.
StepOutcome instance_stage(ExplorerView&, std::string_view op, const ScriptStep&, std::string_view, kelv::Window&,
                           ExplorerView::Cx&) {
    if (op == "require_isolated") return StepOutcome::done("시작 때 격리 확인됨");
    return StepOutcome::not_mine();
}

constexpr ScriptOpRow ops[] = {
    {"sleep", run_sleep_step},
    {"reload", run_reload_step},
    {"wait_idle", run_wait_idle_step},
    {"dialog_text", run_dialog_text_step},
    {"index_pattern_add", run_index_pattern_add_step},
    {"drag_rows", run_drag_rows_step},
    {"hover_row", run_hover_row_step},
    {"wheel_row", run_wheel_row_step},
    {"idle_probe", run_idle_probe_step},
    {"window_place", run_window_place_step},
    {"window_set", run_window_set_step},
    {"csd", run_debug_build_only_step},
    {"press_keys", run_debug_build_only_step},
    {"search_ime", run_debug_build_only_step},
    {"expect_a11y", run_debug_build_only_step},
    {"about_close", run_about_close_step},
    {"expect_about", run_expect_about_step},
    {"expect_app_key", run_expect_app_key_step},
    {"expect_app_menu", run_expect_app_menu_step},
    {"expect_settings_requests", run_expect_settings_requests_step},
    {"wait_sync", run_wait_sync_step},
    {"wait_cleanup", run_wait_cleanup_step},
    {"wait_treemap", run_wait_treemap_step},
    {"wait_thumbnail", run_wait_thumbnail_step},
    {"wait_app_icon", run_wait_app_icon_step},
    {"wait_exists", run_wait_exists_step},
    {"wait_missing", run_wait_missing_step},
    {"wait_list_missing", run_wait_list_missing_step},
    {"wait_volumes", run_wait_volumes_step},
    {"wait_storage", run_wait_storage_step},
    {"wait_jobs", run_wait_jobs_step},
    {"expand", run_expand_step},
    {"wait_transfers", run_wait_transfers_step},
    {"wait_folder_size", run_wait_folder_size_step},
    {"os_clipboard_files", run_os_clipboard_files_step},
    {"wait_cloud", run_wait_cloud_step},
    {"wait_denied", run_index_wait_step},
    {"wait_tab_count", run_index_wait_step},
    {"wait_index_done", run_index_wait_step},
    {"wait_index_started", run_index_wait_step},
    {"wait_access_ready", run_index_wait_step},
    {"wait_search", run_wait_search_step},
    {"wait_semantic", run_wait_semantic_step},
    {"semantic_provision", run_semantic_provision_step},
    {"search_player", run_search_player_step},
    {"wait_search_player", run_wait_search_player_step},
    {"expect_search_no_player", run_expect_search_no_player_step},
    {"expect_search_player_still", run_expect_search_player_still_step},
    {"thumb_size", run_thumb_step},
    {"write_video", run_thumb_step},
    {"thumb_hover", run_thumb_step},
    {"thumb_scrub", run_thumb_step},
    {"thumb_release", run_thumb_step},
    {"thumb_wait", run_thumb_step},
    {"thumb_duration", run_thumb_step},
    {"thumb_expect_quiet", run_thumb_step},
    {"update_fixture", run_update_step},
    {"update_open", run_update_step},
    {"update_close", run_update_step},
    {"update_check", run_update_step},
    {"update_download", run_update_step},
    {"update_policy", run_update_step},
    {"update_prefs", run_update_step},
    {"update_reset", run_update_step},
    {"expect_update", run_update_step},
};

constexpr ScriptStage stages[] = {
    // "expect": the checks of the window's state.
    expect_stage,
    navigation_stage, // the core view ops
    menu_stage,
    // the transfer, recovery, Trash and clipboard ops
    transfer_stage,
    recovery_op_stage,
    trash_stage,
    instance_stage,
    index_stage,
    session_stage,
    sync_stage,
    cleanup_stage,
    treemap_stage,
    legacy_import_stage,
    fixture_stage,
    item_stage,
    search_stage,
    semantic_stage,
};

} // namespace

const ScriptOpTable& script_op_table() {
    static const ScriptOpTable table{.ops = ops, .stages = stages};
    return table;
}

} // namespace vorna::ui
