#include "core/stores/index_notices.h"

#include <fmt/format.h>

#include "core/text/counted_text.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

std::vector<std::string> collect_denied_folders(std::span<const DeniedFolders> records) {
    std::vector<std::string> all;
    for (const auto& record : records) all.insert(all.end(), record.folders.begin(), record.folders.end());
    return distinct_path_set(all);
}

std::optional<IndexNotice> index_result_notification(std::span<const IndexRunResult> results, std::uint64_t failed,
                                                     UiLanguage language) {
    if (results.empty() && failed == 0) return std::nullopt;
    std::uint64_t files = 0;
    std::uint64_t skipped = 0;
    for (const auto& result : results) {
        files += result.files;
        skipped += result.skipped;
    }
    const std::uint64_t count = results.size();
    const std::string count_text = fmt::format("{}", count);
    if (failed > 0) {
        return IndexNotice{std::string(ui_text(language, text::index_notice_result_title)),
                           fill_text(language, text::index_notice_failed,
                                     {{"n", count_text}, {"failed", fmt::format("{}", failed)}})};
    }

    // Names from the disk are values: their braces stay as they are.
    const std::string files_text = fmt::format("{}", files);
    std::string body;
    if (count == 1) {
        const std::string_view name =
            results[0].name.empty() ? ui_text(language, text::index_notice_this_computer) : results[0].name;
        body = files == 0 ? fill_text(language, text::index_notice_nothing, {{"name", name}})
                          : fill_text(language, text::index_notice_searchable, {{"n", files_text}, {"name", name}});
    } else {
        body = fill_text(language, text::index_notice_summary, {{"n", files_text}, {"folders", count_text}});
    }
    if (skipped > 0) body += ui_text(language, text::index_notice_skipped);
    return IndexNotice{std::string(ui_text(language, text::index_notice_finished_title)), std::move(body)};
}

} // namespace vorna::core
