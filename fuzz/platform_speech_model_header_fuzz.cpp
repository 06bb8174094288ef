// The start of a speech model file from the models folder, which a damaged
// download or anyone who can write there could have made: the header check
// never fails, and it answers the same for the same bytes.
#include "fuzz/fuzz_input.h"
#include "platform/engine_worker/speech_model_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view head = vorna::fuzz::as_text(data, size);
    const bool sound = vorna::platform::speech_model_header_sound(head, size);
    vorna::fuzz::require(vorna::platform::speech_model_header_sound(head, size) == sound, "the same answer");
    if (sound) vorna::fuzz::require(!vorna::platform::speech_model_header_sound(head, 0), "a header fits in its file");
    return 0;
}
