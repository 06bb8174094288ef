// The migration's own records and the folder lists of the earlier
// applications: the first byte picks a reader, the rest is its text. A
// snapshot or adoption record that reads is written out and must read again
// as the same record.
#include "core/json/json_reader.h"
#include "core/migration/adoption_record.h"
#include "core/migration/import_lines.h"
#include "core/migration/import_report.h"
#include "core/migration/legacy_snapshot.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = vorna::fuzz::as_text(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        const auto snapshot = legacy_snapshot_from_text(text);
        if (!snapshot) break;
        const auto written = legacy_snapshot_text(*snapshot);
        vorna::fuzz::require(written.has_value(), "a snapshot that read can be written");
        vorna::fuzz::require(legacy_snapshot_from_text(*written) == snapshot, "a written snapshot reads back");
        break;
    }
    case 1: {
        // A folder that does not exist: the older form is sorted without reports.
        const Adopted adopted = adopted_state_from_text(text, "/nonexistent/vorna-fuzz");
        const auto written = json::to_json_pretty(adopted);
        vorna::fuzz::require(written.has_value(), "an adoption record can be written");
        vorna::fuzz::require(adopted_state_from_text(*written, "/nonexistent/vorna-fuzz") == adopted,
                             "a written adoption record reads back");
        break;
    }
    case 2: {
        const auto report = json::from_json_slice<Report>(text);
        if (!report) break;
        (void)join_import_names(*report);
        const auto written = json::to_json_pretty(*report);
        if (written) vorna::fuzz::require(json::from_json_slice<Report>(*written).has_value(), "a report reads back");
        break;
    }
    default: {
        const auto value = json::parse_json_value(text);
        if (!value) break;
        for (bool objects : {false, true})
            for (const std::string& path : read_json_path_list(*value, "roots", objects))
                vorna::fuzz::require(!path.empty(), "a listed path is not empty");
        break;
    }
    }
    return 0;
}
