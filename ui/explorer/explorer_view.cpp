// Construction of a window's view from its start folder (or a parked
// session) and the state files of the data folder. No missing or broken
// file stops a window from opening or is reported: each store has a default.
#include "ui/explorer/explorer_view.h"
#include "core/store/data_folder.h"
#include "ui/explorer/effects.h"
#include "ui/explorer/background_tasks.h"
#include "ui/chrome/chrome_requests.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/explorer/search_player.h"
#include "ui/explorer/start_up_prompts.h"
#include "ui/info_panel/info_panel_requests.h"
#include "ui/script/script_trash.h"
#include "ui/search/search_requests.h"
#include "ui/search/search_view.h"


#include <chrono>
#include <cstdlib>
#include <string_view>

#include "base/utf8.h"
#include "core/explorer/standard_places.h"
#include "core/shortcuts/shortcuts_file.h"
#include "core/stores/favorites.h"
#include "core/stores/shelf.h"
#include "core/stores/sidebar.h"
#include "core/stores/tag_lists.h"
#include "core/text/date_format.h"
#include "core/view_state/view_state_file.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/drag_items.h"
#include "ui/explorer/folder_sizes.h"
#include "ui/explorer/remote_connect.h"
#include "ui/explorer/repaint_listeners.h"
#include "ui/explorer/tag_actions.h"
#include "ui/listing/app_icons.h"
#include "ui/listing/listing_requests.h"
#include "ui/listing/listing_state.h"
#include "ui/listing/video_durations.h"
#include "ui/menus/open_menus.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shelf/file_shelf.h"
#include "ui/sidebar/sidebar_requests.h"
#include "ui/storage/storage_requests.h"

namespace vorna::ui {

namespace {

// HOME when set and not empty, invalid UTF-8 replaced.
std::optional<std::string> home_from_environment() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return std::nullopt;
    return base::utf8_lossy(home);
}

// Marks that the first window of the process has opened.
struct FirstWindowOpened {};

} // namespace

