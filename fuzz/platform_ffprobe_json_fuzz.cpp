// What ffprobe prints about a file from outside: the reader never fails, and
// what it keeps holds up (durations positive and finite, audio streams only
// with an audio duration's source).
#include <cmath>

#include "fuzz/fuzz_input.h"
#include "platform/engines/media_engines.h"

using namespace vorna::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto probe = read_ffprobe_json(vorna::fuzz::as_text(data, size));
    if (!probe) return 0;
    for (const auto& seconds : {probe->audio, probe->video}) {
        if (seconds) vorna::fuzz::require(std::isfinite(*seconds) && *seconds > 0, "durations are positive");
    }
    if (probe->audio_streams.empty()) vorna::fuzz::require(!probe->audio, "no audio duration without a stream");
    return 0;
}
