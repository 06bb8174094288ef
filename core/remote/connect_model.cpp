#include "core/remote/connect_model.h"

#include "core/remote/recent_servers.h"
#include "core/text/text_ids.h"

namespace vorna::core {

std::string webdav_windows_name(const RemoteServer& server) {
    std::string name = "\\\\" + server.host;
    if (server.scheme == "https") name += "@SSL";
    if (server.port) name += "@" + std::to_string(*server.port);
    return name + "\\DavWWWRoot";
}

RemoteDialog::RemoteDialog(std::optional<std::filesystem::path> store, ConnectedPlaces& places)
    : store_path(std::move(store)), stale_generation(places.stale_generation()), places_(&places) {
    if (!store_path) return;
    auto loaded = load_recent_servers(*store_path);
    recent_servers = std::move(loaded.servers);
    if (!loaded.changed) return;
    if (auto written = update_recent_servers_locked(*store_path, {})) {
        recent_servers = std::move(*written);
    } else {
        show_save_failure(written.error());
    }
}

void RemoteDialog::clear_results() {
    message.reset();
    notice.reset();
}

std::optional<ConnectRequest> RemoteDialog::set_address(std::string_view address, bool as_guest) {
    if (connecting) return std::nullopt;
    clear_results();
    auto server = parse_remote_address(address);
    if (!server) {
        message = RemoteError{RemoteError::InvalidAddress{}}.to_message();
        return std::nullopt;
    }
    connecting = true;
    ++attempt;
    return ConnectRequest{.server = std::move(*server), .attempt = attempt, .as_guest = as_guest};
}

ConnectOutcome RemoteDialog::finish_connect(const ConnectRequest& request, const MountResult& result) {
    if (request.attempt != attempt) return {ConnectOutcome::Ignored{}};
    connecting = false;
    if (!result) {
        const RemoteError& error = result.error();
        if (error.is<RemoteError::Cancelled>()) return {ConnectOutcome::Ignored{}};
        if (error.is<RemoteError::CredentialsRequired>() || error.is<RemoteError::CredentialsRejected>())
            pending_url = format_remote_url(request.server);
        message = error.to_message();
        return {ConnectOutcome::ErrorShown{}};
    }
    if (!result->folders) {
        notice = LocalizedMessage(text::connection_requested_from_system);
        record_server(request.server);
        return {ConnectOutcome::Requested{}};
    }
    if (result->folders->empty()) {
        message = RemoteError{RemoteError::FolderNotFound{}}.to_message();
        return {ConnectOutcome::ErrorShown{}};
    }
    const std::string& mounted = result->folders->front();
    // A WebDAV address with a path is known under its mount folder and under
    // the server's Windows-style name; any other place by its folder alone.
    const bool webdav = request.server.scheme == "http" || request.server.scheme == "https";
    if (webdav && !request.server.path.empty()) {
        places_->register_connected_place(mounted, mounted, result->device);
        places_->register_connected_place(mounted, webdav_windows_name(request.server), result->device);
    } else {
        places_->forget_connected_place(mounted);
    }
    record_server(request.server);
    return {ConnectOutcome::Open{mounted}};
}

void RemoteDialog::forget_server(std::string_view entry) {
    if (!store_path) {
        remove_text_entry(recent_servers, entry);
        return;
    }
    if (auto written = update_recent_servers_locked(*store_path, RemoveRecentServer{std::string(entry)})) {
        recent_servers = std::move(*written);
    } else {
        remove_text_entry(recent_servers, entry);
        show_save_failure(written.error());
    }
}

void RemoteDialog::record_server(const RemoteServer& server) {
    pending_url.reset();
    if (!store_path) {
        push_recent_server(recent_servers, server);
        return;
    }
    if (auto written = update_recent_servers_locked(*store_path, server)) {
        recent_servers = std::move(*written);
    } else {
        push_recent_server(recent_servers, server);
        show_save_failure(written.error());
    }
}

void RemoteDialog::show_save_failure(const StoreError& error) {
    message = LocalizedMessage(text::recent_servers_not_saved).with_failure("error", error);
}

} // namespace vorna::core
