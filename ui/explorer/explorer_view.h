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
#include "kelv/element/virtual_list.h"
#include "kelv/element/text_input.h"
#include "platform/desktop/mail_share.h"
#include "uikit/palette.h"
#include "ui/chrome/overlay_layers.h"
#include "ui/chrome/search_field.h"
#include "ui/explorer/drag_items.h"
#include "ui/explorer/explorer_services.h"
#include "ui/explorer/folder_sizes.h"
#include "ui/explorer/hub_global.h"
#include "ui/explorer/launch_requests.h"
#include "ui/explorer/messages.h"
#include "ui/explorer/remote_connect.h"
#include "ui/explorer/repaint_listeners.h"
#include "ui/explorer/trash_actions.h"
#include "ui/listing/listing_state.h"
#include "ui/sheets/rename_preview.h"
#include "ui/sheets/sheet.h"

namespace vorna::core {
struct HoverCommand;
}
namespace vorna::platform::playback {
class PlaybackHandle;
struct VideoFrame;
}

namespace vorna::ui {

enum class SemanticKind : std::uint8_t;
namespace sheet {
struct SimilarFiles;
}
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

// What the Tags sheet shows of the items it edits.
struct TagEditor {
    std::vector<std::string> on_all;  // carried by every item
    std::vector<std::string> on_some; // carried by some, not all
    std::vector<std::string> offered; // used names to add, hidden ones left out
    std::vector<std::pair<std::string, std::string>> failures; // item name, reason: the last change's
};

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
    TagEditor tag_editor; // the model of the open Tags sheet

    // ---- sheet, messages, notice
    std::optional<Sheet> sheet;
    std::optional<std::string> sheet_error;
    bool rename_numbering = false;
    MessageQueue pending_messages;
    std::optional<std::string> notice;
    std::uint64_t notice_generation = 0;
    // The open sheet's text fields; the first is the sheets' shared dialog input.
    std::array<std::optional<kelv::TextInputHandle>, 3> sheet_inputs;
    std::shared_ptr<RenamePreviewCache> rename_preview = std::make_shared<RenamePreviewCache>();
    // Openings of the Compare and Sync and the Cleanup sheets: a tool's late
    // results carry the number of the opening they belong to.
    std::uint64_t tool_openings = 0;

    // ---- focus and chrome
    uikit::Palette palette = uikit::Palette::for_mode(false);
    kelv::FocusHandle focus_handle;
    std::array<bool, 4> deferred_focus{};
    bool scroll_to_selection = false;
    kelv::VirtualListHandle listing_scroll;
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
    std::optional<ContextMenu> context_menu;
    bool context_menu_opened = false; // a menu opened during the current click
    std::optional<std::string> customized_folder; // the folder the CustomizeFolder sheet edits
    std::vector<ArchiveJob> archive_jobs;
    ArchiveWork archive; // the browsing sheet, the queued run and its log (ui/explorer/archive_jobs.h)

    // ---- listing (ui/listing)
    std::shared_ptr<ListingCells> listing_cells = std::make_shared<ListingCells>();
    ColumnResize column_resize;
    std::uint8_t resized_column = no_column;
    kelv::ScrollHandle table_scroll;
    std::optional<InlineRenameField> rename_field;
    std::map<std::string, ColumnFolder> column_folders; // columns mode, by folder path
    ColumnStrip column_strip;
    std::map<std::size_t, kelv::ScrollHandle> inactive_scrolls; // panes without focus, by pane
    // The thumbnail, video-length and application-icon listeners; they end with the window.
    std::array<std::shared_ptr<RepaintSubscription>, 3> repaint_subscriptions;

    // ---- sidebar (ui/sidebar): a child view. Its width, collapsed sections and
    // hidden strip (above) stay here: the layout, keys and command bar use them too.
    kelv::Entity<SidebarView> sidebar;
    kelv::Subscription sidebar_requests;
    bool sidebar_dirty = false;           // a change waits for save_sidebar_settings
    core::SidebarChanges sidebar_changes; // this window's changes since its last save

    // ---- remote places (remote_connect.h): the Connect to Server and Network sheets' state
    RemotePlaces remote;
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

    // ---- sheets (sheets_actions.cpp; each kind in ui/sheets)
    // Opening makes and focuses the sheet's fields; closing hands focus back.
    void open_sheet(Sheet new_sheet, Cx& cx);
    void close_sheet(Cx& cx);
    void confirm_sheet(Cx& cx);
    // Closes the sheet and any search, then shows the item selected in its folder.
    void reveal_from_sheet(const std::string& path, Cx& cx);
    std::optional<kelv::AnyElement> render_sheet_overlay(kelv::Window& window, Cx& cx);

