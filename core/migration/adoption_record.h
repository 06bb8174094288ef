// migration/snapshot-adopted.json: which sections of the legacy snapshot are
// already carried into their stores (done) and which are being written
// (pending). Read forgivingly: trouble of any kind is the empty record, so
// the adoptions run again, and they never overwrite a store.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/migration/snapshot_section.h"

namespace vorna::core {

inline constexpr std::string_view adopted_state_path = "migration/snapshot-adopted.json";

struct Adopted {
    std::vector<SnapshotSection> done;
    std::vector<SnapshotSection> pending;
    friend bool operator==(const Adopted&, const Adopted&) = default;
};

// An object with optional "done" and "pending", or the array [done, pending].
inline auto json_form(json::Of<Adopted>) {
    return json::record<Adopted>("struct Adopted", json::field("done", &Adopted::done, json::record_default),
                                 json::field("pending", &Adopted::pending, json::record_default));
}

// The record of the data folder. The older form, a bare list of sections,
// is sorted with the import reports: a section whose first item in a report
// (the complete one first, then the attempt) was imported or kept is done,
// any other pending.
Adopted load_adopted_state(const std::filesystem::path& data_folder);

// The text of the record file, read as load_adopted_state reads it; the
// reports classify the older form.
Adopted adopted_state_from_text(std::string_view text, const std::filesystem::path& data_folder);

} // namespace vorna::core
