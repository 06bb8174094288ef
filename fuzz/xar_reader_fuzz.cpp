// The xar reader over arbitrary bytes, and the decoding of every member it
// finds; plus the table scanner on its own, whose input needs no zlib frame.
#include "core/archive/xar_reader.h"
#include "fuzz/legacy_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorna::fuzz::read_legacy_and_copy(vorna::core::ArchiveFormat::Xar, data, size);
    const std::string_view text = vorna::fuzz::as_text(data, size);
    if (auto members = vorna::core::read_xar(text, 0, size))
        vorna::fuzz::require(members->size() <= vorna::core::max_legacy_members, "member count within the cap");
    (void)vorna::core::parse_xar_time(text);
    (void)vorna::core::xml_unescape(text);
    return 0;
}
