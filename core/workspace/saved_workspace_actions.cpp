#include "core/workspace/saved_workspace_actions.h"

#include <algorithm>

#include "core/naming/white_space.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/workspace/workspace_file.h"
#include "core/text/os_error_text.h"

namespace vorna::core {

std::expected<void, std::string> save_workspace_under_name(UiLanguage language, std::string_view name,
                                                           const ExplorerWorkspace& workspace,
                                                           const std::optional<std::filesystem::path>& data_folder,
                                                           const RemotePlaceCheck& on_remote_place,
                                                           SavedWorkspaces& view_copy) {
    const std::optional<std::string> cleaned = collapse_whitespace(name);
    if (!cleaned) return std::unexpected(std::string(ui_text(language, text::enter_workspace_name)));
    const std::optional<ExplorerWorkspace> kept = workspace_for_file(workspace, on_remote_place);
    if (!kept) return std::unexpected(std::string(ui_text(language, text::nothing_to_save)));
    if (!data_folder) {
        view_copy.add(*cleaned, *kept);
        return {};
    }
    auto saved = change_saved_workspaces(saved_workspaces_path(*data_folder),
                                         [&](SavedWorkspaces& store) { store.add(*cleaned, *kept); });
    if (!saved) {
        return std::unexpected(
            fill_placeholders(ui_text(language, text::workspace_not_saved), {{"error", error_text(language, saved.error())}}));
    }
    view_copy = std::move(*saved);
    return {};
}

std::expected<void, StoreError> delete_saved_workspace(std::uint64_t id,
                                                       const std::optional<std::filesystem::path>& data_folder,
                                                       SavedWorkspaces& view_copy) {
    if (!data_folder) {
        view_copy.remove(id);
        return {};
    }
    auto saved = change_saved_workspaces(saved_workspaces_path(*data_folder),
                                         [&](SavedWorkspaces& store) { store.remove(id); });
    if (!saved) return std::unexpected(std::move(saved.error()));
    view_copy = std::move(*saved);
    return {};
}

std::string_view delete_workspace_failed_title(UiLanguage language) {
    return ui_text(language, text::could_not_delete_workspace);
}

SavedWorkspaces current_saved_workspaces(const std::optional<std::filesystem::path>& data_folder,
                                         const SavedWorkspaces& view_copy) {
    if (!data_folder) return view_copy;
    auto loaded = load_saved_workspaces(saved_workspaces_path(*data_folder));
    return loaded ? std::move(*loaded) : view_copy;
}

std::optional<SavedWorkspace> find_saved_workspace(const SavedWorkspaces& store, std::uint64_t id) {
    const auto found =
        std::ranges::find_if(store.items, [&](const SavedWorkspace& item) { return item.id == id; });
    if (found == store.items.end()) return std::nullopt;
    return *found;
}

} // namespace vorna::core
