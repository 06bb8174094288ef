// XML parts of document packages: the tokenizer always ends, and the text
// of a part is UTF-8 that stops near the character limit.
#include "base/utf8.h"
#include "content/extract/xml_text.h"
#include "core/text/xml_tokenizer.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vorna::fuzz::as_text(data, size);
    vorna::core::XmlTokenizer tokenizer(input);
    for (std::size_t events = 0;; ++events) {
        vorna::fuzz::require(events <= input.size() + 1, "every event consumes input");
        const auto event = tokenizer.next();
        if (event.kind == vorna::core::XmlEventKind::end || event.kind == vorna::core::XmlEventKind::error)
            break;
    }
    const std::string text = vorna::content::xml_text(input, 100);
    vorna::fuzz::require(vorna::base::is_valid_utf8(text), "part text is UTF-8");
    const std::string sheet = vorna::content::sheet_xml_text(input, 100);
    vorna::fuzz::require(vorna::base::is_valid_utf8(sheet), "sheet text is UTF-8");
    vorna::fuzz::require(vorna::base::char_count(text) <= 100 + input.size(), "text bounded by its input");
    return 0;
}