    // ---- messages (messages_actions.cpp)
    void show_message(std::string title, std::string detail, Cx& cx);
    void present_message(std::string title, std::string detail, Cx& cx);
    void show_notice(std::string text, Cx& cx);

    // ---- root layout (root_layout.cpp)
    kelv::AnyElement render(kelv::Window& window, Cx& cx);

    // ---- listing (ui/listing): the panes under the chrome
    // pane_view.cpp: every pane of the window; the focused one in its view mode.
    std::vector<kelv::AnyElement> render_panes(const core::PaneSnapshot& pane, kelv::Window& window, Cx& cx);
    kelv::AnyElement render_listing(const core::PaneSnapshot& pane, kelv::Window& window, Cx& cx);
    // details_table.cpp: the details and grouped modes.
    kelv::AnyElement render_file_table(const core::PaneSnapshot& pane, kelv::Window& window, Cx& cx);
    // Before another column is resized, the name column without a width of
    // its own keeps the one it was laid out at.
    void pin_name_column(core::ListColumn pressed, const kelv::Window& window, Cx& cx);
    // A press on a column's divider starts a resize; a double press fits the
    // column to its texts.
    void press_column_divider(core::ListColumn column, const kelv::MouseDownEvent& event, kelv::Window& window, Cx& cx);
    // A column's width as the table last laid it out.
    float laid_out_column_width(core::ListColumn column, const kelv::Window& window) const;
    // list_views.cpp: the list and columns modes, and inactive panes.
    kelv::AnyElement render_simple_list(const core::PaneSnapshot& pane, kelv::Window& window, Cx& cx);
    kelv::AnyElement render_column_view(const core::PaneSnapshot& pane, kelv::Window& window, Cx& cx);
    kelv::AnyElement render_inactive_pane(std::size_t pane_index, kelv::Window& window, Cx& cx);
    // tile_grid.cpp: the icons and gallery modes.
    kelv::AnyElement render_tile_grid(const core::PaneSnapshot& pane, bool gallery, kelv::Window& window, Cx& cx);
    // hover_preview.cpp, hover_tile.cpp: a video tile plays inside itself
    // while the pointer rests on it, and its scrub bar shows stills.
    std::shared_ptr<HoverPreviewState> hover_preview_state; // made on first use
    HoverPreviewState& hover_state();
    void hover_thumbnail(const std::string& path, std::optional<double> modified, bool hovered, Cx& cx);
    // A hover that came before the first look for FFmpeg answered starts once it has.
    void resume_hover_waiting_for_tools(Cx& cx);
    void seek_hover_preview(const std::string& path, bool duration_known, double duration, Cx& cx);
    void begin_hover_preview(core::HoverCommand command, Cx& cx);
    void scrub_hover_preview(double delta, Cx& cx);
    void spawn_hover_preview_task(std::uint64_t id, const std::string& path, double seconds, Cx& cx);
    void accept_hover_frame(std::shared_ptr<const platform::playback::VideoFrame> frame);
    void start_hover_tick(Cx& cx);
    bool hover_tick(Cx& cx);
    void finish_hover_start(std::uint64_t generation, std::unique_ptr<platform::playback::PlaybackHandle> handle,
                            Cx& cx);
    void finish_hover_dwell(const std::string& path, std::uint64_t generation, Cx& cx);
    void finish_hover_still(std::uint64_t id, std::optional<platform::playback::VideoFrame> frame, Cx& cx);
    core::json::JsonValue hover_preview_json(kelv::App& app);
    // The scrub bar's press, the root's move and release during its drag, and
    // the scripted scrub to a fraction of the length and release.
    void press_hover_scrub_bar(float x, Cx& cx);
    void hover_scrub_root_move(const kelv::MouseMoveEvent& event, Cx& cx);
    void hover_scrub_root_release(Cx& cx);
    void scrub_hover_to_fraction(double fraction, Cx& cx);
    void release_hover_scrub_bar(Cx& cx);
    // The preview's open control: the hover of the item ends and the item opens.
    void open_from_hover_preview(const std::string& path, Cx& cx);
    // listing_keys.cpp: arrows in the grids, the page; a row brought into view in the list that draws it.
    bool move_in_grid(const kelv::Keystroke& keystroke, Cx& cx);
    // Entries Page Down and Page Up move by: the rows the listing shows
    // wholly, times the tiles of a row in a grid.
    std::uint64_t listing_page() const;
    void reveal_listing_row(std::size_t row);
    // row_input.cpp: pointer input on rows, tiles and the table. A double
    // press opens the row; a plain press on a selected row keeps the
    // selection; otherwise Shift extends and Control toggles.
    void press_entry(std::size_t position, const kelv::MouseDownEvent& event, Cx& cx);
    bool position_selected(std::size_t position) const;
    void right_press_entry(std::size_t position, kelv::Point at, Cx& cx);
    void root_mouse_up(const kelv::MouseUpEvent& event, kelv::Window& window, Cx& cx);
    void listing_mouse_move(const kelv::MouseMoveEvent& event, kelv::Window& window, Cx& cx);
    // inline_rename.cpp
    std::optional<kelv::AnyElement> render_rename_field(const core::Entry& entry, float height, kelv::Window& window,
                                                        Cx& cx);
    void commit_inline_rename(Cx& cx);

