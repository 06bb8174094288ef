#include "core/explorer_util/archive_outcome.h"

#include <algorithm>

#include "base/utf8.h"
#include "core/path/path.h"
#include "core/text/text_ids.h"

namespace vorna::core {

ArchiveOutcome archive_outcome(std::string_view output_path, std::uint64_t skipped_unsafe,
                               std::string_view fallback_folder) {
    std::string output = base::utf8_lossy(output_path);
    ArchiveOutcome outcome;
    outcome.refresh_folder = path_parent(output).value_or(std::string(fallback_folder));
    outcome.select.push_back(std::move(output));
    if (skipped_unsafe != 0)
        outcome.warnings.push_back(LocalizedMessage(text::unsafe_entries_skipped).with_n(skipped_unsafe));
    return outcome;
}

void warn_names_too_long(ArchiveOutcome& outcome, std::span<const std::string> names, std::uint64_t skipped) {
    for (const std::string& name : names)
        outcome.warnings.push_back(LocalizedMessage(text::name_too_long_skipped).with_display("name", name));
    if (skipped > names.size())
        outcome.warnings.push_back(LocalizedMessage(text::more_too_long_skipped).with_n(skipped - names.size()));
}

RevealTarget pick_reveal_target(std::optional<std::string_view> folder, std::span<const std::string> paths) {
    if (paths.empty()) return {};
    if (folder) {
        const std::string folder_key = path_key(*folder);
        const bool inside = std::ranges::any_of(paths, [&](const std::string& path) {
            const auto parent = path_parent(path);
            return parent && path_key(*parent) == folder_key;
        });
        if (inside) return {.kind = RevealTarget::InThisFolder};
    }
    return {.kind = RevealTarget::Path, .path = paths.front()};
}

} // namespace vorna::core
