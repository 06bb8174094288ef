#include "platform/desktop/external_drag.h"

#include <sys/stat.h>

#include <algorithm>
#include <ranges>

#include "core/app/platform_checks.h"
#include "core/path/path.h"

namespace vorna::platform {

std::string DragPrepareError::display_text() const {
    if (kind == Kind::NotLocalAbsolute) return "not a local absolute path: " + path;
    return "cannot read " + path + ": " + (error ? error->display_text() : std::string());
}

std::expected<std::vector<std::string>, DragPrepareError>
ExternalDragService::prepare_drag_items(std::span<const std::string> paths) const {
    std::vector<DragItem> kept;
    std::vector<std::string> kept_keys;
    for (const auto& path : paths) {
        if (!core::is_absolute_local_path(path))
            return std::unexpected(DragPrepareError{DragPrepareError::Kind::NotLocalAbsolute, path, std::nullopt});
        struct stat metadata {};
        if (::stat(path.c_str(), &metadata) != 0)
            return std::unexpected(DragPrepareError{DragPrepareError::Kind::Unreadable, path, base::OsError::last_os()});
        // Compared by key, so that "/d/f" and "/d/f/" count once: kept twice,
        // each spelling of a folder would lie inside the other and both go.
        std::string key = core::path_key(path);
        if (std::ranges::find(kept_keys, key) != kept_keys.end()) continue;
        kept_keys.push_back(std::move(key));
        kept.push_back({path, S_ISDIR(metadata.st_mode)});
    }
    std::vector<std::string> result;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const bool inside_another = std::ranges::any_of(std::views::iota(std::size_t{0}, kept.size()), [&](std::size_t j) {
            return j != i && kept[j].is_folder && core::path_within(kept[i].path, kept[j].path);
        });
        if (!inside_another) result.push_back(kept[i].path);
    }
    return result;
}

void ExternalDragService::start_system_drag(std::span<const DragItem> items,
                                            const std::function<void(const SystemDragRefused&)>& done) const {
    done(SystemDragRefused{std::string(system_drag_refused_text), {items.begin(), items.end()}});
}

std::optional<bool> ExternalDragService::is_folder(const std::string& path) const {
    struct stat metadata {};
    if (::stat(path.c_str(), &metadata) != 0) return std::nullopt;
    return S_ISDIR(metadata.st_mode);
}

} // namespace vorna::platform
