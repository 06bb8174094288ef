// The window's remote places: the Connect to Server sheet's model and its
// connection attempts, opening a connected server's folder, and the Network
// sheet's search for computers. Everything here runs on the window's thread;
// mounting, probing a folder and searching run on the background executor
// and come back through the view's weak handle.
//
// Stale results are told apart by two counters compared on the window's
// thread, never by stopping work: the dialog's `attempt` numbers every
// request of the sheets (a connect, a folder open, a computer's open), and
// `network_generation` every search. Closing or replacing either sheet
// advances both (`abandon_remote_work`), so what arrives later changes
// nothing; the platform's mount itself is left to finish.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/remote/connect_model.h"
#include "core/text/localized_message.h"
#include "kelv/app/app.h"
#include "kelv/executor/task.h"
#include "platform/mounts/mount_table.h"
#include "platform/mounts/remote_service.h"

namespace vorna::ui {

struct ExplorerView;

// What the Network sheet shows above or instead of its list.
struct NetworkStatus {
    enum Kind : std::uint32_t { refused = 0, failed = 1, searching = 2, nothing_found = 3, found = 4 };
    std::uint32_t kind = searching;
    std::int32_t code = 0; // only with `failed`

    bool operator==(const NetworkStatus& other) const {
        return kind == other.kind && (kind != failed || code == other.code);
    }
};

struct RemotePlaces {
    std::shared_ptr<const platform::RemoteService> service; // set when the window is made
    core::RemoteDialog dialog{std::nullopt};
    std::vector<platform::NetworkMount> connected; // the sheet's Connected Servers, from the sidebar's refresh
    bool connect_as_guest = false;
    bool opening_folder = false;    // a connected server's folder is being probed
    bool network_open_busy = false; // a computer of the Network sheet is being opened

    std::vector<platform::NetworkComputer> network_computers;
    NetworkStatus network_status;
    std::uint64_t network_generation = 0;
    // The running search; held so that it ends with the window.
    std::optional<kelv::Task<void>> network_browse;
};

// What the Connect to Server sheet draws, taken afresh on every frame.
struct ConnectDialogState {
    std::vector<std::string> recent_servers;
    std::vector<platform::NetworkMount> connected_volumes;
    std::optional<core::LocalizedMessage> message;
    std::optional<core::LocalizedMessage> notice;
    bool busy = false;
    bool guest_checked = false;
    bool guest_supported = false;
    bool sign_in_in_sheet = false;
    bool credentials_requested = false;
};

using RemoteCx = kelv::Context<ExplorerView>;

// ---- Connect to Server
// Opens the sheet with fresh fields, the recent servers read again and the
// messages cleared; an attempt already running goes on.
void open_connect_dialog(ExplorerView& view, RemoteCx& cx);
ConnectDialogState connect_dialog_state(ExplorerView& view);
// Checks the typed address and starts an attempt; a refused address shows
// why, and nothing starts while an attempt or a folder open runs.
void submit_server_address(ExplorerView& view, RemoteCx& cx);
void start_connect(ExplorerView& view, core::ConnectRequest request, RemoteCx& cx);
void connect_recent_server(ExplorerView& view, const std::string& address, RemoteCx& cx);
void forget_recent_server(ExplorerView& view, const std::string& address, RemoteCx& cx);
void toggle_guest_connect(ExplorerView& view, RemoteCx& cx);
// Probes the folder in the background and shows it when it is one.
void open_connected_folder(ExplorerView& view, const std::string& folder, RemoteCx& cx);
// The Cancel button of both sheets: the running request's result is dropped.
void cancel_remote_attempt(ExplorerView& view, RemoteCx& cx);
// Called whenever either sheet closes or gives way to another sheet.
void abandon_remote_work(ExplorerView& view);
// Reads the volumes and network mounts again (through the sidebar).
void refresh_remote_places(ExplorerView& view, RemoteCx& cx);
// Ejects a connected volume as its sidebar row's Eject does (a failure is
// shown once the sheet closes), then reads the places again.
void eject_connected_volume(ExplorerView& view, const std::string& path, RemoteCx& cx);
// Every window lists again the tabs it shows on an ejected volume: the
// volume sends no word of its going, and the files still shown are gone.
void reload_tabs_on_ejected_volume(ExplorerView& view, const std::string& root, RemoteCx& cx);
// The window lists again its tabs on volumes that are mounted again: they
// read "Cannot Open Folder" since the volume went.
void reload_tabs_on_mounted_volumes(ExplorerView& view, const std::vector<std::string>& roots, RemoteCx& cx);

// ---- Network
// The Network row: the Network sheet with a new search where the service
// browses, else Connect to Server.
void open_special_place(ExplorerView& view, bool is_network, RemoteCx& cx);
// One search pass's result: true while the search is the current one. The
// view redraws only when the list or the status changed.
bool apply_network_batch(ExplorerView& view, const platform::BrowseResult& result, std::uint64_t elapsed_seconds,
                         std::uint64_t generation, RemoteCx& cx);
void open_network_computer(ExplorerView& view, const platform::NetworkComputer& computer, RemoteCx& cx);

} // namespace vorna::ui
