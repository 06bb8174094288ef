#include "core/archive/unix_compress.h"

#include <random>

#include <gtest/gtest.h>

#include "core/archive/archive_source.h"
#include "core/archive/member_data.h"
#include "test_support/child_process.h"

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

// Text that compresses well, then noise that makes the encoder clear its
// table in block mode.
std::string sample_data(std::size_t text_bytes, std::size_t noise_bytes) {
    std::string data;
    std::mt19937 random(7);
    const char* words[] = {"archive ", "member ", "folder ", "tar ", "size ", "name\n", "a", "aa", "aaa"};
    while (data.size() < text_bytes) data += words[random() % 9];
    for (std::size_t i = 0; i < noise_bytes; ++i) data += static_cast<char>(random() & 0xFF);
    return data;
}

std::string compress_tool(const std::string& data, int width) {
    const auto result = vorna::testing::run_child({"compress", "-c", "-b", std::to_string(width)},
                                                  {.time_limit = std::chrono::seconds(20), .input = data,
                                                   .extra_environment = {}, .working_folder = {}});
    EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 2) << result.err;
    return result.out;
}

TEST(UnixCompress, RoundTripsWhatTheToolWritesAtEveryWidth) {
    // compress -b9 writes a code of 10 bits into a 9-bit slot once its table
    // is full, which its own decoder then refuses; below that point a 9-bit
    // stream is sound.
    const std::string small = sample_data(600, 0);
    const auto nine = decode(compress_tool(small, 9));
    ASSERT_TRUE(nine);
    EXPECT_TRUE(*nine == small);

    const std::string data = sample_data(300000, 150000);
    for (int width = 10; width <= 16; ++width) {
        const std::string compressed = compress_tool(data, width);
        ASSERT_EQ(static_cast<std::uint8_t>(compressed[2]) & 0x1F, width);
        const auto decoded = decode(compressed);
        ASSERT_TRUE(decoded) << decoded.error().display_text();
        EXPECT_TRUE(*decoded == data) << "width " << width << ": " << decoded->size() << " of " << data.size();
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
