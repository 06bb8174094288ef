#include "core/archive/unix_compress.h"

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "core/archive/archive_source.h"
#include "core/archive/member_data.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

class StringReader final : public ByteReader {
public:
    explicit StringReader(std::string bytes) : bytes_(std::move(bytes)), source_(bytes_), range_(source_, 0, bytes_.size()) {}
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override { return range_.read(into); }

private:
    std::string bytes_;
    MemorySource source_;
    SourceRangeReader range_;
};

FsResult<std::string> decode(std::string compressed, std::size_t piece = 4096) {
    StringReader source(std::move(compressed));
    auto reader = LzwReader::open(source);
    if (!reader) return std::unexpected(reader.error());
    std::string out;
    std::vector<std::uint8_t> buffer(piece);
    while (true) {
        auto n = (*reader)->read(buffer);
        if (!n) return std::unexpected(n.error());
        if (*n == 0) return out;
        out.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
}

// Packs codes least significant bit first, each with its own width.
std::string pack(std::string header, const std::vector<std::pair<std::uint32_t, unsigned>>& codes) {
    std::uint64_t bits = 0;
    unsigned count = 0;
    for (const auto& [code, width] : codes) {
        bits |= std::uint64_t{code} << count;
        count += width;
        while (count >= 8) {
            header += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) header += static_cast<char>(bits & 0xFF);
    return header;
}

std::string header(std::uint8_t flags) { return std::string("\x1F\x9D", 2) + static_cast<char>(flags); }

struct Decoded {
    std::string bytes; // everything handed out, also before a failure
    std::optional<std::string> error;
};

Decoded decode_until_failure(std::string compressed) {
    StringReader source(std::move(compressed));
    auto reader = LzwReader::open(source);
    if (!reader) return {.bytes = {}, .error = reader.error().display_text()};
    Decoded decoded;
    std::vector<std::uint8_t> buffer(4096);
    while (true) {
        auto n = (*reader)->read(buffer);
        if (!n) {
            decoded.error = n.error().display_text();
            return decoded;
        }
        if (*n == 0) return decoded;
        decoded.bytes.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
}

// Letters of a four-letter alphabet fill the tool's code table at `width`
// bits; a stretch of noise after them makes it clear the table (its
// compression ratio drops); letters fill the table again. xorshift, so the
// bytes are the same on every machine.
std::string table_filling_data(int width) {
    std::uint64_t state = 0x9E3779B97F4A7C15;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const std::size_t letters = std::size_t{5} << width;
    const std::size_t noise = std::max<std::size_t>(std::size_t{1} << width, 20000);
    std::string data;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < letters; ++i) data += "abcd"[next() >> 62];
        for (std::size_t i = 0; i < noise; ++i) data += static_cast<char>(next() >> 56);
    }
    for (std::size_t i = 0; i < letters / 4; ++i) data += "abcd"[next() >> 62];
    return data;
}

std::string compress_tool(const std::string& data, int width) {
    const auto result = vorna::testing::run_child({"compress", "-c", "-b", std::to_string(width)},
                                                  {.time_limit = std::chrono::seconds(20), .input = data,
                                                   .extra_environment = {}, .working_folder = {}});
    EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 2) << result.err;
    return result.out;
}

TEST(UnixCompress, DecodesWhatTheToolWritesAcrossTableFillsAndClearsAtEveryWidth) {
    // The table fills at every width it grows through and the tool clears it
    // in the middle of a group of codes.
    for (int width = 10; width <= 16; ++width) {
        const std::string data = table_filling_data(width);
        const std::string compressed = compress_tool(data, width);
        ASSERT_EQ(static_cast<std::uint8_t>(compressed[2]) & 0x1F, width);
        const Decoded decoded = decode_until_failure(compressed);
        EXPECT_FALSE(decoded.error) << "width " << width << ": " << *decoded.error;
        EXPECT_TRUE(decoded.bytes == data)
            << "width " << width << ": " << decoded.bytes.size() << " of " << data.size();
    }
}

