// The view of one explorer window: it owns the window's screen state (the
// reducer), its sheet and waiting messages, the settings read from the state
// files, and its place in the process's transfer hub. Every user action
// becomes a `ScreenCommand` for `dispatch`; the reducer's effects are carried
// out by `apply_effect`; slow work runs on the background executor and comes
// back through the view's weak handle. Main thread only.
//
// The methods live in one file per topic: explorer_view.cpp (construction),
// dispatch.cpp, effects.cpp, saving.cpp, background_tasks.cpp,
// sheets_actions.cpp, messages_actions.cpp, keyboard.cpp, root_layout.cpp,
// launch_requests.cpp and drop.cpp; the window's chrome in ui/chrome.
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
#include "core/stores/index_settings.h"
#include "core/stores/sidebar.h"
#include "core/transfer/recovery_run.h"
#include "core/workspace/saved_workspaces.h"
#include "kelv/app/app.h"
#include "kelv/element/text_input.h"
#include "platform/desktop/mail_share.h"
#include "uikit/palette.h"
#include "ui/chrome/command_menus.h"
#include "ui/chrome/overlay_layers.h"
#include "ui/chrome/search_field.h"
#include "ui/explorer/explorer_services.h"
#include "ui/explorer/folder_sizes.h"
#include "ui/explorer/gpu_check.h"
#include "ui/explorer/hub_global.h"
#include "ui/explorer/launch_requests.h"
#include "ui/explorer/messages.h"
#include "ui/explorer/parked_sessions.h"
#include "ui/explorer/remote_connect.h"
#include "ui/explorer/trash_actions.h"
#include "ui/script/script_step.h"
#include "ui/script/step_outcome.h"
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
struct SidebarRequest;
struct ChromeView;
struct ChromeRequest;
struct StatusBarView;
struct StorageView;
struct StorageRequest;
struct InfoPanelView;
struct InfoPanelRequest;
struct SearchView;
struct SearchPlayerSlot;
struct SearchViewRequest;
struct SearchStart;
struct SearchHitRows;
struct HoverPreviewState;
struct ListingState;
struct DragOut;

// A paste turned into a move, or sent to another folder, for one dispatch.
struct PendingOperation {
    core::OperationKind kind = core::OperationKind::Move;
    std::optional<std::string> destination;
};

// The four requests a shortcut leaves for the end of its key event.
// What the Tags sheet shows of the items it edits.
struct TagEditor {
    std::vector<std::string> on_all;  // carried by every item
    std::vector<std::string> on_some; // carried by some, not all
    std::vector<std::string> offered; // used names to add, hidden ones left out
    std::vector<std::pair<std::string, std::string>> failures; // item name, reason: the last change's
};

