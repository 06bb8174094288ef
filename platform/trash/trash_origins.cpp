#include "platform/trash/trash_origins.h"

#include "core/json/json_form.h"
#include "core/store/data_folder.h"
#include "core/store/json_store.h"
#include "core/stores/unreadable_backup.h"
#include "platform/app_env/data_folder.h"

namespace vorna::platform {

using Origins = std::map<std::string, std::string>;

std::optional<std::filesystem::path> trash_origins_path() {
    auto data = data_folder();
    if (!data) return std::nullopt;
    return core::explorer_folder(*data) / "trash-origins.json";
}

Origins load_trash_origins(const std::filesystem::path& path) {
    auto loaded = core::load_json_file<Origins>(path);
    if (!loaded || !*loaded) return {};
    return std::move(**loaded);
}

std::expected<void, core::StoreError> forget_trash_origin_in(const std::filesystem::path& record, std::string_view item) {
    auto lock = core::lock_json_file(record);
    if (!lock) return std::unexpected(std::move(lock.error()));
    Origins origins = load_trash_origins(record);
    origins.erase(std::string(item));
    if (auto aside = core::set_aside_if_unreadable<Origins>(record); !aside) return aside;
    if (auto made = core::make_store_folder(record); !made) return made;
    // Compact, members in byte order of their keys: the record's own form.
    auto text = core::json::to_json_compact(origins);
    if (!text) return std::unexpected(core::json_store_error(text.error()));
    return core::write_store_text(record, *text);
}

std::expected<void, core::StoreError> forget_trash_origin(std::string_view item) {
    auto record = trash_origins_path();
    if (!record) return {};
    return forget_trash_origin_in(*record, item);
}

} // namespace vorna::platform
