// What the desktop's file tool prints, and texts typed as paths: the readers
// never fail, and what they find stands in the text they were given.
#include "core/app/platform_checks.h"
#include "core/remote/remote_error.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);
    if (const auto path = local_path_from_gio_info(text)) {
        vorna::fuzz::require(!path->empty(), "a local path is never empty");
        vorna::fuzz::require(path->find('\n') == std::string::npos, "a local path is one line");
        vorna::fuzz::require(text.find("local path: " + *path) != std::string_view::npos,
                             "a local path stands in the output");
    }
    vorna::fuzz::require(gio_failure_text(text).size() <= text.size(), "the shown failure is taken from the output");
    if (gio_mount_prompt_kind(text))
        vorna::fuzz::require(text.find(':') != std::string_view::npos, "a prompt ends in a colon");
    if (is_absolute_local_path(text))
        vorna::fuzz::require(text.find("://") == std::string_view::npos, "a remote address is no local path");
    return 0;
}
