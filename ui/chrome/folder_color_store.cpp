#include "ui/chrome/folder_color_store.h"

#include "core/store/data_folder.h"
#include "platform/app_env/data_folder.h"

namespace vorna::ui {

core::SharedFolderColors& folder_color_store() {
    static core::SharedFolderColors store = [] {
        const std::optional<std::filesystem::path> data = platform::data_folder();
        if (!data) return core::SharedFolderColors({}, std::nullopt);
        std::filesystem::path file = core::explorer_folder(*data) / "folder-colors.json";
        return core::SharedFolderColors(core::load_folder_colors(file), file);
    }();
    return store;
}

std::optional<core::FolderColor> folder_color_of(std::string_view folder) { return folder_color_store().color_of(folder); }

} // namespace vorna::ui
