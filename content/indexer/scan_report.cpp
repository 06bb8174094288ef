#include "content/indexer/scan_report.h"

#include "core/path/path.h"

namespace vorna::content {

void ScanReport::merge(const ScanReport& other) {
    added += other.added;
    updated += other.updated;
    removed += other.removed;
    unchanged += other.unchanged;
    without_text += other.without_text;
    skipped += other.skipped;
    messages.insert(messages.end(), other.messages.begin(), other.messages.end());
    cancelled = cancelled || other.cancelled;
    whole_root = whole_root || other.whole_root;
}

ScanReport ScanReport::new_skipped(std::string_view folder, std::string_view root, std::uint64_t removed) {
    ScanReport report;
    report.removed = removed;
    report.skipped = 1;
    report.whole_root = core::path_key(folder) == core::path_key(root);
    return report;
}

void send_progress(const ProgressSink& sink, ScanProgress::Finding event) {
    send_progress(sink, ScanProgress{event});
}

void send_progress(const ProgressSink& sink, ScanProgress event) {
    if (sink) sink(event);
}

} // namespace vorna::content
