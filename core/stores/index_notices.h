// What the user is told about an index run: which error messages mean the
// system refused a folder, how many distinct folders were refused, and the
// notice shown when a run ends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/stores/denied_folders.h"
#include "core/text/ui_language.h"

namespace vorna::core {


// The refused folders of every root, each counted once and a folder inside
// another refused one not at all (`distinct_path_set`).
std::vector<std::string> collect_denied_folders(std::span<const DeniedFolders> records);

// One indexed folder's outcome of a run.
struct IndexRunResult {
    std::string name;          // the folder's display name; may be empty
    std::uint64_t files = 0;   // files now searchable by content
    std::uint64_t skipped = 0; // folders inside that could not be accessed
};

struct IndexNotice {
    std::string title;
    std::string body;
    bool operator==(const IndexNotice&) const = default;
};

// The notice at the end of a run: the failure notice when folders failed,
// otherwise what the run made searchable, with a sentence on skipped folders.
// None for a run with no results and no failures.
std::optional<IndexNotice> index_result_notification(std::span<const IndexRunResult> results, std::uint64_t failed,
                                                     UiLanguage language);

} // namespace vorna::core
