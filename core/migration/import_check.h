// After a legacy import: does every section the report calls brought over
// really stand in its store? Reads the stores afresh, writes nothing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/migration/import_report.h"
#include "core/migration/legacy_data.h"

namespace vorna::core {

struct ImportCheck {
    std::string label; // what the store holds, for a failure message
    bool ok = false;
    SnapshotSection section = SnapshotSection::shortcut;
    friend bool operator==(const ImportCheck&, const ImportCheck&) = default;
};

// One check per report item in state imported or saved, in report order;
// every other item is passed over. Never fails: a store that does not read
// counts as missing, which as a rule fails its check.
std::vector<ImportCheck> verify_legacy_import(const LegacyData& data, const Report& report,
                                              const std::filesystem::path& data_folder);

} // namespace vorna::core
