// The record of a batch of archive tasks that one window runs one after
// another (several archives extracted in turn), ending in one report.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/archive_error.h"
#include "core/explorer_util/archive_outcome.h"
#include "core/text/localized_message.h"

namespace vorna::core {

struct ArchiveReport {
    struct Alert {
        std::string title;
        std::string text;
    };
    std::vector<std::string> produced;
    std::vector<std::string> refresh;
    std::optional<Alert> alert;
};

struct ArchiveLog {
    std::deque<std::string> queue;  // paths still waiting in the batch
    std::vector<std::string> produced;
    std::vector<std::string> refresh;  // folders the finished tasks changed, each once
    std::vector<std::pair<std::string, ArchiveError>> failures;
    std::vector<std::pair<std::string, LocalizedMessage>> notices;
    std::optional<std::string> current;  // the item being processed
    std::uint64_t total = 0;

    // Makes the front of the queue the current item when none is current.
    void start_next();
    // A finished task: each of its warnings becomes a notice for the current item, its paths
    // and folder are kept; no item is current afterwards.
    void record_outcome(ArchiveOutcome outcome);
    void record_failure(ArchiveError error);
    // No current item and nothing queued; what was recorded stays.
    void clear();
    // Hands back what the batch produced and one alert for its failures and notices
    // (none when there were neither), and leaves the log empty.
    ArchiveReport take_report(UiLanguage language);
};

} // namespace vorna::core
