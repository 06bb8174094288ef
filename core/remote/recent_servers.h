// The servers the user connected to, most recent first, kept in
// "recent-servers.json" (a compact JSON array of at most eight texts). Several
// windows change it, each by a locked read-modify-write through the state
// store, so no window's change is lost to another's.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/remote/remote_address.h"
#include "core/store/store_error.h"

namespace vorna::core {

inline constexpr std::size_t max_recent_servers = 8;
// A larger document is not read at all (and is replaced at the next change).
inline constexpr std::size_t max_recent_servers_document = 65536;

struct LoadedRecentServers {
    std::vector<std::string> servers;
    // The list differs from what the document holds (normalised, merged, cut,
    // or the document was too large), so it is worth writing back.
    bool changed = false;
};

// Never fails: a missing, unreadable or malformed document is an empty list.
// Entries that no longer parse as addresses are dropped, the others put in
// their canonical form, duplicates merged (the more recent wins) and the list
// cut to eight.
LoadedRecentServers load_recent_servers(const std::filesystem::path& path);
// The same reading of a document's text (of at most the size limit).
LoadedRecentServers recent_servers_from_text(std::string_view text);

// The server's entry moves (or goes) to the front; the list keeps eight.
void push_recent_server(std::vector<std::string>& list, const RemoteServer& server);
void remove_text_entry(std::vector<std::string>& list, std::string_view text);

// Replaces the document with the list (atomically, flushed).
std::expected<void, StoreError> write_recent_servers(const std::filesystem::path& path,
                                                     const std::vector<std::string>& list);

struct RemoveRecentServer {
    std::string text;
};
// What an update does to the list between reading and writing it.
using RecentServersChange = std::variant<std::monostate, RemoteServer, RemoveRecentServer>;

// Under the store's lock: re-reads the document, applies the change and
// writes the result, which it gives back. Waits a bounded time for another
// window holding the lock.
std::expected<std::vector<std::string>, StoreError> update_recent_servers_locked(const std::filesystem::path& path,
                                                                                 const RecentServersChange& change);

} // namespace vorna::core
