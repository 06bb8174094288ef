#include "ui/explorer/remote_connect.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "core/path/path.h"
#include "core/remote/recent_servers.h"
#include "core/store/data_folder.h"
#include "core/text/text_ids.h"
#include "kelv/window/window.h"
#include "ui/explorer/dispatch.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/hub_global.h"
#include "ui/sheets/connect_server_sheet.h"
#include "ui/sheets/network_sheet.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sidebar/sidebar_view.h"

namespace vorna::ui {

namespace {

using Cx = RemoteCx;

constexpr auto browse_poll = std::chrono::milliseconds(500);
constexpr auto browse_retry = std::chrono::seconds(2);
constexpr std::uint64_t searching_seconds = 5;

const std::shared_ptr<const platform::RemoteService>& service_of(ExplorerView& view) {
    if (!view.remote->service) {
        view.remote->service =
            view.services.remote ? view.services.remote : std::make_shared<const platform::RemoteService>();
    }
    return view.remote->service;
}

// Either sheet may connect, so either opening gives the dialog its store.
void attach_recent_store(ExplorerView& view) {
    core::RemoteDialog& dialog = view.remote->dialog;
    if (!dialog.store_path && view.services.data_folder)
        dialog.store_path = core::explorer_folder(*view.services.data_folder) / "recent-servers.json";
}

// Lists again the window's tabs on folders within any of the roots.
void reload_tabs_within(ExplorerView& view, const std::vector<std::string>& roots, Cx& cx) {
    std::vector<std::string> folders;
    for (const auto& [id, location] : view.screen.workspace.tab_locations()) {
        const auto* folder = std::get_if<core::Location::Folder>(&location.place);
        if (folder != nullptr && std::ranges::any_of(roots, [&](const std::string& root) {
                return core::path_key_within(folder->path, root);
            }))
            folders.push_back(folder->path);
    }
    if (!folders.empty()) view.dispatch({core::ScreenCommand::FoldersChanged{std::move(folders)}}, cx);
}

void navigate_to(ExplorerView& view, const std::string& folder, Cx& cx) {
    close_sheet(view, cx);
    view.dispatch({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{folder}}}}, cx);
}

void finish_connect(ExplorerView& view, const core::ConnectRequest& request, const core::MountResult& result, Cx& cx) {
    const core::ConnectOutcome outcome = view.remote->dialog.finish_connect(request, result);
    refresh_remote_places(view, cx);
    if (const auto* open = std::get_if<core::ConnectOutcome::Open>(&outcome.outcome)) {
        navigate_to(view, open->path, cx);
        return;
    }
    cx.notify();
}

// A computer's server address came back: it is connected like a typed one,
// unless an attempt started meanwhile.
void finish_resolve_computer(ExplorerView& view, std::uint64_t request, const std::optional<core::RemoteServer>& server,
                             Cx& cx) {
    core::RemoteDialog& dialog = view.remote->dialog;
    if (dialog.attempt != request) return;
    view.remote->network_open_busy = false;
    if (!server) {
        dialog.message = core::LocalizedMessage(core::text::computer_address_not_found);
        cx.notify();
        return;
    }
    if (dialog.connecting) return;
    dialog.clear_results();
    dialog.connecting = true;
    ++dialog.attempt;
    start_connect(view, core::ConnectRequest{.server = *server, .attempt = dialog.attempt, .as_guest = false}, cx);
}

void finish_open_computer(ExplorerView& view, std::uint64_t request, bool opened, Cx& cx) {
    if (view.remote->dialog.attempt != request) return;
    view.remote->network_open_busy = false;
    if (!opened) view.remote->dialog.message = core::LocalizedMessage(core::text::computer_address_not_found);
    cx.notify();
}

void start_network_browse(ExplorerView& view, Cx& cx) {
    const std::uint64_t generation = ++view.remote->network_generation;
    view.remote->network_browse = cx.spawn([weak = cx.weak_entity(), service = service_of(view),
                                            generation](kelv::AsyncApp& app) -> kelv::Task<void> {
        const kelv::Instant start = app.foreground().now();
        std::shared_ptr<platform::NetworkBrowser> browser;
        while (true) {
            const kelv::Instant cycle_start = app.foreground().now();
            // The job takes the browser and hands it back (or none, when it failed).
            struct Cycle {
                std::shared_ptr<platform::NetworkBrowser> browser;
                platform::BrowseResult result;
            };
            kelv::Task<Cycle> job = app.background().spawn([service, browser]() mutable {
                if (!browser) {
                    auto started = service->start_network_browser();
                    if (!started) return Cycle{nullptr, std::unexpected(started.error())};
                    browser = std::move(*started);
                }
                platform::BrowseResult polled = browser->poll(browse_poll);
                return Cycle{polled ? std::move(browser) : nullptr, std::move(polled)};
            });
            Cycle cycle = co_await job;
            browser = std::move(cycle.browser);
            const kelv::Instant now = app.foreground().now();
            const std::uint64_t elapsed =
                now > start
                    ? static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - start).count())
                    : 0;
            bool current = false;
            if (!weak.update(app.app(),
                             [&](ExplorerView& view, Cx& cx) {
                                 current = apply_network_batch(view, cycle.result, elapsed, generation, cx);
                             }) ||
                !current)
                co_return;
            if (!cycle.result) {
                kelv::Task<void> wait = app.timer(browse_retry);
                co_await wait;
            } else if (const auto spent = app.foreground().now() - cycle_start; spent < browse_poll) {
                // A browser that answers at once is still asked only twice a second.
                kelv::Task<void> wait = app.timer(browse_poll - spent);
                co_await wait;
            }
            bool still = false;
            if (!weak.update(app.app(),
                             [&](ExplorerView& view, Cx&) { still = view.remote->network_generation == generation; }) ||
                !still)
                co_return;
        }
    });
}

} // namespace

