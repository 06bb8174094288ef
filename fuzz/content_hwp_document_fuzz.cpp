// HWP documents from outside: the compound-file container (sector chains,
// directory trees) and the record streams inside it. The input is read both
// as a whole file and as one section stream.
#include "base/utf8.h"
#include "content/extract/hwp_text.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vorna::fuzz::as_text(data, size);
    const std::string section = vorna::content::hwp_section_text(input);
    vorna::fuzz::require(vorna::base::is_valid_utf8(section), "section text is UTF-8");
    const auto document = vorna::content::hwp_binary_text(std::string(input));
    if (document) vorna::fuzz::require(vorna::base::is_valid_utf8(*document), "document text is UTF-8");
    return 0;
}
