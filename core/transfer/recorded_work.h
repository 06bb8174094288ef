// A work folder with a journal record, for a job that builds its result in a
// WorkFolder and puts it in place itself, where what the folder holds is never
// the recovery's to put in place: an extraction's members cannot be checked
// against the archive they came from. The record is written before the folder
// is made, already abandoned (never to be published), and again with the
// folder's identity once it is made, so that a run killed at any point leaves
// no work folder the journal does not name. The next start removes such a
// folder as it removes every unfinished transfer's: only while the source is
// unchanged and the folder is still our own private one holding nothing but
// the staged item, its links removed and never followed.
//
//   auto run = RecordedWork::begin(os, journal, std::move(destination_fd), destination, archive, "root");
//   run->work().create_dir("root"); ... run->work().publish_unique("root", "Photos");
//   // dropping `run` removes the work folder with what is left in it, then the record
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "core/fs/core_os.h"
#include "core/fs/fs_error.h"
#include "core/transfer/journal_store.h"
#include "core/transfer/work_folder.h"

namespace vorna::core {

class RecordedWork {
public:
    // Takes the destination's descriptor over. `staged_name` is the one item
    // the job makes directly inside the work folder. Without a journal, or
    // for a source or destination whose path is not UTF-8 (records are JSON
    // text), the work folder is made without a record. The source's identity
    // is read here: a source that changes or goes before the next start
    // keeps a killed run's folder held instead of removed.
    static FsResult<RecordedWork> begin(const CoreOs& os, std::shared_ptr<const TransferJournal> journal,
                                        base::UniqueFd destination, std::string destination_path,
                                        std::string_view source, std::string_view staged_name);

    RecordedWork(RecordedWork&& other) noexcept;
    RecordedWork& operator=(RecordedWork&&) = delete;
    RecordedWork(const RecordedWork&) = delete;
    RecordedWork& operator=(const RecordedWork&) = delete;
    // The work folder goes first; the record follows once the folder is
    // provably gone from the destination (a folder that could not be removed
    // keeps its record for the recovery).
    ~RecordedWork();

    const WorkFolder& work() const { return *work_; }

private:
    RecordedWork(const CoreOs& os, std::shared_ptr<const TransferJournal> journal, std::string id,
                 base::UniqueFd destination, WorkFolder work)
        : os_(&os), journal_(std::move(journal)), id_(std::move(id)), destination_(std::move(destination)),
          work_(std::move(work)) {}

    const CoreOs* os_;
    std::shared_ptr<const TransferJournal> journal_; // none when no record was written
    std::string id_;
    base::UniqueFd destination_; // a second descriptor of the destination, to see the folder gone
    std::optional<WorkFolder> work_;
};

} // namespace vorna::core
