// Compound text from an input-method server: any bytes decode, and the
// result is always UTF-8.
#include "base/utf8.h"
#include "fuzz/fuzz_input.h"
#include "linux/x11/compound_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = kelv::linux_platform::ctext_to_utf8(vorna::fuzz::as_text(data, size));
    vorna::fuzz::require(vorna::base::is_valid_utf8(text), "decoded text is UTF-8");
    return 0;
}