// The tool's own reader of its output, for comparison; from a file, as it
// may stop reading early.
vorna::testing::ChildResult uncompress_tool(const std::string& compressed) {
    vorna::testing::TempFolder temp;
    const std::string path = temp.write_file("stream.Z", compressed).string();
    return vorna::testing::run_child({"compress", "-d", "-c", path}, {.time_limit = std::chrono::seconds(20),
                                                                      .input = {},
                                                                      .extra_environment = {},
                                                                      .working_folder = {}});
}

// Words drawn from a short list (text that fills the table with long
// strings) and noise (which fills it with short ones and makes the tool
// clear it), each long enough to fill a 16-bit table more than once.
std::string words_text() {
    static constexpr std::string_view words[] = {"the ", "file ", "folder ", "copy ", "moves ", "into\n",
                                                 "a ", "tab ", "pane ", "archive ", "of ", "sixty-four "};
    std::uint64_t state = 0x2545F4914F6CDD1D;
    std::string text;
    while (text.size() < 900'000) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        text += words[state % std::size(words)];
        if (state % 97 == 0) text += std::to_string(state % 100000);
    }
    return text;
}

std::string noise_bytes() {
    std::uint64_t state = 0x9E3779B97F4A7C15;
    std::string bytes;
    while (bytes.size() < 400'000) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes += static_cast<char>(state >> 56);
    }
    return bytes;
}

TEST(UnixCompress, TextAndNoiseDecodeAsTheToolsOwnReaderDoesAtEveryWidth) {
    const std::pair<std::string_view, std::string> inputs[] = {{"text", words_text()}, {"noise", noise_bytes()}};
    for (const auto& [kind, data] : inputs) {
        for (int width = 9; width <= 16; ++width) {
            const std::string compressed = compress_tool(data, width);
            const vorna::testing::ChildResult theirs = uncompress_tool(compressed);
            const Decoded ours = decode_until_failure(compressed);
            if (width > 9) {
                ASSERT_EQ(theirs.exit_code, 0) << kind << " " << width << ": " << theirs.err;
                EXPECT_FALSE(ours.error) << kind << " " << width << ": " << *ours.error;
                EXPECT_TRUE(ours.bytes == theirs.out && ours.bytes == data)
                    << kind << " " << width << ": " << ours.bytes.size() << " of " << data.size();
                continue;
            }
            // Past its table fill a 9-bit stream does not say which bytes it
            // holds (below); its own reader fails on these. Whatever comes
            // out is the start of the data, and never all of it wrongly.
            EXPECT_NE(theirs.exit_code, 0) << kind;
            EXPECT_EQ(ours.error, "compress 코드가 올바르지 않음") << kind;
            EXPECT_TRUE(data.starts_with(ours.bytes))
                << kind << ": a wrong byte at " << std::ranges::mismatch(data, ours.bytes).in1 - data.begin();
        }
    }
}

// Two different inputs the tool writes as the same 9-bit stream: no reader
// can tell which one it was. The tool's own reader gives a third text.
TEST(UnixCompress, TwoInputsTheToolWritesAlikeAtNineBitsAreRefused) {
    const std::string nul_then_one = std::string(32896, 'a') + std::string("\0\x01", 2);
    const std::string longer_run = std::string(33153, 'a') + "\x01";
    const std::string compressed = compress_tool(nul_then_one, 9);
    ASSERT_TRUE(compressed == compress_tool(longer_run, 9));
    const vorna::testing::ChildResult theirs = uncompress_tool(compressed);
    EXPECT_TRUE(theirs.out != nul_then_one && theirs.out != longer_run) << theirs.out.size();
    const Decoded ours = decode_until_failure(compressed);
    EXPECT_EQ(ours.error, "compress 코드가 올바르지 않음");
    EXPECT_EQ(ours.bytes, std::string(32896, 'a')) << "the bytes both inputs share";
}