enum class DeferredRequest : std::uint8_t { address = 0, search = 1, quick_look = 2, tag_editor = 3 };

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
    GpuAvailability gpu_available = GpuAvailability::unknown; // asked when the index settings open
    bool storage_view = false;
    bool info_panel_visible = true; // every window starts with it; not saved
    bool command_bar_hidden = false;
    std::optional<ContextMenu> context_menu;
    bool context_menu_opened = false; // a menu opened during the current click
    std::optional<std::string> customized_folder; // the folder the CustomizeFolder sheet edits
    std::vector<ArchiveJob> archive_jobs;
    ArchiveWork archive; // the browsing sheet, the queued run and its log (ui/explorer/archive_jobs.h)

    // ---- listing (ui/listing/listing_state.h; drawing and input in listing_panes.h)
    std::shared_ptr<ListingState> listing;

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
    kelv::Entity<InfoPanelView> make_info_panel(Cx& cx);
    // The panel at the right of the panes, or none while it is hidden.
    std::optional<kelv::AnyElement> render_info_panel(const core::PaneSnapshot& pane, Cx& cx);
    void on_info_panel_request(const InfoPanelRequest& request, Cx& cx);

    // ---- effects
    std::optional<PendingOperation> pending_operation;
    std::uint64_t running_operations = 0;
    std::shared_ptr<const core::TagsByPathKey> listing_tags = std::make_shared<core::TagsByPathKey>();
    bool clipboard_matches_system = false;
    bool clipboard_from_system = false;
    std::uint64_t pastes_waiting = 0; // pastes waiting for the system clipboard's answer
    std::uint64_t clipboard_write = 0; // the number of this window's last write to the system clipboard
    std::uint64_t conflict_checks_started = 0; // copies and moves whose taken names were looked for off the window thread
    std::optional<core::RecoveryReport> recovery_summary; // what the start-up check of unfinished transfers did

    // ---- reading the state
    // The focused pane's snapshot; the workspace always has one.
    core::PaneSnapshot focused_pane(bool with_rows = true) const;
    std::optional<std::string> focused_folder() const;
    core::UiLanguage language() const { return services.language; }

    // ---- dispatch (dispatch.cpp)
    void dispatch(core::ScreenCommand command, Cx& cx);
    // A paste after the system clipboard was read (or given up on); `present`
    // holds the read paths that still lead somewhere, looked at off the window thread.
    void finish_paste(core::ScreenCommand command, std::optional<std::expected<core::FileClipboardContent, core::FileClipboardError>> read,
                      const std::vector<std::string>& present, Cx& cx);
    void run_reducer(core::ScreenCommand command, Cx& cx);

    // ---- effects (effects.cpp)
    void apply_effect(core::ScreenEffect effect, Cx& cx);
    void run_file_operation(core::FileOperation operation, Cx& cx);
    void move_here(Cx& cx);
    void adopt_session(ParkedSession session, Cx& cx);
    void open_item(const std::string& path, Cx& cx);
    void set_system_clipboard(core::ScreenEffect::SetSystemClipboard effect, Cx& cx);
    // The window's side of a finished write to the system clipboard.
    void finish_clipboard_write(const std::expected<void, std::string>& written, Cx& cx);
    void record_recent(const std::string& path);
    void confirm_delete_permanently(const std::vector<std::string>& paths, Cx& cx);
    // Reports failed items of a finished operation and hands it back to the reducer.
    void apply_operation_outcome(const std::optional<core::TransferOutcome>& outcome, core::OperationKind kind,
                                 std::vector<std::string> folders, Cx& cx);

    // ---- saving (saving.cpp)
    void persist_workspace();
    void persist_view_state(Cx& cx);

    // ---- background tasks (background_tasks.cpp)
    void start_listing_task(core::ScreenEffect effect, Cx& cx);
    void on_listing(core::ScreenCommand result, Cx& cx);
    void start_undo_task(Cx& cx);
    void start_file_operation_task(core::FileOperation operation, Cx& cx);
    // Queues a copy or move in the process's one transfer hub (transfer_worker.cpp).
    void queue_transfer(core::FileOperation operation, Cx& cx);
    // Looks for the copy's or move's taken names in the background, then asks about them or starts it.
    void start_conflict_check(core::FileOperation operation, Cx& cx);
    void start_recovery_task(Cx& cx);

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

    // ---- keyboard (keyboard.cpp)
    void on_key_down(const kelv::KeyDownEvent& event, kelv::Window& window, Cx& cx);
    void handle_listing_key(const kelv::Keystroke& keystroke, kelv::Window& window, Cx& cx);
    bool perform_shortcut(core::ShortcutAction action, Cx& cx);
    // A menu item's command: the view's own commands run as their keys would;
    // the search panel, About, Settings and Check for Updates go to the app.
    void dispatch_app_command(std::string_view id, kelv::Window& window, Cx& cx);
    void run_deferred_requests(kelv::Window& window, Cx& cx);
    void begin_rename(Cx& cx);
    void open_quick_look(Cx& cx);
    void scroll_to_cursor_row();

    // ---- root layout (root_layout.cpp)
    kelv::AnyElement render(kelv::Window& window, Cx& cx);

    // ---- chrome (ui/chrome/chrome_requests.cpp; the bars themselves in ChromeView and StatusBarView)
    void make_chrome(Cx& cx);
    void on_chrome_request(const ChromeRequest& request, Cx& cx);
    // The chrome's open dropdown menu and its command bar's width as last laid out.
    CommandMenu open_command_menu(const kelv::App& app) const;
    std::int32_t command_bar_width(const kelv::App& app) const;
    CommandMenuInputs command_menu_inputs() const;
    // The field's new text: the query of the focused pane's place.
    void set_search_query(std::string text, Cx& cx);
    void select_search_option(std::string_view key, Cx& cx);
    // overlay_layers.cpp
    // The layers over the content, bottom first.
    std::vector<kelv::AnyElement> render_overlay_layers(kelv::Window& window, Cx& cx);

    // ---- hover preview (ui/listing/hover_preview.h): made on first use
    std::shared_ptr<HoverPreviewState> hover_preview_state;

    // ---- sidebar (ui/sidebar/sidebar_requests.cpp)
    kelv::Entity<SidebarView> make_sidebar(Cx& cx);
    void on_sidebar_request(const SidebarRequest& request, Cx& cx);
    void save_sidebar_settings();

    // ---- storage view (ui/storage): a child view the focused pane shows in
    // place of its listing while `storage_view` is set.
    kelv::Entity<StorageView> storage;
    kelv::Subscription storage_requests;
    kelv::Entity<StorageView> make_storage_view(Cx& cx);
    void on_storage_request(const StorageRequest& request, Cx& cx);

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

    // ---- dragging items (ui/explorer/drag_items.h; drops in drop.h)
    std::shared_ptr<DragOut> drag_out;

    // ---- content index settings (index_settings_edits.cpp)
    // The working copy every edit changes first, and the file as last read
    // or written: saving merges only this window's edits since the base
    // into what the file holds by then, so windows keep each other's.
    core::IndexSettings index_settings;
    core::IndexSettings index_settings_base;
    // data/explorer/index-settings.json; none without a data folder.
    std::optional<std::filesystem::path> index_settings_path() const;
    // Reads the file into both copies; an unreadable file leaves the
    // defaults in both, and a save then refuses to overwrite it.
    void load_index_settings();
    // One folder or exclusion added or removed in the working copy only;
    // whether anything changed. An added folder ends the start-up deferral
    // of the index.
    bool update_index_scope(std::string_view text, bool exclude, bool add);
    // Removes the entry, saves, redraws.
    void remove_index_entry(std::string_view text, bool exclude, Cx& cx);
    // An exclusion added or removed as typed, saved, redrawn.
    void add_index_exclusion(std::string_view text, Cx& cx);
    void remove_index_exclusion(std::string_view text, Cx& cx);
    // Adds the text of the sheet's exclusion field, normalised, and empties
    // the field; a refused text stays in the field. Nothing without the field.
    void add_index_exclusion_from_input(Cx& cx);
    // Asks for folders to index or exclude, then adds and saves them.
    void pick_index_folder(bool exclude, Cx& cx);
    void apply_picked_index_folders(const std::vector<std::string>& paths, bool exclude, Cx& cx);
    void set_live_indexing(bool live, Cx& cx);
    // Merges the working copy into the file; on success both copies become
    // the merged record, the index follows the file and the other windows
    // reload. A failure is told on the error output; the edits stay.
    void save_index_settings(Cx& cx);
    // Takes in the file's current content, keeping this window's unsaved
    // edits on top of it.
    void reload_index_settings();
    // Rescans every indexed folder.
    void request_reindex(Cx& cx);
    // Opens the Content Index Settings sheet; the first opening asks whether
    // the engines can use a graphics card.
    void open_index_settings(Cx& cx);

    // ---- the offer of the optional search downloads (semantic_prompt.cpp)
    // Opens the offer when something is missing, over no sheet and never in
    // a scripted run: `requested` when the user chose content search, else
    // the start-up offer, once a run and only while it is not turned off.
    // A scripted run's own step (`by_script`) may open it.
    void maybe_open_semantic_prompt(bool requested, Cx& cx, bool by_script = false);
    // Starts the missing downloads; the offer stays open and follows them.
    void start_model_downloads(Cx& cx);
    // The offer's buttons: 0 Install, 1 Don't Show Again, any other closes.
    void answer_semantic_prompt(std::uint8_t choice, Cx& cx);

    // ---- start-up prompts (start_up_prompts.cpp)
    // The window's one-time steps once the folder-access question lets the
    // index start: the default-file-manager question, then the index. Safe
    // to call any number of times; the steps run once. The navigation bar
    // asks for it while `startup_prompts_done` is unset.
    bool following_access_question = false; // a task looks again while start-up is held
    void advance_startup_prompts(Cx& cx);

    // ---- the FFmpeg tools (ffmpeg_card.cpp)
    // The card's callback once an install finished: take the tools up, redraw.
    void on_ffmpeg_installed(Cx& cx);
    // Restarts the process's index with the tools when it runs without them
    // and the app's answer has them; the shown search runs again.
    void adopt_media_tools(Cx& cx);
    // Shortly after the view opens: take the tools up, and look again
    // whether FFmpeg can be used (a change redraws).
    void recheck_ffmpeg(Cx& cx);
    std::optional<kelv::Task<void>> ffmpeg_recheck;
    // The access question's buttons: "Later" gives true.
    void answer_access_question(bool later, Cx& cx);
    // Opens the default-file-manager question when it is due: once per run,
    // after onboarding, over no sheet and no access question, never in a
    // scripted run.
    void maybe_ask_default_file_manager(Cx& cx);
    // The question's buttons; nothing when another sheet replaced it.
    void accept_default_file_manager(Cx& cx);
    void decline_default_file_manager(Cx& cx);

    // ---- search (ui/search): a child view the focused pane shows in place of
    // its listing while a search of its folder is open. The text, mode, kinds
    // and reach stay here (`search_state` and the chrome's switches): the
    // field, the menus and the scripted steps use them too.
    kelv::Entity<SearchView> search_view;
    kelv::Subscription search_requests;
    kelv::Entity<SearchView> make_search_view(Cx& cx);
    void on_search_request(const SearchViewRequest& request, Cx& cx);
    // The shown search runs again when the index settings' exclusion rules
    // differ from those it was started with, or ends where there is nothing
    // to search; whether it started again.
    bool resync_search_scope(Cx& cx);
    // What a search of the folder is started with now (the index settings
    // are read again first).
    SearchStart search_start(std::string folder, kelv::App& app);
    // Starts the current text again in the focused folder; nothing without text or folder.
    void rerun_search(Cx& cx);
    // Ends the search and empties the field.
    void close_search(Cx& cx);
    // A folder is shown in the pane; a file opens, a document hit at its page.
    void open_search_hit(const core::Entry& entry, Cx& cx);
    // A search of the focused folder is open.
    bool search_shown(const kelv::App& app) const;
    // The search's media player (ui/explorer/search_player.cpp): the selected
    // audio or video hit plays beside the results; a new hit replaces it.
    std::shared_ptr<SearchPlayerSlot> search_player;
    void watch_search_player(Cx& cx);
    void sync_media_player(Cx& cx);
    bool selected_media_changed(const kelv::App& app) const;
    void recheck_media_player(Cx& cx);
    std::optional<kelv::AnyElement> render_search_player(Cx& cx);
    // The arrows move the selection among the hits (Shift extends it) and
    // Enter opens the first selected one; whether the key was the search's.
    bool search_key(const kelv::Keystroke& keystroke, Cx& cx);
    // The open search's hits as rows, after taking what the worker sent; none without a search.
    std::optional<SearchHitRows> search_hit_rows(Cx& cx);

    // ---- scripted run (ui/script)
    // Set when the run starts; the end-of-run clean-up of the Trash reads them.
    double script_started_at = 0;                               // Unix seconds
    std::optional<std::set<std::string>> script_trash_snapshot; // the Trash's items then; none: not listed
    std::vector<std::string> script_trashed_paths;              // what steps sent to the Trash
    std::vector<core::FileIdentity> script_made_folders;        // the folders steps created, each once
    // One synchronous step of the run on this view, by its op name; an op no
    // stage knows fails as unknown.
    StepOutcome execute_script_step(std::string_view op, const ScriptStep& step, std::string_view root,
                                    kelv::Window& window, Cx& cx);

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
