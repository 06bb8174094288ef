#include "platform/engine_worker/wav_samples.h"

#include <gtest/gtest.h>

#include <string>

namespace vorna::platform {
namespace {

std::string le(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
    return out;
}

std::string chunk(std::string_view id, std::string_view data, std::uint32_t declared) {
    return std::string(id) + le(declared, 4) + std::string(data);
}
std::string chunk(std::string_view id, std::string_view data) {
    return chunk(id, data, static_cast<std::uint32_t>(data.size()));
}

std::string format(std::uint16_t tag = 1, std::uint16_t channels = 1, std::uint32_t rate = 16000,
                   std::uint16_t bits = 16) {
    return le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * channels * bits / 8, 4) +
           le(channels * bits / 8, 2) + le(bits, 2);
}

std::string wav(const std::string& chunks) { return "RIFF" + le(4 + chunks.size(), 4) + "WAVE" + chunks; }

std::optional<std::vector<std::int16_t>> read(const std::string& file) {
    return read_wav_samples({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
}

using Samples = std::vector<std::int16_t>;

TEST(WavSamples, ReadsSixteenKilohertzMonoPcm) {
    const std::string samples = le(1, 2) + le(0x8000, 2) + le(0x7FFF, 2);
    const struct {
        const char* what;
        std::string file;
        std::optional<Samples> samples;
    } cases[] = {
        {"plain", wav(chunk("fmt ", format()) + chunk("data", samples)), Samples{1, -32768, 32767}},
        {"44 bytes with empty data", wav(chunk("fmt ", format()) + chunk("data", "")), Samples{}},
        {"data cut at the end of the file, odd byte dropped",
         wav(chunk("fmt ", format()) + chunk("data", samples + "\x05", 100)), Samples{1, -32768, 32767}},
        {"odd chunk padded, other chunks skipped",
         wav(chunk("LIST", "abc") + std::string(1, '\0') + chunk("fmt ", format()) + chunk("data", le(7, 2))), Samples{7}},
        {"a later data chunk wins", wav(chunk("fmt ", format()) + chunk("data", le(1, 2)) + chunk("data", le(2, 2))),
         Samples{2}},
        {"a later fmt chunk wins", wav(chunk("fmt ", format(1, 2)) + chunk("fmt ", format()) + chunk("data", le(3, 2))),
         Samples{3}},
        {"a later refused fmt chunk wins",
         wav(chunk("fmt ", format()) + chunk("fmt ", format(3)) + chunk("data", le(3, 2))), std::nullopt},
        {"stereo", wav(chunk("fmt ", format(1, 2)) + chunk("data", samples)), std::nullopt},
        {"44.1 kHz", wav(chunk("fmt ", format(1, 1, 44100)) + chunk("data", samples)), std::nullopt},
        {"8-bit", wav(chunk("fmt ", format(1, 1, 16000, 8)) + chunk("data", samples)), std::nullopt},
        {"float", wav(chunk("fmt ", format(3, 1, 16000, 32)) + chunk("data", samples)), std::nullopt},
        {"fmt of size 14", wav(chunk("fmt ", format().substr(0, 14)) + chunk("data", samples)), std::nullopt},
        {"fmt fields cut by the end of the file", wav(chunk("fmt ", format().substr(0, 6), 16)), std::nullopt},
        {"no data", wav(chunk("fmt ", format())), std::nullopt},
        {"no fmt", wav(chunk("data", samples)), std::nullopt},
        {"not RIFF", "RIFX" + wav(chunk("fmt ", format()) + chunk("data", samples)).substr(4), std::nullopt},
        {"not WAVE", wav(chunk("fmt ", format()) + chunk("data", samples)).replace(8, 4, "AVI "), std::nullopt},
        {"shorter than 20 bytes", "RIFF\0\0\0\0WAVEfmt ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.file), c.samples) << c.what;
}

} // namespace
} // namespace vorna::platform
