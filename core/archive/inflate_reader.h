// Deflate data as a byte stream. In gzip framing every member is read in
// turn, as `gzip -d` reads a file that parallel compressors wrote in pieces,
// and bytes after the last member that do not begin another are ignored.
// The first-member framing reads one gzip member and ignores what follows
// it, as the members of xar archives have always been read. Zlib framing is
// one stream with the zlib header and check (xar members), raw framing (ZIP
// members) one bare Deflate stream; bytes after either are ignored.
#pragma once

#include <zlib.h>

#include <array>
#include <optional>
#include <vector>

#include "core/archive/decoder_input.h"

namespace vorna::core {

// Where a gzip member ends in the decoded bytes, and what its trailer says
// the member's data adds up to.
struct GzipMemberEnd {
    std::size_t offset = 0; // in the bytes of the read that reached it
    std::uint32_t crc = 0;
    std::uint32_t size = 0; // the length modulo 2^32
};

// Checks decoded gzip data against its members' trailers as the data is
// read, so the CRC can be worked out on another thread than the decoding.
class GzipCheck {
public:
    void add(std::span<const std::uint8_t> bytes);
    // The member's trailer against what was added since the previous end,
    // with the texts the gzip decoder gives.
    FsResult<void> end_member(const GzipMemberEnd& end);

private:
    std::uint32_t crc_ = 0;
    std::uint32_t size_ = 0;
};

class InflateReader final : public ByteReader {
public:
    enum class Framing { GzipMembers, GzipFirstMember, Zlib, Raw };
    InflateReader(ByteReader& source, Framing framing);
    ~InflateReader() override;
    InflateReader(const InflateReader&) = delete;
    InflateReader& operator=(const InflateReader&) = delete;

    // A damaged header is reported here, by the first read.
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override;

    // As read, but the data is not checked against the gzip trailers: the end
    // of every member reached in the bytes read is added to `ends`, for a
    // GzipCheck over the same bytes. Headers are still checked here.
    FsResult<std::size_t> read_unchecked(std::span<std::uint8_t> into, std::vector<GzipMemberEnd>& ends);

private:
    FsResult<std::size_t> fail(FsError error);
    void start_member();

    DecoderInput input_;
    Framing framing_;
    z_stream stream_{};
    gz_header header_{};
    // The last bytes the decoder took: at the end of a member, its trailer.
    std::array<std::uint8_t, 8> tail_{};
    std::vector<GzipMemberEnd> ends_; // of the current read, for read()
    GzipCheck check_;
    std::optional<FsError> failed_;
    bool ready_ = false;
    bool inside_member_ = false;
    bool first_member_ = true;
    bool checking_header_ = false;
    bool ended_ = false;
};

} // namespace vorna::core