    // ---- storage view (ui/storage): a child view the focused pane shows in
    // place of its listing while `storage_view` is set.
    kelv::Entity<StorageView> storage;
    kelv::Subscription storage_requests;

    // ---- context menus (ui/menus/open_menus.cpp)
    // Builds the target's menu and opens it, replacing an open one; an items
    // menu without a selection becomes the background menu.
    void open_context_menu(ContextMenuTarget target, kelv::Point position, Cx& cx);
    void open_context_menu_from_keyboard(kelv::Window& window, Cx& cx);
    // Where the focused pane last drew the row of the selection, if it did.
    std::optional<kelv::Bounds> context_menu_anchor(const kelv::Window& window) const;
    // The only selected item when it is a folder.
    std::optional<std::string> selected_single_folder() const;
    void close_context_menu(Cx& cx);
    // Closes the menu and runs the entry when it is an enabled item.
    void activate_context_menu_item(std::size_t index, kelv::Window& window, Cx& cx);
    // The keys of an open menu; every key is the menu's while it is open.
    void on_context_menu_key(const kelv::Keystroke& keystroke, kelv::Window& window, Cx& cx);

    // ---- context commands (ui/explorer/context_commands.cpp)
    void run_context_command(core::ContextCommand command, const ContextMenuTarget& target, Cx& cx);
    void add_to_shelf(Cx& cx);
    void show_file_shelf(Cx& cx);
    void make_aliases(Cx& cx);
    void hide_items(bool hide, Cx& cx);
    void set_permission(std::uint8_t access_class, std::uint8_t level, Cx& cx);
    void copy_path(const ContextMenuTarget& target, Cx& cx);
    void set_favorite(const std::string& folder, bool add, Cx& cx);
    // "Find Similar Files" and "Suggest Tags" on the one selected item
    // (context_commands_semantic.cpp): a notice at once when the index or its
    // engine cannot answer, else the answer once it is computed.
    void run_semantic_command(SemanticKind kind, Cx& cx);
    // Opens the answer only for the newest request and over no sheet.
    void apply_semantic_sheet(sheet::SimilarFiles answer, std::uint64_t generation, Cx& cx);
    std::uint64_t semantic_generation = 0; // raised by every request that has one item

    // ---- the tag editor (ui/explorer/tag_actions.cpp)
    // Opens the Tags sheet for the selection with a fresh model; nothing
    // without a selection.
    void open_tag_editor(Cx& cx);
    void load_tag_editor(const std::vector<std::string>& paths);
    // Adds and removes the tags on every item and keeps the failures (the
    // caller reloads the model once it has written what it records); true
    // when nothing failed.
    bool change_tags(const std::vector<std::string>& paths, std::span<const std::string> add,
                     std::span<const std::string> remove);
    void remove_tag(const std::vector<std::string>& paths, const std::string& tag, Cx& cx);
    // Gives the cleaned typed tag to the items; true when none failed.
    bool apply_tags(const std::vector<std::string>& paths, std::string_view typed, Cx& cx);
    // The name is no longer offered until it is used again.
    void forget_tag(const std::string& name, const std::vector<std::string>& paths, Cx& cx);
    // The typed tag is added; the editor stays open.
    void add_tag_from_input(std::vector<std::string> paths, Cx& cx);
    // The typed tag is added first; the editor closes unless that add failed.
    void finish_tags_editor(std::vector<std::string> paths, Cx& cx);
    // A suggested tag given to the paths; the sheet that offered it closes.
    void add_suggested_tag(const std::vector<std::string>& paths, const std::string& tag, Cx& cx);
    void open_new_window(Cx& cx);
    // Shares the selection by mail, folders packed into a ZIP first.
    void share_items(Cx& cx);
    // Hands paths to the mail composer after the current update. The window
    // keeps the answer of its latest share only: a new share drops the earlier
    // one unread, and the polls of that earlier share end (`share_number`).
    void share_paths(std::vector<std::string> paths, Cx& cx);
    void share_prepared_paths(std::vector<std::string> paths, Cx& cx);
    void poll_share_outcome(Cx& cx);
    std::optional<platform::ShareHandle> share_outcome;
    std::uint64_t share_number = 0;
    void open_terminal_here(const std::string& folder, Cx& cx);
    // A file the user picks is copied into the folder and named at once.
    void new_from_template(Cx& cx);
    void delete_saved_workspace(std::uint64_t id, Cx& cx);
    void finish_new_item(std::expected<std::string, std::string> created, Cx& cx);

