#include "core/settings/file_manager_record.h"

#include "core/store/json_store.h"

namespace vorna::core {

std::expected<FileManagerState, StoreError> load_file_manager_state(const std::filesystem::path& path) {
    auto loaded = load_json_file<FileManagerState>(path);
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
    if (auto written = write_json_file_atomic(path, *state); !written)
        return std::unexpected(std::move(written.error()));
    return state;
}

} // namespace vorna::core
