// The updater's records read from its data folder: pending installs, install
// results, preferences and the kept-files record. A pending record that
// reads writes back to the same record.
#include <algorithm>

#include "core/json/json_record.h"
#include "core/update/update_records.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);
    (void)parse_update_result(text, "production");
    (void)parse_update_prefs(text);
    (void)parse_kept_record(text);
    const std::vector<std::string> refused = parse_refused_versions(text);
    for (std::size_t i = 0; i < refused.size(); ++i)
        vorna::fuzz::require(!refused[i].empty() && std::find(refused.begin() + i + 1, refused.end(), refused[i]) == refused.end(),
                             "each refused version once");
    if (const auto pending = parse_pending_install(text)) {
        if (auto written = json::to_json_pretty(*pending))
            vorna::fuzz::require(parse_pending_install(*written) == pending, "a pending record reads back");
        (void)pending_install_belongs_to(*pending, "1.2.0", 41, "/opt/vorna");
    }
    const UpdatePrefs prefs = parse_update_prefs(text);
    if (auto written = json::to_json_pretty(prefs))
        vorna::fuzz::require(parse_update_prefs(*written) == prefs, "preferences read back");
    return 0;
}
