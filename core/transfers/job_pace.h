// A job's items, one after another, as a caller that may stop waiting for
// the job sees them. Before each item the job's steer is asked whether to go
// on; after each, what it did is handed to the job's JobSoFar, so that a
// caller that gave up on the job (its thread waits on a share that stopped
// answering) still has what the finished items did, for its outcome and for
// Undo, and knows which items are left.
//
//   JobPace pace(job.steer.get(), outcome, report, so_far);
//   pace.chosen(items);
//   for (const std::string& item : pace.items()) {
//       if (!pace.go_on()) break;
//       const JobPace::Item ends(pace);
//       ...                     // fills outcome and report
//   }
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/fs/copy_steer.h"
#include "core/transfers/transfer_queue.h"

namespace vorna::core {

struct JobSoFar {
    std::mutex mutex;
    TransferOutcome outcome; // what the items that ended did
    TransferReport report;
    // The items in the order the job runs them, once it has chosen them.
    std::optional<std::vector<std::string>> items;
    std::size_t ended = 0;

    // The items not yet ended: `all` until the job has chosen its items.
    std::vector<std::string> left(std::span<const std::string> all) const;
};

class JobPace {
public:
    // Without a steer the job always goes on; without `so_far` nothing is handed.
    JobPace(const CopySteer* steer, TransferOutcome& outcome, TransferReport& report,
            std::shared_ptr<JobSoFar> so_far = nullptr);

    // The items the job is about to run, in that order.
    void chosen(std::vector<std::string> items);
    const std::vector<std::string>& items() const { return items_; }
    // False once the steer stopped the job, which its outcome then says.
    bool go_on();

    // One item (or `count` items run as one) under way: when it ends, what
    // it did is handed over.
    class Item {
    public:
        explicit Item(JobPace& pace, std::size_t count = 1) : pace_(pace), count_(count) {}
        ~Item() { pace_.ended(count_); }
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

    private:
        JobPace& pace_;
        std::size_t count_;
    };

private:
    void ended(std::size_t count);

    const CopySteer* steer_;
    TransferOutcome& outcome_;
    TransferReport& report_;
    std::shared_ptr<JobSoFar> so_far_;
    std::vector<std::string> items_;
    // How much of each list of the outcome and the report was handed already.
    std::array<std::size_t, 16> handed_{};
};

} // namespace vorna::core