// ---- Connect to Server

void open_connect_dialog(ExplorerView& view, Cx& cx) {
    core::RemoteDialog& dialog = view.remote->dialog;
    dialog.clear_results();
    attach_recent_store(view);
    if (dialog.store_path) dialog.recent_servers = core::load_recent_servers(*dialog.store_path).servers;
    dialog.pending_url.reset();
    open_sheet(view, Sheet{sheet::ConnectToServer{}}, cx);
    refresh_remote_places(view, cx);
}

ConnectDialogState connect_dialog_state(ExplorerView& view) {
    const RemotePlaces& remote = *view.remote;
    const std::shared_ptr<const platform::RemoteService>& service = service_of(view);
    return {.recent_servers = remote.dialog.recent_servers,
            .connected_volumes = remote.connected,
            .message = remote.dialog.message,
            .notice = remote.dialog.notice,
            .busy = remote.dialog.connecting,
            .guest_checked = remote.connect_as_guest,
            .guest_supported = service->guest_connection_supported(),
            .sign_in_in_sheet = service->uses_sheet_sign_in(),
            .credentials_requested = remote.dialog.pending_url.has_value()};
}

void submit_server_address(ExplorerView& view, Cx& cx) {
    if (view.remote->opening_folder) return;
    const std::string typed = input_text(view.sheets->sheet_inputs[0]);
    const bool guest = view.remote->connect_as_guest && service_of(view)->guest_connection_supported();
    std::optional<core::ConnectRequest> request = view.remote->dialog.set_address(typed, guest);
    if (!request) {
        cx.notify();
        return;
    }
    start_connect(view, std::move(*request), cx);
}

void start_connect(ExplorerView& view, core::ConnectRequest request, Cx& cx) {
    // The typed user name and password go only to the server that asked for them.
    std::optional<core::Credentials> credentials;
    if (view.remote->dialog.pending_url == core::format_remote_url(request.server))
        credentials = core::Credentials{.user = input_text(view.sheets->sheet_inputs[1]),
                                        .password = input_text(view.sheets->sheet_inputs[2])};
    cx.notify();
    cx.spawn([weak = cx.weak_entity(), service = service_of(view), request = std::move(request),
              credentials = std::move(credentials)](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<core::MountResult> job = app.background().spawn([service, request, credentials] {
              return service->connect(request.server, request.as_guest, credentials);
          });
          const core::MountResult result = co_await job;
          weak.update(app.app(), [&](ExplorerView& view, Cx& cx) { finish_connect(view, request, result, cx); });
      }).detach();
}

void connect_recent_server(ExplorerView& view, const std::string& address, Cx& cx) {
    if (view.remote->dialog.connecting) return;
    if (view.sheets->sheet_inputs[0]) view.sheets->sheet_inputs[0]->set_text(address);
    submit_server_address(view, cx);
}

void forget_recent_server(ExplorerView& view, const std::string& address, Cx& cx) {
    view.remote->dialog.forget_server(address);
    cx.notify();
}

void toggle_guest_connect(ExplorerView& view, Cx& cx) {
    view.remote->connect_as_guest = !view.remote->connect_as_guest;
    cx.notify();
}

void open_connected_folder(ExplorerView& view, const std::string& folder, Cx& cx) {
    core::RemoteDialog& dialog = view.remote->dialog;
    if (dialog.connecting) return;
    const std::uint64_t request = ++dialog.attempt;
    view.remote->opening_folder = true;
    cx.spawn([weak = cx.weak_entity(), fs = view.services.fs, folder,
              request](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<bool> probe = app.background().spawn([fs, folder] {
              const core::FsResult<core::FsItemKind> kind = fs->item_kind(folder);
              return kind && *kind == core::FsItemKind::Folder;
          });
          const bool is_folder = co_await probe;
          weak.update(app.app(), [&](ExplorerView& view, Cx& cx) {
              if (view.remote->dialog.attempt != request) return;
              view.remote->opening_folder = false;
              if (is_folder) {
                  navigate_to(view, folder, cx);
                  return;
              }
              view.remote->dialog.message = core::LocalizedMessage(core::text::connected_folder_not_opened);
              refresh_remote_places(view, cx);
              cx.notify();
          });
      }).detach();
}

