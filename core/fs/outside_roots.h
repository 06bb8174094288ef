// Listing a folder only when it can be reached without entering any of a set
// of root folders, whatever links or spellings lead there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/fs/core_os.h"

namespace vorna::core {

struct OpenedFolder {
    const CoreOs* os = nullptr;
    base::UniqueFd fd; // a listable folder descriptor

    // The folder's entries without the left-out names (byte for byte).
    FsResult<std::vector<FsEntry>> list_entries_except(const std::vector<std::string>& left_out) const;
    FsResult<std::string> path_text() const;
};

// None when the folder lies in one of the roots. Roots that are missing or not
// folders are ignored, as are relative ones.
FsResult<std::optional<OpenedFolder>> open_folder_outside_roots(const CoreOs& os, std::string_view folder,
                                                                const std::vector<std::string>& roots);

FsResult<std::optional<std::vector<FsEntry>>> list_folder_outside_roots(const CoreOs& os,
                                                                        const std::vector<std::string>& roots,
                                                                        std::string_view folder,
                                                                        const std::vector<std::string>& left_out);

FsEntry fs_entry_of(const ChildEntry& child);

} // namespace vorna::core
