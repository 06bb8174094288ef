// The process-wide colour labels of folders: every window reads them while
// drawing, the one that changes a label writes them. Read under a shared
// lock, written under an exclusive one; the lock is never held while
// elements are built.
#pragma once

#include <functional>
#include <optional>
#include <shared_mutex>
#include <string_view>

#include "core/stores/folder_colours.h"

namespace vorna::ui {

class FolderColorStore {
public:
    explicit FolderColorStore(core::FolderColors colors = {}) : colors_(std::move(colors)) {}
    std::optional<core::FolderColor> color_of(std::string_view folder) const;
    // Runs `change` on the labels under the write lock.
    void update(const std::function<void(core::FolderColors&)>& change);

private:
    mutable std::shared_mutex lock_;
    core::FolderColors colors_;
};

// The store of this process, loaded once from folder-colors.json in the data
// folder's "explorer" folder (empty without a data folder).
FolderColorStore& folder_color_store();

// A folder's colour label; none when it has none.
std::optional<core::FolderColor> folder_color_of(std::string_view folder);

} // namespace vorna::ui