    // ---- Trash actions (ui/explorer/trash_actions.cpp)
    void restore_from_trash(std::vector<std::string> paths, Cx& cx);
    void delete_permanently_task(std::vector<std::string> paths, Cx& cx);
    void empty_trash_task(Cx& cx);
    void report_failures(std::string title, const std::vector<TrashFailure>& failures, Cx& cx);

    // ---- launch requests (launch_requests.cpp)
    void open_launch_request(const LaunchRequest& request, Cx& cx);
    void apply_launch_request(const LaunchRequest& request, Cx& cx);

    // ---- folder sizes and colours (folder_sizes.cpp, folder_color_actions.cpp)
    FolderSizeCache folder_sizes;
    // Counts the folder in the background unless this folder and time were
    // asked for already; the window redraws when the count is in.
    void request_folder_size(const std::string& path, std::optional<double> modified, Cx& cx);
    // Sets the folder's colour (codes 0-6) or clears it (`no_folder_color`)
    // in the store every window shares, saves the store when the program has
    // a data folder, and redraws. Other codes change nothing.
    void set_folder_color(const std::string& path, std::uint8_t code, Cx& cx);
    static constexpr std::uint8_t no_folder_color = 255;
    static constexpr std::string_view no_selected_folder_text = "선택한 폴더가 없습니다";
    // The focused pane's selected entries, in row order.
    std::vector<core::Entry> selected_entries() const;
    // Colours the first selected folder and answers its path.
    std::expected<std::string, std::string> color_selected_folder(std::uint8_t code, Cx& cx);

    // ---- drops (drop.cpp)
    void drop_paths(const std::vector<std::string>& paths, const std::string& destination, bool from_other_app,
                    bool control_held, Cx& cx);

    // ---- dragging items (drag_items.cpp)
    DragOutRecord drag_out_state;
    std::uint64_t drag_out_generation = 0;
    bool drag_out_started = false; // during the current gesture
    bool drag_out_running = false; // the window system's session is open
    platform::ExternalDragService drag_out_service;
    // The entry becomes a drag source, and a drop target when it is a folder.
    kelv::Div attach_entry_drag(const core::View& listing, const core::Entry& entry, std::size_t position,
                                kelv::Div element, Cx& cx);
    // Prepares the paths for other programs and records the attempt.
    std::expected<std::vector<std::string>, platform::DragPrepareError>
    begin_external_drag(const std::vector<std::string>& paths);
    // What a drag of this entry carries: the pane's whole selection, in
    // listing order, when the entry is part of it, else the entry alone.
    DraggedItems dragged_items(const core::View& listing, const core::Entry& entry);
    struct SelectionDrag {
        std::uint64_t render = 0;
        const core::View* listing = nullptr;
        std::shared_ptr<const std::vector<std::string>> paths;
    };
    SelectionDrag selection_drag; // the selection's drag payload of the current frame
    void drag_out_move(const DraggedItems& items, const kelv::DragMoveEvent& event, kelv::Window& window, Cx& cx);
    void drag_out_ended(const kelv::DragOutEnded& event, kelv::Window& window, Cx& cx);
    void finish_drag_out(DragOutOutcome outcome, std::uint64_t attempt, Cx& cx);
    void end_drag_gesture(const kelv::MouseUpEvent& event, kelv::Window& window, Cx& cx);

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

    // ---- the File Shelf (ui/shelf)
    std::set<std::string> shelf_selection; // checked rows of the sheet
    // What the sheet shows of each shelf item, read when the shelf changes
    // rather than on every frame.
    std::map<std::string, core::Entry> shelf_entries;
    // Reads, changes and writes shelf.json under its lock and keeps what was
    // written; without a data folder, or when the file cannot be written,
    // the change stays in this window.
    void change_shelf(const std::function<void(std::vector<std::string>&)>& change);
    std::optional<std::string> shelf_destination() const;
    void toggle_shelf_selection(const std::string& path, Cx& cx);
    void remove_shelf_selection(Cx& cx);
    bool shelf_transfer_selected(bool move, Cx& cx);
    kelv::AnyElement render_file_shelf(const kelv::ScrollHandle& list_scroll, Cx& cx);
};

} // namespace vorna::ui
