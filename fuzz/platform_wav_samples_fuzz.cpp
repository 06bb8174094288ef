// The sound input's WAV reader over any bytes: it gives at most one sample
// for every two bytes of the file, or nothing.
#include "fuzz/fuzz_input.h"
#include "platform/engine_worker/wav_samples.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto samples = vorna::platform::read_wav_samples(vorna::fuzz::as_bytes(data, size));
    if (samples) vorna::fuzz::require(samples->size() * 2 <= size, "samples come from the file's own bytes");
    return 0;
}
