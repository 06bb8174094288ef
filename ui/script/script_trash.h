// What a scripted run put into the Trash is deleted for good at its end:
// only items that arrived during the run (not in the snapshot taken at its
// start), from a place a step recorded, inside the run's root folder.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/item_kind.h"
#include "core/text/ui_language.h"
#include "core/transfers/trash_source.h"

namespace vorna::ui {

// What a window keeps of its scripted run: set when the run starts; the
// end-of-run clean-up of the Trash reads them.
struct ScriptRunRecord {
    double script_started_at = 0;                               // Unix seconds
    std::optional<std::set<std::string>> script_trash_snapshot; // the Trash's items then; none: not listed
    std::vector<std::string> script_trashed_paths;              // what steps sent to the Trash
    std::vector<core::FileIdentity> script_made_folders;        // the folders steps created, each once
};

// The identifiers of the items in the Trash now; none when it cannot be listed.
std::optional<std::set<std::string>> script_trash_snapshot(const core::TrashSource& trash);

struct ScriptTrashRun {
    std::string_view root;
    double started_at = 0; // Unix seconds
    const std::optional<std::set<std::string>>* snapshot = nullptr;
    const std::vector<std::string>* trashed_paths = nullptr;
};

// The number of items deleted; items that could not be deleted are left.
std::uint64_t clean_script_trash(const core::TrashSource& trash, const ScriptTrashRun& run, core::UiLanguage language);

} // namespace vorna::ui
