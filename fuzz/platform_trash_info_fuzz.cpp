// A ".trashinfo" record from a trash folder anyone with the volume could have
// written: whatever it says, an origin read from it is absolute, holds no NUL,
// and for a volume trash lies on that volume with no ".." in it.
#include "core/path/path.h"
#include "fuzz/fuzz_input.h"
#include "platform/trash/trash_info.h"

using namespace vorna::platform;

namespace {

bool has_dot_dot(std::string_view path) {
    return path == ".." || path.starts_with("../") || path.ends_with("/..") || path.find("/../") != std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);
    const std::optional<std::string> volume = "/media/usb";
    if (const auto value = trash_info_value(text, "Path")) {
        vorna::fuzz::require(value->find('\n') == std::string_view::npos, "a value is one line");
        for (const auto& top : {std::optional<std::string>(), volume}) {
            const auto origin = trash_origin_from_value(*value, top);
            if (!origin) continue;
            vorna::fuzz::require(origin->starts_with('/'), "an origin is absolute");
            vorna::fuzz::require(origin->find('\0') == std::string::npos, "an origin holds no NUL");
            if (top) {
                vorna::fuzz::require(vorna::core::path_within(*origin, *top), "a volume origin stays on it");
                vorna::fuzz::require(!has_dot_dot(*origin), "a volume origin never climbs");
            }
        }
    }
    if (const auto value = trash_info_value(text, "DeletionDate")) (void)trash_deletion_time(*value);
    return 0;
}
