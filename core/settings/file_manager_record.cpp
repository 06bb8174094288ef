#include "core/settings/file_manager_record.h"

#include "core/naming/white_space.h"
#include "core/settings/mimeapps.h"
#include "core/store/json_store.h"

namespace vorna::core {

Slot make_default_slot(std::string_view key, const std::optional<std::string>& current, std::string_view own_id) {
    Slot slot{.key = std::string(key), .previous = std::nullopt, .ours = std::string(own_id)};
    if (current && !trim_white_space(*current).empty() && !desktop_ids_equal(current, slot.ours))
        slot.previous = current;
    return slot;
}

std::expected<std::optional<FileManagerState>, StoreError> read_file_manager_state(const std::filesystem::path& path) {
    return load_json_file<FileManagerState>(path);
}

std::expected<void, StoreError> save_file_manager_state(const std::filesystem::path& path,
                                                        const FileManagerState& state) {
    return write_json_file_atomic(path, state);
}

std::expected<FileManagerState, StoreError> load_file_manager_state(const std::filesystem::path& path) {
    auto loaded = read_file_manager_state(path);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    return loaded->value_or(FileManagerState{});
}

std::expected<FileManagerState, StoreError>
update_file_manager_state(const std::filesystem::path& path, const std::function<void(FileManagerState&)>& change) {
    auto lock = lock_json_file(path);
    if (!lock) return std::unexpected(std::move(lock.error()));
    auto state = load_file_manager_state(path);
    if (!state) return state;
    change(*state);
    if (auto written = save_file_manager_state(path, *state); !written)
        return std::unexpected(std::move(written.error()));
    return state;
}

} // namespace vorna::core
