// What one scan did (a folder scan, a changed-path rescan, a batch, a
// removal), and the progress events a folder scan sends while it runs.
// Reports of sub-scans are merged into their caller's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorna::content {

struct ScanReport {
    std::vector<std::string> messages; // what the walk could not read and the like
    std::uint64_t added = 0;           // stored files the index did not hold
    std::uint64_t updated = 0;         // stored files it held, and re-read texts
    std::uint64_t removed = 0;
    std::uint64_t unchanged = 0;       // unchanged files, and results the store declined
    std::uint64_t without_text = 0;    // files that gave no text or no result
    std::uint64_t skipped = 0;         // folders or changed paths left out
    bool cancelled = false;
    bool whole_root = false;           // the scanned folder was the root itself

    // Counters added, messages appended, flags kept once set.
    void merge(const ScanReport& other);
    // The report of a folder that was not walked.
    static ScanReport new_skipped(std::string_view folder, std::string_view root, std::uint64_t removed);

    bool operator==(const ScanReport&) const = default;
};

struct ScanProgress {
    struct Finding {
        std::uint64_t visited = 0;
        std::uint64_t read = 0;
        std::uint64_t indexed = 0;
        bool operator==(const Finding&) const = default;
    };
    struct Indexing {
        std::uint64_t total = 0;
        std::uint64_t removed = 0;
        bool operator==(const Indexing&) const = default;
    };
    struct Current {
        std::string name;
        std::uint64_t done = 0;
        std::uint64_t total = 0;
        bool operator==(const Current&) const = default;
    };
    struct Done {
        ScanReport report;
        bool operator==(const Done&) const = default;
    };
    std::variant<Finding, Indexing, Current, Done> event;
    bool operator==(const ScanProgress&) const = default;
};

using ProgressSink = std::function<void(const ScanProgress&)>;

// Sends when there is a sink.
void send_progress(const ProgressSink& sink, ScanProgress::Finding event);
void send_progress(const ProgressSink& sink, ScanProgress event);

} // namespace vorna::content