TEST(UnixCompress, ANineBitStreamPastItsTableFillDecodesExactlyOrFails) {
    // compress -b9 defines one string more than 9 bits can name, code 512,
    // and writes it as a 0 whose tenth bit lands in the next code. A 0 after
    // the table filled is the byte 0 only when that bit is clear.
    const std::string a_run(32896, 'a'); // codes 'a', 257 ... 511: the table is full
    std::string nul_then_even;
    for (int i = 1; i < 100; ++i) nul_then_even += {'\0', static_cast<char>(2 * i)};
    const struct {
        std::string data;
        bool decodes;
    } cases[] = {
        {a_run + nul_then_even, true},
        // A 0 followed by an odd code may as well be code 512.
        {a_run + std::string("\0\x01", 2), false},
        // Mixed letters: the tool soon sends code 512.
        {table_filling_data(9), false},
    };
    for (const auto& c : cases) {
        const Decoded decoded = decode_until_failure(compress_tool(c.data, 9));
        if (c.decodes) {
            EXPECT_FALSE(decoded.error) << *decoded.error;
            EXPECT_TRUE(decoded.bytes == c.data) << decoded.bytes.size() << " of " << c.data.size();
        } else {
            EXPECT_EQ(decoded.error, "compress 코드가 올바르지 않음");
            EXPECT_TRUE(c.data.starts_with(decoded.bytes))
                << "a wrong byte at " << std::ranges::mismatch(c.data, decoded.bytes).in1 - c.data.begin();
            EXPECT_GT(decoded.bytes.size(), 1000u) << "decoded up to the first code that cannot be told apart";
        }
    }
}

TEST(UnixCompress, SmallStreams) {
    EXPECT_EQ(decode(header(0x90)), "");
    // A code equal to next code: the previous string and its own first byte.
    EXPECT_EQ(decode(pack(header(0x90), {{'a', 9}, {257, 9}, {'a', 9}})), "aaaa");
    // Without block mode 256 is the first table code.
    EXPECT_EQ(decode(pack(header(0x10), {{'a', 9}, {'b', 9}, {256, 9}})), "abab");
    // Bits 5 and 6 are not looked at.
    EXPECT_EQ(decode(pack(header(0xE9), {{'x', 9}})), "x");
    // CLEAR as the third code of its group skips five codes' bits.
    EXPECT_EQ(decode(pack(header(0x90), {{'a', 9}, {'b', 9}, {256, 9}, {0x1FF, 9}, {0x1FF, 9}, {0x1FF, 9},
                                         {0x1FF, 9}, {0x1FF, 9}, {'c', 9}, {257, 9}})),
              "abccc");
    // CLEAR as the eighth code skips nothing.
    EXPECT_EQ(decode(pack(header(0x90), {{'a', 9}, {'a', 9}, {'a', 9}, {'a', 9}, {'a', 9}, {'a', 9}, {'a', 9},
                                         {256, 9}, {'z', 9}})),
              "aaaaaaaz");
    // Data cut inside a code ends the stream quietly.
    std::string cut = pack(header(0x90), {{'q', 9}, {'r', 9}});
    cut.pop_back();
    EXPECT_EQ(decode(cut), "q");
    // One byte at a time hands out a long string without decoding further.
    EXPECT_EQ(decode(pack(header(0x90), {{'a', 9}, {257, 9}, {258, 9}, {'b', 9}}), 1), "aaaaaab");
}

TEST(UnixCompress, Errors) {
    const std::pair<std::string, std::string_view> cases[] = {
        {"\x1F\x9D", "failed to fill whole buffer"},
        {"\x1F\x8B\x90", "compress(.Z) 형식이 아님"},
        {header(0x91), "지원하지 않는 compress 비트 수"},
        {header(0x88), "지원하지 않는 compress 비트 수"},
        {pack(header(0x90), {{300, 9}}), "compress 첫 코드가 올바르지 않음"},
        {pack(header(0x90), {{'a', 9}, {256, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {257, 9}}),
         "compress 첫 코드가 올바르지 않음"},
        {pack(header(0x90), {{'a', 9}, {258, 9}}), "compress 코드가 올바르지 않음"},
    };
    for (const auto& [bytes, message] : cases) {
        const auto result = decode(bytes);
        ASSERT_FALSE(result) << message;
        EXPECT_EQ(result.error().display_text(), message);
    }
}

} // namespace
} // namespace vorna::core
