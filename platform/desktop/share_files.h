// What sharing items needs of the disk: which items can be shared, and the
// private folders that packed shares are written to (kept until the program
// ends, since the mail program may read an attachment until then).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/os_error.h"
#include "core/text/ui_language.h"

namespace vorna::platform {

struct ShareableItem {
    std::string path;
    std::string name;
    std::uint64_t size = 0;
    bool is_folder = false;
};

struct ShareRefusal {
    std::string path;
    std::string message;
};

struct ShareCheck {
    std::vector<ShareableItem> shareable; // in selection order, each path once
    std::vector<ShareRefusal> refusals;
};

// Which items can be shared: an item whose metadata cannot be read is
// refused, as not found when it does not exist.
ShareCheck share_check(std::span<const std::string> paths, core::UiLanguage language);

// A new private folder "vorna-share-XXXXXX" in the temporary folder for a
// packed share; it lives until the program ends.
std::expected<std::filesystem::path, base::OsError> make_share_folder();
// Removes the share folders this run made: called when the program ends.
void remove_share_folders();
// Removes the share folders of ours that an earlier run left behind.
void remove_stale_share_folders();

} // namespace vorna::platform
