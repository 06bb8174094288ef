#include "core/remote/recent_servers.h"
#include "core/text/text_ids.h"

#include <algorithm>

#include "core/fs/bounded_read.h"
#include "core/json/json_form.h"
#include "core/store/json_store.h"

namespace vorna::core {

LoadedRecentServers load_recent_servers(const std::filesystem::path& path) {
    auto text = read_regular_file(path.string(), max_recent_servers_document, FinalLink::follow);
    if (!text) return {.changed = text.error().text_row == text::file_too_large};
    return recent_servers_from_text(*text);
}

LoadedRecentServers recent_servers_from_text(std::string_view text) {
    auto stored = json::from_json_slice<std::vector<std::string>>(text);
    if (!stored) return {};

    LoadedRecentServers loaded;
    // Pushing from the oldest to the newest keeps the order and lets the more
    // recent of two duplicates win.
    for (auto entry = stored->rbegin(); entry != stored->rend(); ++entry) {
        if (const auto server = parse_remote_address(*entry)) push_recent_server(loaded.servers, *server);
    }
    loaded.changed = loaded.servers != *stored;
    return loaded;
}

void push_recent_server(std::vector<std::string>& list, const RemoteServer& server) {
    std::string entry = server.recent_entry();
    std::erase_if(list, [&](const std::string& kept) {
        const auto known = parse_remote_address(kept);
        return kept == entry || (known && server.same_recent_entry(*known));
    });
    list.insert(list.begin(), std::move(entry));
    if (list.size() > max_recent_servers) list.resize(max_recent_servers);
}

void remove_text_entry(std::vector<std::string>& list, std::string_view text) {
    std::erase_if(list, [&](const std::string& entry) { return entry == text; });
}

std::expected<void, StoreError> write_recent_servers(const std::filesystem::path& path,
                                                     const std::vector<std::string>& list) {
    if (auto made = make_store_folder(path); !made) return made;
    auto text = json::to_json_compact(list);
    if (!text) return std::unexpected(json_store_error(text.error()));
    return write_store_text(path, *text);
}

std::expected<std::vector<std::string>, StoreError> update_recent_servers_locked(const std::filesystem::path& path,
                                                                                 const RecentServersChange& change) {
    if (auto made = make_store_folder(path); !made) return std::unexpected(std::move(made.error()));
    auto lock = lock_json_file(path);
    if (!lock) return std::unexpected(std::move(lock.error()));
    // Read again under the lock: another window may have changed the list.
    std::vector<std::string> list = load_recent_servers(path).servers;
    if (const auto* server = std::get_if<RemoteServer>(&change)) push_recent_server(list, *server);
    if (const auto* removal = std::get_if<RemoveRecentServer>(&change)) remove_text_entry(list, removal->text);
    if (auto written = write_recent_servers(path, list); !written) return std::unexpected(std::move(written.error()));
    return list;
}

} // namespace vorna::core
