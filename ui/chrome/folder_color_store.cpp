#include "ui/chrome/folder_color_store.h"

#include "platform/app_env/data_folder.h"

namespace vorna::ui {

std::optional<core::FolderColor> FolderColorStore::color_of(std::string_view folder) const {
    std::shared_lock read(lock_);
    return colors_.stored_label(folder).color;
}

void FolderColorStore::update(const std::function<void(core::FolderColors&)>& change) {
    std::unique_lock write(lock_);
    change(colors_);
}

FolderColorStore& folder_color_store() {
    static FolderColorStore store([] {
        const std::optional<std::filesystem::path> data = platform::data_folder();
        return data ? core::load_folder_colors(*data / "explorer" / "folder-colors.json") : core::FolderColors{};
    }());
    return store;
}

std::optional<core::FolderColor> folder_color_of(std::string_view folder) { return folder_color_store().color_of(folder); }

} // namespace vorna::ui
