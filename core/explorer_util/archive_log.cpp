#include "core/explorer_util/archive_log.h"

#include <algorithm>

#include "core/path/path.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

void ArchiveLog::start_next() {
    if (current || queue.empty()) return;
    current = std::move(queue.front());
    queue.pop_front();
}

void ArchiveLog::record_outcome(ArchiveOutcome outcome) {
    for (LocalizedMessage& warning : outcome.warnings) notices.emplace_back(current.value_or(std::string()), std::move(warning));
    for (std::string& path : outcome.select) produced.push_back(std::move(path));
    if (std::find(refresh.begin(), refresh.end(), outcome.refresh_folder) == refresh.end()) {
        refresh.push_back(std::move(outcome.refresh_folder));
    }
    current.reset();
}

void ArchiveLog::record_failure(ArchiveError error) {
    failures.emplace_back(current.value_or(std::string()), std::move(error));
    current.reset();
}

void ArchiveLog::clear() {
    current.reset();
    queue.clear();
}

ArchiveReport ArchiveLog::take_report(UiLanguage language) {
    ArchiveLog log = std::move(*this);
    *this = ArchiveLog{};

    // In a batch of several items each row names its item; a lone item's row is the bare message.
    std::vector<std::string> rows;
    const auto row = [&](const std::string& item, std::string message) {
        rows.push_back(log.total >= 2 ? std::string(path_file_name(item)) + ": " + message : std::move(message));
    };
    for (const auto& [item, error] : log.failures) row(item, error.message(language));
    for (const auto& [item, notice] : log.notices) row(item, notice.render(language));

    ArchiveReport report{std::move(log.produced), std::move(log.refresh), std::nullopt};
    if (!rows.empty()) {
        std::string text;
        for (const std::string& r : rows) {
            if (!text.empty()) text += '\n';
            text += r;
        }
        const TextId title = log.failures.empty() ? text::items_skipped : text::could_not_extract_archive;
        report.alert = ArchiveReport::Alert{std::string(ui_text(language, title)), std::move(text)};
    }
    return report;
}

} // namespace vorna::core
