// A temporary folder with the real file system, a folder Trash and a journal,
// for the tests of the transfer runner, its Undo and the hub.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/transfer/journal_store.h"
#include "core/transfers/transfer_queue.h"
#include "core/transfers/transfer_runner.h"
#include "core/transfers/transfer_undo.h"
#include "core/transfers/tree_manifest.h"
#include "test_support/temp_folder.h"
#include "testing/folder_trash.h"
#include "testing/hooked_file_system.h"
#include "testing/real_core_os.h"

namespace vorna::testing {

class TransferFixture : public vorna::testing::TempFolderTest {
protected:
    TransferFixture()
        : fs(os), trash((temp.make_folder("trash")).string()),
          journal(std::make_shared<core::JournalStore>((temp / "journal").string())) {
        queue.journal = journal;
    }

    std::string path(std::string_view relative) const { return (temp / relative).string(); }

    core::TransferOutcome run(core::FileOperation operation, std::optional<std::uint64_t> group = std::nullopt) {
        queue.push(core::TransferJob{std::move(operation), 0, group, {}});
        return core::run_next_transfer_job(queue, fs, trash).value();
    }
    core::TransferOutcome copy(std::vector<std::string> items, std::string destination,
                               core::ConflictChoice choice = core::ConflictChoice::None, bool move = false) {
        return run(core::FileOperation{.kind = move ? core::OperationKind::Move : core::OperationKind::Copy,
                                       .conflict = choice,
                                       .items = std::move(items),
                                       .destination = std::move(destination),
                                       .names = {},
                                       .trash_targets = {}});
    }

    // Names in a folder (work folders included), sorted.
    std::vector<std::string> names_in(std::string_view relative) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temp / relative)) {
            names.push_back(entry.path().filename().string());
        }
        std::ranges::sort(names);
        return names;
    }
    std::size_t journal_records() const {
        if (!std::filesystem::exists(temp / "journal")) return 0;
        return journal->load_records().records.size();
    }

    RealCoreOs os;
    HookedFileSystem fs;
    FolderTrash trash;
    std::shared_ptr<core::JournalStore> journal;
    core::TransferQueue queue;
};

// The issue's text in English, for readable expectations.
inline std::string english(const core::TransferIssue& issue) { return issue.render(core::UiLanguage::English); }

} // namespace vorna::testing
