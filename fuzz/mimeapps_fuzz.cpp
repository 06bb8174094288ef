// mimeapps.list texts: finding never fails, a value that was set is found
// again, and setting or removing a second time changes nothing.
#include "core/settings/mimeapps.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);
    (void)mimeapps_find_line(text, "inode/directory");
    const std::string set = mimeapps_set_default(text, "inode/directory", "vorna-fuzz.desktop");
    vorna::fuzz::require(mimeapps_find_line(set, "inode/directory") == "vorna-fuzz.desktop", "a set value is found");
    vorna::fuzz::require(mimeapps_set_default(set, "inode/directory", "vorna-fuzz.desktop") == set,
                         "setting twice changes nothing");
    const std::string removed = mimeapps_set_default(set, "inode/directory", std::nullopt);
    vorna::fuzz::require(mimeapps_set_default(removed, "inode/directory", std::nullopt) == removed,
                         "removing twice changes nothing");
    return 0;
}
