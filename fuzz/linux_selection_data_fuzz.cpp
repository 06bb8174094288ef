// What another X client answers to a clipboard read: the bytes of each
// accepted format and a TARGETS list. Decoding never fails for pictures and
// Latin-1 text, and gives valid UTF-8 whenever it gives text.
#include "base/utf8.h"
#include "fuzz/fuzz_input.h"
#include "linux/x11/selection_data.h"

using namespace kelv::linux_platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto format = static_cast<ReadFormat>(data[0] % read_format_count);
    const auto bytes = vorna::fuzz::as_bytes(data + 1, size - 1);
    auto item = decode_selection_bytes(format, {bytes.begin(), bytes.end()});
    if (format <= ReadFormat::pnm || format == ReadFormat::string) {
        vorna::fuzz::require(item.has_value(), "pictures and Latin-1 text always decode");
    }
    if (item && item->text()) {
        vorna::fuzz::require(vorna::base::is_valid_utf8(*item->text()), "decoded text is UTF-8");
    }
    vorna::fuzz::require(parse_targets(bytes).size() == bytes.size() / 4, "every whole 32-bit value is a target");
    return 0;
}