ExplorerView ExplorerView::make(Start start, ExplorerServices services, Cx& cx) {
    ExplorerView view;
    view.sheets = std::make_shared<SheetHost>();
    view.menus = std::make_shared<ContextMenus>();
    view.commands = std::make_shared<ContextCommandState>();
    view.tag_editor = std::make_shared<TagEditor>();
    view.folder_sizes = std::make_shared<FolderSizeCache>();
    view.shelf = std::make_shared<FileShelfState>();
    view.archive = std::make_shared<ArchiveWork>();
    view.remote = std::make_shared<RemotePlaces>();
    view.palette = start.palette;
    view.listing = std::make_shared<ListingState>();
    view.drag_out = std::make_shared<DragOut>();
    const std::optional<std::string> home = home_from_environment();
    const std::optional<std::filesystem::path> explorer_folder =
        services.data_folder ? std::optional(core::explorer_folder(*services.data_folder)) : std::nullopt;

    // The workspace: a parked session's, else one tab at the start folder.
    core::ExplorerWorkspace workspace;
    if (std::optional<ParkedSession> parked = Parked::take_first(cx.app())) {
        workspace = std::move(parked->workspace);
    } else {
        std::string folder = start.folder ? *start.folder : home.value_or("/");
        workspace = core::ExplorerWorkspace::make(core::Location{core::Location::Folder{std::move(folder)}});
    }

    core::ViewState view_state =
        explorer_folder ? core::load_view_state(*explorer_folder / "view-state.json") : core::ViewState{};

    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    view.utc_offset_seconds = core::local_utc_offset(now.count());
    view.current_year = core::local_year(now.count());
    view.base_view_state = view_state;

    auto [screen, first_effects] = core::Screen::make(std::move(workspace), std::move(view_state), home);
    view.screen = std::move(screen);
    view.screen.utc_offset = view.utc_offset_seconds;
    for (auto& [id, tab_view] : view.screen.views) tab_view.view.utc_offset = view.utc_offset_seconds;

    view.home_folder = home.value_or("/");
    if (explorer_folder) {
        std::vector<std::string> defaults;
        if (home) {
            for (const core::SidebarItem& item : core::home_folder_items(core::is_folder_itself, *home)) defaults.push_back(item.path);
        }
        view.favorite_paths = core::load_favorites(*explorer_folder / "favorites.json", defaults);
        std::erase_if(view.favorite_paths, [](const std::string& path) { return !core::is_folder_itself(path); });
        view.shortcuts = core::load_shortcuts_or_default(*explorer_folder / "shortcuts.json");
        view.recents_path = *explorer_folder / "recents.json";
        view.os_sources.recents = view.recents_path;
        if (auto saved = core::load_saved_workspaces(*explorer_folder / "saved-workspaces.json")) {
            view.saved_workspaces = std::move(*saved);
        }
        view.shelf_files = core::load_shelf(*explorer_folder / "shelf.json");
        view.recent_custom_tags = core::recent_custom_tags(core::load_tag_list(core::used_tags_path(services.data_folder)));
        const core::SidebarSettings sidebar = core::load_sidebar_settings(*explorer_folder / "sidebar.json");
        view.sidebar_width = core::clamp_sidebar_width(sidebar.width);
        view.sidebar_collapsed = core::split_collapsed_sections(sidebar.collapsed);
    } else if (home) {
        for (const core::SidebarItem& item : core::home_folder_items(core::is_folder_itself, *home)) {
            view.favorite_paths.push_back(item.path);
        }
    }

    // Every window of the process shares one hub; the first one makes it.
    if (!cx.app().has_global<HubGlobal>()) {
        cx.app().set_global(HubGlobal{make_shared_hub(services.fs, services.trash, services.data_folder)});
    }
    view.hub = cx.app().global<HubGlobal>().hub;
    view.view_id = cx.entity_id();
    {
        std::lock_guard lock(view.hub->registry_mutex);
        view.hub->registry.push_back(RegisteredView{view.view_id, cx.weak_entity()});
    }
    view.window_id = start.window;
    view.services = std::move(services);
    view.effects = std::make_shared<EffectsState>();
    view.index_edits = std::make_shared<IndexSettingsEdits>();
    view.start_up_prompts = std::make_shared<StartUpPrompts>();
    view.script_run = std::make_shared<ScriptRunRecord>();
    load_index_settings(view);
    view.os_sources.tags = view.services.tags;
    view.os_sources.trash = view.services.trash_source;
    if (!view.services.on_remote_place) view.services.on_remote_place = [](const core::Location&) { return false; };

    // Transfers an earlier run left unfinished are finished or held once per
    // process, at its first window; scripted runs leave them alone.
    if (!cx.app().has_global<FirstWindowOpened>()) {
        cx.app().set_global(FirstWindowOpened{});
        if (std::getenv("VORNA_UI_SCRIPT") == nullptr) start_recovery_task(view, cx);
    }

    for (core::ScreenEffect& effect : first_effects) apply_effect(view, std::move(effect), cx);
    view.sidebar = make_sidebar(view, cx);
    view.storage = make_storage_view(view, cx);
    view.search_view = make_search_view(view, cx);
    watch_search_player(view, cx);
    view.info_panel = make_info_panel(view, cx);
    make_chrome(view, cx);
    make_listing_views(view, cx);
    view.listing->repaint_subscriptions = {thumbnail_repaint_listener(ThumbnailWorkers::shared(), cx.weak_entity(), cx.app()),
                                           duration_repaint_listener(VideoDurations::shared(), cx.weak_entity(), cx.app()),
                                           app_icon_repaint_listener(app_icon_workers(), cx.weak_entity(), cx.app())};
    return view;
}

core::PaneSnapshot ExplorerView::focused_pane(bool with_rows) const {
    core::ScreenSnapshot snapshot = screen.pane_snapshots(with_rows);
    for (core::PaneSnapshot& pane : snapshot.panes) {
        if (pane.focused) return std::move(pane);
    }
    std::fprintf(stderr, "칸이 하나는 있다\n");
    std::abort();
}

std::optional<std::string> ExplorerView::focused_folder() const { return screen.active_folder_path(); }

} // namespace vorna::ui
