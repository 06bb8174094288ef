// ffmpeg's report about a file from outside, as the playback reads it: the
// reader never fails, and a duration it takes is positive and finite.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>

#include "fuzz/fuzz_input.h"
#include "platform/playback/ffmpeg_playback.h"

using namespace vorna::platform::playback;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorna::fuzz::as_text(data, size);
    if (auto seconds = duration_of_report_line(text))
        vorna::fuzz::require(std::isfinite(*seconds) && *seconds > 0, "a positive duration");
    int ends[2];
    if (size > 60'000 || ::pipe2(ends, O_CLOEXEC) != 0) return 0;
    (void)::write(ends[1], data, size);
    ::close(ends[1]);
    PlaybackShared shared(16);
    read_ffmpeg_duration(shared, vorna::base::UniqueFd(ends[0]));
    if (shared.duration) vorna::fuzz::require(std::isfinite(*shared.duration) && *shared.duration > 0, "stored");
    return 0;
}
