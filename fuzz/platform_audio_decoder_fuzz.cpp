// A sound file from outside through the built-in decoder, from an in-memory
// file: it never fails, and what it pushes is whole stereo frames. The ring
// is drained as a sound output would, a period at a time, so a long sound never waits for room,
// and a sound is stopped after two seconds, as a listener would stop it.
#include <sys/mman.h>
#include <unistd.h>

#include <thread>

#include "fuzz/fuzz_input.h"
#include "platform/playback/audio_decoder.h"

using namespace vorna::platform::playback;

// Two seconds of stereo at the output rate.
constexpr std::uint64_t max_samples = 2ULL * 48'000 * 2;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorna::base::UniqueFd file(::memfd_create("sound", MFD_CLOEXEC));
    if (!file || ::write(file.get(), data, size) != static_cast<ssize_t>(size)) return 0;
    ::lseek(file.get(), 0, SEEK_SET);
    for (const char* hint : {"wav", "mp3"}) {
        vorna::base::UniqueFd copy(::dup(file.get()));
        ::lseek(copy.get(), 0, SEEK_SET);
        auto decoder = BuiltinDecoder::open(std::move(copy), hint, 0);
        if (!decoder) continue;
        PlaybackShared shared(1u << 16);
        std::thread decoding([&] { run_decoder(std::move(decoder), shared, 48'000, 2); });
        std::uint64_t taken = 0;
        for (;;) {
            const bool done = shared.audio_done.load();
            {
                std::lock_guard lock(shared.ring_mutex);
                taken += shared.ring.size();
                shared.ring.clear();
                // A few bytes may rightly declare minutes of sound (a sample rate of a few
                // hertz, played at 48 kHz): a listener stops such a sound, and so does this.
                if (taken >= max_samples) shared.stop = true;
            }
            shared.ring_room.notify_all();
            if (done) break;
            // An output takes what was decoded once a period: a consumer that
            // only yielded would keep a second processor busy beside the decoder.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        decoding.join();
        vorna::fuzz::require(taken % 2 == 0, "whole frames");
    }
    return 0;
}
