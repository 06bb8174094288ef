// What the window does once an archive task has finished: which item to
// select, which folder to refresh, what to warn about, and where to reveal
// the task's results.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/localized_message.h"

namespace vorna::core {

struct ArchiveOutcome {
    std::vector<std::string> select;         // the task's output path
    std::string refresh_folder;              // the folder holding it
    std::vector<LocalizedMessage> warnings;  // members that were left out, and why

    friend bool operator==(const ArchiveOutcome&, const ArchiveOutcome&) = default;
};

// `output_path` is the task's output as raw bytes (invalid UTF-8 is shown as
// U+FFFD); `skipped_unsafe` the entries left out as unsafe paths or links.
// The folder to refresh is the output's parent, or `fallback_folder` when
// the output has none.
ArchiveOutcome archive_outcome(std::string_view output_path, std::uint64_t skipped_unsafe,
                               std::string_view fallback_folder);

// Members left out because the file system refused their names as too long:
// a warning naming each of `names` (each name as the archive holds it), then
// one counting the rest of the `skipped`.
void warn_names_too_long(ArchiveOutcome& outcome, std::span<const std::string> names, std::uint64_t skipped);

struct RevealTarget {
    enum Kind : std::uint8_t {
        None,         // nothing to reveal
        InThisFolder, // the results lie in the folder already shown
        Path,         // reveal `path`
    };
    Kind kind = None;
    std::string path;

    friend bool operator==(const RevealTarget&, const RevealTarget&) = default;
};

// Where to show a task's results: in the shown `folder` when one of them lies
// directly inside it, otherwise at the first of them.
RevealTarget pick_reveal_target(std::optional<std::string_view> folder, std::span<const std::string> paths);

} // namespace vorna::core