void cancel_remote_attempt(ExplorerView& view, Cx& cx) {
    core::RemoteDialog& dialog = view.remote->dialog;
    ++dialog.attempt;
    dialog.connecting = false;
    view.remote->network_open_busy = false;
    cx.notify();
}

void abandon_remote_work(ExplorerView& view) {
    RemotePlaces& remote = *view.remote;
    ++remote.dialog.attempt;
    remote.dialog.connecting = false;
    remote.opening_folder = false;
    remote.network_open_busy = false;
    ++remote.network_generation;
}

void refresh_remote_places(ExplorerView& view, Cx& cx) {
    view.sidebar.update(cx,
                        [](SidebarView& sidebar, SidebarView::Cx& sidebar_cx) { sidebar.refresh_volumes(sidebar_cx); });
}

void eject_connected_volume(ExplorerView& view, const std::string& path, Cx& cx) {
    view.sidebar.update(cx, [&](SidebarView& sidebar, SidebarView::Cx& sidebar_cx) {
        sidebar.eject_volume(path, sidebar_cx);
    });
}

void reload_tabs_on_ejected_volume(ExplorerView& view, const std::string& root, Cx& cx) {
    update_other_windows(cx.app(), *view.hub, std::nullopt,
                         [root](ExplorerView& v, Cx& cx) { reload_tabs_within(v, {root}, cx); });
}

void reload_tabs_on_mounted_volumes(ExplorerView& view, const std::vector<std::string>& roots, Cx& cx) {
    reload_tabs_within(view, roots, cx);
}

// ---- Network

void open_special_place(ExplorerView& view, bool is_network, Cx& cx) {
    // No platform here offers AirDrop: its row is never shown.
    if (!is_network) return;
    if (!service_of(view)->can_browse_network()) {
        open_connect_dialog(view, cx);
        return;
    }
    attach_recent_store(view);
    view.remote->dialog.clear_results();
    view.remote->network_computers.clear();
    view.remote->network_status = {};
    open_sheet(view, Sheet{sheet::NetworkComputers{}}, cx);
    start_network_browse(view, cx);
}

bool apply_network_batch(ExplorerView& view, const platform::BrowseResult& result, std::uint64_t elapsed_seconds,
                         std::uint64_t generation, Cx& cx) {
    RemotePlaces& remote = *view.remote;
    if (remote.network_generation != generation) return false;
    std::vector<platform::NetworkComputer> computers;
    NetworkStatus status;
    if (!result) {
        status = {result.error().access_refused ? NetworkStatus::refused : NetworkStatus::failed, result.error().code};
    } else {
        computers = *result;
        status.kind = !computers.empty()                    ? NetworkStatus::found
                      : elapsed_seconds < searching_seconds ? NetworkStatus::searching
                                                            : NetworkStatus::nothing_found;
    }
    if (computers == remote.network_computers && status == remote.network_status) return true;
    remote.network_computers = std::move(computers);
    remote.network_status = status;
    cx.notify();
    return true;
}

void open_network_computer(ExplorerView& view, const platform::NetworkComputer& computer, Cx& cx) {
    RemotePlaces& remote = *view.remote;
    if (remote.network_open_busy || remote.dialog.connecting) return;
    remote.dialog.clear_results();
    remote.network_open_busy = true;
    const std::uint64_t request = ++remote.dialog.attempt;
    cx.notify();
    if (computer.kind == 2) {
        cx.spawn([weak = cx.weak_entity(), service = service_of(view), computer,
                  request](kelv::AsyncApp& app) -> kelv::Task<void> {
              kelv::Task<std::optional<core::RemoteServer>> job =
                  app.background().spawn([service, computer] { return service->resolve_computer(computer); });
              const std::optional<core::RemoteServer> server = co_await job;
              weak.update(app.app(),
                          [&](ExplorerView& view, Cx& cx) { finish_resolve_computer(view, request, server, cx); });
          }).detach();
        return;
    }
    cx.spawn([weak = cx.weak_entity(), service = service_of(view), computer,
              request](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<bool> job =
              app.background().spawn([service, computer] { return service->open_computer(computer); });
          const bool opened = co_await job;
          weak.update(app.app(), [&](ExplorerView& view, Cx& cx) { finish_open_computer(view, request, opened, cx); });
      }).detach();
}

} // namespace vorna::ui
