// The view of one explorer window: it owns the window's screen state (the
// reducer), its sheet and waiting messages, the settings read from the state
// files, and its place in the process's transfer hub. Every user action
// becomes a `ScreenCommand` for `dispatch`; the reducer's effects are carried
// out by `apply_effect` (effects.h); slow work runs on the background executor
// and comes back through the view's weak handle. Main thread only.
//
// Each topic's record and free functions are declared in its own header
// beside its .cpp (effects.h, dispatch.h, saving.h, background_tasks.h,
// keyboard.h, ...); the view holds the records and the child views.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/entry/listing_sort.h"
#include "core/locations/location_listing.h"
#include "core/screen/screen.h"
#include "core/shortcuts/shortcut_model.h"
#include "core/stores/sidebar.h"
#include "core/workspace/saved_workspaces.h"
#include "kelv/app/app.h"
#include "kelv/element/text_input.h"
#include "uikit/palette.h"
#include "ui/chrome/overlay_layers.h"
#include "ui/chrome/search_field.h"
#include "ui/explorer/explorer_services.h"
#include "ui/explorer/hub_global.h"
#include "ui/sheets/sheet.h"

namespace vorna::core {
struct HoverCommand;
}
namespace vorna::platform::playback {
class PlaybackHandle;
struct VideoFrame;
}

namespace vorna::ui {

struct SidebarView;
struct ChromeView;
struct StatusBarView;
struct StorageView;
struct InfoPanelView;
struct SearchView;
struct SearchPlayerSlot;
struct HoverPreviewState;
struct IndexSettingsEdits;
struct StartUpPrompts;
struct ScriptRunRecord;
struct EffectsState;
struct SheetHost;
struct ContextMenus;
struct ContextCommandState;
struct TagEditor;
struct FileShelfState;
struct ArchiveWork;
struct RemotePlaces;
class FolderSizeCache;
struct ListingState;
struct DragOut;


struct ExplorerView {
    using Cx = kelv::Context<ExplorerView>;

    // ---- construction
    struct Start {
        std::optional<std::string> folder; // absolute; none: the home folder
        std::optional<kelv::WindowId> window;
        uikit::Palette palette = uikit::Palette::for_mode(false);
    };
    static ExplorerView make(Start start, ExplorerServices services, Cx& cx);

    // ---- workspace and dates
    core::Screen screen;
    std::optional<core::ViewState> base_view_state;
    std::int64_t utc_offset_seconds = 0;
    std::int64_t current_year = 1970;

    // ---- identity and shared services
    std::uint64_t view_id = 0;
    std::optional<kelv::WindowId> window_id;
    std::shared_ptr<SharedHub> hub;
    ExplorerServices services;
    core::OsSources os_sources; // what the listing tasks read besides the file system

    // ---- paths and stores read at construction
    std::string home_folder = "/";
    std::optional<std::filesystem::path> recents_path;
    std::vector<std::string> favorite_paths;
    core::Shortcuts shortcuts;
    core::SavedWorkspaces saved_workspaces;
    float sidebar_width = 224;
    std::set<std::string> sidebar_collapsed; // ids of the collapsed sections
    bool sidebar_hidden = false;              // reduced to its strip; never saved
    std::vector<std::string> shelf_files;
    std::vector<std::string> recent_custom_tags; // the newest used tags that are not colours
    std::shared_ptr<TagEditor> tag_editor; // the model of the open Tags sheet (tag_actions.h)

    // ---- sheet, messages, notice: the open sheet stays here (keys, layout and
    // dispatch read it on every path); the rest is the sheet host's (ui/sheets/sheet_host.h).
    std::optional<Sheet> sheet;
    std::shared_ptr<SheetHost> sheets;

    // ---- focus and chrome
    uikit::Palette palette = uikit::Palette::for_mode(false);
    kelv::FocusHandle focus_handle;
    std::array<bool, 4> deferred_focus{};
    bool scroll_to_selection = false;
    std::uint64_t render_count = 0;

