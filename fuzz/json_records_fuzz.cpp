// The record readers of the stores: the first byte picks a record, the rest
// is its JSON text. A record that reads is written out and must read again.
#include "core/settings/app_settings.h"
#include "core/settings/file_manager_record.h"
#include "core/shortcuts/shortcuts_file.h"
#include "core/stores/favorites.h"
#include "core/stores/recents.h"
#include "core/stores/shelf.h"
#include "core/stores/sidebar.h"
#include "core/stores/tags.h"
#include "core/transfer/recovery_record.h"
#include "core/view_state/view_state_file.h"
#include "core/workspace/saved_workspaces.h"
#include "core/workspace/workspace_json.h"
#include "fuzz/fuzz_input.h"

namespace {

using namespace vorna::core;

template <class T> void read_and_round_trip(std::string_view text) {
    const auto record = json::from_json_slice<T>(text);
    if (!record) return;
    const auto written = json::to_json_pretty(*record);
    if (!written) return;
    // A number too large for a 32-bit float reads as infinity, which the
    // writer puts down as null by rule; such a record cannot read back.
    if (const auto again = json::from_json_slice<T>(*written); !again)
        vorna::fuzz::require(again.error().message.find("null") != std::string::npos, "a written record reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = vorna::fuzz::as_text(data + 1, size - 1);
    switch (data[0] % 11) {
    case 0: read_and_round_trip<Favorites>(text); break;
    case 1: read_and_round_trip<Recents>(text); break;
    case 2: read_and_round_trip<TagIndex>(text); break;
    case 3: read_and_round_trip<Settings>(text); break;
    case 4: read_and_round_trip<std::vector<SavedWorkspace>>(text); break;
    case 5: read_and_round_trip<ViewState>(text); break;
    case 6: read_and_round_trip<SidebarSettings>(text); break;
    case 7: read_and_round_trip<Shelf>(text); break;
    case 8: read_and_round_trip<Shortcuts>(text); break;
    case 9: (void)transfer_recovery::parse_record(text); break;
    case 10: read_and_round_trip<FileManagerState>(text); break;
    }
    return 0;
}
