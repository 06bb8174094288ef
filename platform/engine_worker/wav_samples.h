// The sound input of the embedding model: a whole WAV file in memory, which
// must hold 16 kHz mono 16-bit PCM.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorna::platform {

// The signed 16-bit samples of the file's last "data" chunk (cut at the end
// of the file, an odd last byte dropped), when its last "fmt " chunk says
// PCM, one channel, 16,000 samples a second, 16 bits; nothing otherwise.
std::optional<std::vector<std::int16_t>> read_wav_samples(std::span<const std::uint8_t> file);

} // namespace vorna::platform