    // ---- chrome (ui/chrome): two child views, the bars above the body with
    // their menus, fields and widths, and the status bar; the search and the
    // switches below stay here: the keys, the listing and the context menus use them too.
    kelv::Entity<ChromeView> chrome;
    kelv::Entity<StatusBarView> status_bar;
    std::array<kelv::Subscription, 2> chrome_requests; // of both
    SearchState search_state; // the field's side of the search
    bool startup_prompts_done = false;
    bool content_search = false;
    core::KindSet kind_filter = 0;
    bool storage_view = false;
    bool info_panel_visible = true; // every window starts with it; not saved
    bool command_bar_hidden = false;
    std::shared_ptr<ContextMenus> menus; // the open context menu (ui/menus/open_menus.h)
    std::shared_ptr<ArchiveWork> archive; // the jobs, the browsing sheet, the queued run, its log (archive_jobs.h)

    // ---- listing (ui/listing/listing_state.h; drawing and input in listing_panes.h)
    std::shared_ptr<ListingState> listing;

    // ---- sidebar (ui/sidebar): a child view. Its width, collapsed sections and
    // hidden strip (above) stay here: the layout, keys and command bar use them too.
    kelv::Entity<SidebarView> sidebar;
    kelv::Subscription sidebar_requests;
    bool sidebar_dirty = false;           // a change waits for save_sidebar_settings
    core::SidebarChanges sidebar_changes; // this window's changes since its last save

    // ---- remote places (remote_connect.h): the Connect to Server and Network sheets' state
    std::shared_ptr<RemotePlaces> remote;
    // ---- Info panel (ui/info_panel): a child view; its flag (above) stays here: the command bar shows it.
    kelv::Entity<InfoPanelView> info_panel;
    kelv::Subscription info_panel_requests;

    // ---- effects (effects.h): the paste redirection, running operations, listing tags, clipboard state
    std::shared_ptr<EffectsState> effects;

    // ---- reading the state
    // The focused pane's snapshot; the workspace always has one.
    core::PaneSnapshot focused_pane(bool with_rows = true) const;
    std::optional<std::string> focused_folder() const;
    core::UiLanguage language() const { return services.language; }

    // ---- dispatch (dispatch.h: the paste's clipboard read and the reducer run)
    void dispatch(core::ScreenCommand command, Cx& cx);


    // ---- root layout (root_layout.cpp)
    kelv::AnyElement render(kelv::Window& window, Cx& cx);

    // ---- hover preview (ui/listing/hover_preview.h): made on first use
    std::shared_ptr<HoverPreviewState> hover_preview_state;

    // ---- storage view (ui/storage): a child view the focused pane shows in
    // place of its listing while `storage_view` is set.
    kelv::Entity<StorageView> storage;
    kelv::Subscription storage_requests;

    // ---- context commands (ui/explorer/context_commands.h)
    std::shared_ptr<ContextCommandState> commands;

    // ---- folder sizes and colours (folder_sizes.h)
    std::shared_ptr<FolderSizeCache> folder_sizes;
    // The focused pane's selected entries, in row order.
    std::vector<core::Entry> selected_entries() const;

    // ---- dragging items (ui/explorer/drag_items.h; drops in drop.h)
    std::shared_ptr<DragOut> drag_out;

    // ---- content index settings, start-up prompts (index_settings_edits.h, start_up_prompts.h)
    std::shared_ptr<IndexSettingsEdits> index_edits;
    std::shared_ptr<StartUpPrompts> start_up_prompts;

    // ---- search (ui/search): a child view the focused pane shows in place of
    // its listing while a search of its folder is open. The text, mode, kinds
    // and reach stay here (`search_state` and the chrome's switches): the
    // field, the menus and the scripted steps use them too.
    kelv::Entity<SearchView> search_view;
    kelv::Subscription search_requests;
    // The search's media player (ui/explorer/search_player.cpp): the selected
    // audio or video hit plays beside the results; a new hit replaces it.
    std::shared_ptr<SearchPlayerSlot> search_player;

    // ---- scripted run (ui/script/script_trash.h)
    std::shared_ptr<ScriptRunRecord> script_run;

    // ---- the File Shelf (ui/shelf/file_shelf.h)
    std::shared_ptr<FileShelfState> shelf;
};

} // namespace vorna::ui
