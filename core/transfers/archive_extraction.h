// Extracting an archive, or one member of it, through a private work folder
// inside the destination: members are written under "root" (or the single
// file "data") with safe, unique names, and only the finished result is moved
// into the destination under a free name. A failed or cancelled extraction
// leaves the destination as it was. No link, device or FIFO is ever made:
// such members and members with unsafe names are counted and left out.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/unique_fd.h"
#include "core/archive/archive_error.h"
#include "core/archive/archive_limits.h"
#include "core/fs/core_os.h"
#include "core/transfer/journal_store.h"
#include "core/transfers/zip_creation.h"

namespace vorna::core {

class WorkFolder;

struct ExtractOptions {
    std::optional<std::string> password;
    bool keep_times = false; // give files the member's modification time
    // Where the run keeps the record of its work folder, so that the next
    // start removes what a killed run left; none runs without one.
    std::shared_ptr<const TransferJournal> journal;
};

// How many members left out for too long a name a result names.
inline constexpr std::size_t max_named_too_long = 20;

struct ExtractResult {
    std::string path;                 // the item placed in the destination
    std::uint64_t unsafe_skipped = 0; // unsafe names, links and other special members
    // Members left out because the file system refuses their names as too
    // long: how many, and the paths of the first max_named_too_long of them.
    std::uint64_t too_long_skipped = 0;
    std::vector<std::string> too_long_names;
    bool operator==(const ExtractResult&) const = default;
};

inline constexpr std::string_view fallback_extract_folder_name = "압축 해제";

// The whole archive. With `one_top_level`, an archive holding a single item
// places that item itself rather than a folder named after the archive.
std::expected<ExtractResult, ArchiveError> extract_archive(const CoreOs& os, std::string_view archive,
                                                           std::string_view destination, bool one_top_level,
                                                           const ExtractOptions& options, const CancelFlag& cancel,
                                                           const ProgressSink& progress);

// One file member, by its path inside the archive; gives the placed file's path.
std::expected<std::string, ArchiveError> extract_archive_entry(const CoreOs& os, std::string_view archive,
                                                               std::string_view entry, std::string_view destination,
                                                               const ExtractOptions& options, const CancelFlag& cancel,
                                                               const ProgressSink& progress);

struct AssignedFile {
    base::UniqueFd file;
    std::string path; // inside the work folder
};

// Creates a new file in `folder` (a path inside the work folder) under the
// wanted name, or "stem (n).ext" when the name is taken in that folder or was
// handed out there before in the same extraction (`handed_out` remembers the
// paths handed out).
// A name the file system refuses as too long fails with InvalidName.
std::expected<AssignedFile, ArchiveError> assign_extract_names(const WorkFolder& work, std::set<std::string>& handed_out,
                                                               std::string_view folder, std::string_view wanted);

} // namespace vorna::core
