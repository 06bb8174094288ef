// The view of one explorer window, the root of its element tree: it owns the
// window's screen state (the reducer), the settings read from the state files
// and its place in the transfer hub; every user action becomes a
// `ScreenCommand` for `dispatch`. Main thread only. Each topic's record and
// free functions are in its own header (effects.h, ui/sheets/sheet_host.h...).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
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
#include "ui/chrome/search_field.h"
#include "ui/explorer/explorer_services.h"
#include "ui/explorer/hub_global.h"
#include "ui/sheets/sheet.h"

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

    struct Start {
        std::optional<std::string> folder; // absolute; none: the home folder
        std::optional<kelv::WindowId> window;
        uikit::Palette palette = uikit::Palette::for_mode(false);
    };
    static ExplorerView make(Start start, ExplorerServices services, Cx& cx);

    // The focused pane's snapshot; the workspace always has one.
    core::PaneSnapshot focused_pane(bool with_rows = true) const;
    std::optional<std::string> focused_folder() const;
    // The focused pane's selected entries, in row order.
    std::vector<core::Entry> selected_entries() const;
    core::UiLanguage language() const { return services.language; }
    // Every user action; the reducer runs and its effects are carried out (dispatch.h, effects.h).
    void dispatch(core::ScreenCommand command, Cx& cx);
    kelv::AnyElement render(kelv::Window& window, Cx& cx); // root_layout.cpp

    // ---- the workspace, identity and shared services
    core::Screen screen;
    std::optional<core::ViewState> base_view_state;
    std::int64_t utc_offset_seconds = 0;
    std::int64_t current_year = 1970;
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
    bool sidebar_dirty = false;               // a change waits for save_sidebar_settings
    core::SidebarChanges sidebar_changes;     // this window's changes since its last save
    std::vector<std::string> shelf_files;
    std::vector<std::string> recent_custom_tags; // the newest used tags that are not colours

    // ---- focus and the switches the keys, the layout, the menus and the listing all read
    uikit::Palette palette = uikit::Palette::for_mode(false);
    kelv::FocusHandle focus_handle;
    std::array<bool, 3> deferred_focus{};
    bool scroll_to_selection = false;
    std::uint64_t render_count = 0; // frames the window has built
    SearchState search_state;       // the field's side of the search: text, mode, kinds, reach
    bool startup_prompts_done = false;
    bool content_search = false;
    core::KindSet kind_filter = 0;
    bool storage_view = false;      // the focused pane shows Storage by Folder
    bool info_panel_visible = true; // every window starts with it; not saved
    bool command_bar_hidden = false;
    std::optional<Sheet> sheet; // the open one; the rest of the sheets' state is the sheet host's

    // ---- child views: drawn from the root's inputs, answering by requests (ARCHITECTURE.md)
    kelv::Entity<ChromeView> chrome;
    kelv::Entity<StatusBarView> status_bar;
    std::array<kelv::Subscription, 2> chrome_requests; // of both
    kelv::Entity<SidebarView> sidebar;
    kelv::Subscription sidebar_requests;
    kelv::Entity<InfoPanelView> info_panel;
    kelv::Subscription info_panel_requests;
    kelv::Entity<StorageView> storage;
    kelv::Subscription storage_requests;
    kelv::Entity<SearchView> search_view; // shown in place of the listing while a search is open
    kelv::Subscription search_requests;

    // ---- topic records, made in `make` (the hover preview on first use)
    std::shared_ptr<SheetHost> sheets;                  // ui/sheets/sheet_host.h
    std::shared_ptr<ContextMenus> menus;                // ui/menus/open_menus.h
    std::shared_ptr<ContextCommandState> commands;      // ui/explorer/context_commands.h
    std::shared_ptr<TagEditor> tag_editor;              // ui/explorer/tag_actions.h
    std::shared_ptr<ArchiveWork> archive;               // ui/explorer/archive_jobs.h
    std::shared_ptr<RemotePlaces> remote;               // ui/explorer/remote_connect.h
    std::shared_ptr<EffectsState> effects;              // ui/explorer/effects.h
    std::shared_ptr<FolderSizeCache> folder_sizes;      // ui/explorer/folder_sizes.h
    std::shared_ptr<DragOut> drag_out;                  // ui/explorer/drag_items.h
    std::shared_ptr<ListingState> listing;              // ui/listing/listing_state.h
    std::shared_ptr<HoverPreviewState> hover_preview_state; // ui/listing/hover_preview.h
    std::shared_ptr<IndexSettingsEdits> index_edits;    // ui/explorer/index_settings_edits.h
    std::shared_ptr<StartUpPrompts> start_up_prompts;   // ui/explorer/start_up_prompts.h
    std::shared_ptr<SearchPlayerSlot> search_player;    // ui/explorer/search_player.h
    std::shared_ptr<ScriptRunRecord> script_run;        // ui/script/script_trash.h
    std::shared_ptr<FileShelfState> shelf;              // ui/shelf/file_shelf.h
};

} // namespace vorna::ui
