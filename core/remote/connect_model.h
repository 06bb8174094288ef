// The state behind a window's Connect to Server sheet: its copy of the recent
// servers, the message or notice it shows, the attempt running, and what a
// finished mount means for the window. Runs on the window's thread; the mount
// itself runs elsewhere and its result comes back through finish_connect.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/remote/connected_places.h"
#include "core/remote/remote_address.h"
#include "core/remote/remote_error.h"
#include "core/store/store_error.h"
#include "core/text/localized_message.h"

namespace vorna::core {

struct ConnectRequest {
    RemoteServer server;
    std::uint64_t attempt = 0;
    bool as_guest = false;
    bool operator==(const ConnectRequest&) const = default;
};

struct ConnectOutcome {
    struct Open { // navigate to the mounted folder
        std::string path;
        bool operator==(const Open&) const = default;
    };
    struct Requested { // the system took the request; a notice is shown
        bool operator==(const Requested&) const = default;
    };
    struct ErrorShown {
        bool operator==(const ErrorShown&) const = default;
    };
    struct Ignored { // the result of an abandoned attempt, or a cancel
        bool operator==(const Ignored&) const = default;
    };
    std::variant<Open, Requested, ErrorShown, Ignored> outcome;
    bool operator==(const ConnectOutcome&) const = default;
};

class RemoteDialog {
public:
    // Loads the recent servers (and writes them back at once when they
    // needed tidying). Without a store path the list lives in memory only.
    explicit RemoteDialog(std::optional<std::filesystem::path> store_path,
                          ConnectedPlaces& places = connected_places());

    void clear_results();
    // Starts an attempt, unless one is running; an address that does not
    // parse shows text 375 and starts nothing.
    std::optional<ConnectRequest> set_address(std::string_view address, bool as_guest);
    ConnectOutcome finish_connect(const ConnectRequest& request, const MountResult& result);
    void forget_server(std::string_view entry);

    std::vector<std::string> recent_servers;
    std::optional<std::filesystem::path> store_path;
    std::optional<LocalizedMessage> message;
    std::optional<LocalizedMessage> notice;
    std::optional<std::string> pending_url; // a server that asked for a user name and password
    std::uint64_t attempt = 0;
    std::uint64_t stale_generation = 0;
    bool connecting = false;

private:
    void record_server(const RemoteServer& server);
    void show_save_failure(const StoreError& error);

    ConnectedPlaces* places_;
};

// "\\host[@SSL][@port]\DavWWWRoot": the name a WebDAV place is known by on
// systems that spell network places that way.
std::string webdav_windows_name(const RemoteServer& server);

} // namespace vorna::core
