#include "core/view_state/view_state_file.h"

#include "core/store/store_error.h"
#include <system_error>


#include "core/path/path.h"
#include "core/store/json_store.h"
#include "core/stores/unreadable_backup.h"

namespace vorna::core {

namespace {

// The folder a stored key stands for. Keys of POSIX paths have their
// separators and backslashes swapped (see normalize_path); swap them back.
Location folder_of_key(const std::string& key) {
    if (is_windows_style_path(key)) return Location{Location::Folder{key}};
    std::string path = key;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        } else if (c == '/') {
            c = '\\';
        }
    }
    return Location{Location::Folder{std::move(path)}};
}

// What the file holds now, sanitised; the defaults when it is missing.
std::expected<ViewState, StoreError> current_content(const std::filesystem::path& path) {
    auto text = read_store_text(path);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!*text) return ViewState{};
    auto state = json::from_json_slice<ViewState>(**text);
    if (state) return ViewState::sanitize(std::move(*state));
    // An unreadable file would block every later save (the merge needs its
    // content), so it goes aside, once, and the save goes on from the defaults.
    if (auto moved = move_unreadable_aside(path, state.error().text()); !moved) return std::unexpected(std::move(moved.error()));
    return ViewState{};
}

} // namespace

std::pair<ViewState, ViewState> split_remote_view_entries(const ViewState& state,
                                                          const RemotePlaceCheck& on_remote_place) {
    std::pair<ViewState, ViewState> parts{state, ViewState{}};
    if (!on_remote_place) return parts;
    auto move_remote = [&](auto& kept, auto& remote) {
        for (auto it = kept.begin(); it != kept.end();) {
            if (on_remote_place(folder_of_key(it->first))) {
                remote.insert_or_assign(it->first, it->second);
                it = kept.erase(it);
            } else {
                ++it;
            }
        }
    };
    move_remote(parts.first.folders, parts.second.folders);
    move_remote(parts.first.hierarchy_widths, parts.second.hierarchy_widths);
    return parts;
}

ViewState load_view_state(const std::filesystem::path& path) {
    auto loaded = load_json_file<ViewState>(path);
    if (!loaded || !*loaded) return ViewState{};
    return ViewState::sanitize(std::move(**loaded));
}

std::expected<void, StoreError> write_view_state_file(const ViewState& state, const std::filesystem::path& path) {
    return write_json_file_atomic(path, state);
}

std::expected<ViewState, StoreError> save_view_state(const std::filesystem::path& path, const ViewState& base,
                                                     const ViewState& live, const RemotePlaceCheck& on_remote_place) {
    auto result = [&]() -> std::expected<ViewState, StoreError> {
        // Windows of this and other instances save at once: the read, the
        // merge and the write are one step under the store's lock.
        auto lock = lock_json_file(path);
        if (!lock) return std::unexpected(std::move(lock.error()));
        auto current = current_content(path);
        if (!current) return current;
        ViewState merged = ViewState::merge(base, split_remote_view_entries(live, on_remote_place).first, std::move(*current));
        if (auto written = write_view_state_file(merged, path); !written) return std::unexpected(written.error());
        return merged;
    }();
    if (!result) print_store_failure(view_state_save_failed_text, result.error());
    return result;
}

} // namespace vorna::core
