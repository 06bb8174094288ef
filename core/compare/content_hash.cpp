#include "core/compare/content_hash.h"

#include <bit>
#include <cstring>

namespace vorna::core {

namespace {

constexpr std::uint64_t prime1 = 0x9e3779b185ebca87ULL;
constexpr std::uint64_t prime2 = 0xc2b2ae3d27d4eb4fULL;
constexpr std::uint64_t prime3 = 0x165667b19e3779f9ULL;

std::uint64_t load(const unsigned char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
    return word;
}

std::uint64_t lane_round(std::uint64_t lane, std::uint64_t word) {
    return std::rotl(lane + word * prime2, 31) * prime1;
}

// Every input bit reaches every output bit.
std::uint64_t avalanche(std::uint64_t x) {
    x ^= x >> 33;
    x *= prime2;
    x ^= x >> 29;
    x *= prime3;
    x ^= x >> 32;
    return x;
}

} // namespace

void ContentHasher::block(const unsigned char* data) {
    lanes_[0] = lane_round(lanes_[0], load(data));
    lanes_[1] = lane_round(lanes_[1], load(data + 8));
    lanes_[2] = lane_round(lanes_[2], load(data + 16));
    lanes_[3] = lane_round(lanes_[3], load(data + 24));
}

void ContentHasher::update(const unsigned char* data, std::size_t size) {
    total_ += size;
    if (pending_size_ > 0) {
        const std::size_t take = std::min(size, pending_.size() - pending_size_);
        std::memcpy(pending_.data() + pending_size_, data, take);
        pending_size_ += take;
        data += take;
        size -= take;
        if (pending_size_ < pending_.size()) return;
        block(pending_.data());
        pending_size_ = 0;
    }
    for (; size >= 32; data += 32, size -= 32) block(data);
    if (size > 0) std::memcpy(pending_.data(), data, size);
    pending_size_ = size;
}

ContentDigest ContentHasher::finish() const {
    // The tail is padded into one last block, its length and the total kept
    // apart from the bytes so that trailing zeros are not lost.
    std::array<std::uint64_t, 4> lanes = lanes_;
    if (pending_size_ > 0) {
        std::array<unsigned char, 32> tail{};
        std::memcpy(tail.data(), pending_.data(), pending_size_);
        for (std::size_t i = 0; i < 4; ++i) lanes[i] = lane_round(lanes[i], load(tail.data() + 8 * i));
    }
    const std::uint64_t length = total_ * prime3 + pending_size_;
    const std::uint64_t joined = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) +
                                 std::rotl(lanes[3], 18);
    const std::uint64_t crossed = (lanes[0] ^ std::rotl(lanes[2], 29)) * prime1 + (lanes[1] ^ std::rotl(lanes[3], 17));
    return ContentDigest{avalanche(joined ^ length), avalanche(crossed + avalanche(length ^ prime2))};
}

std::string ContentDigest::text() const {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        out[static_cast<std::size_t>(i)] = hex[(h1 >> (60 - 4 * i)) & 0xf];
        out[static_cast<std::size_t>(16 + i)] = hex[(h2 >> (60 - 4 * i)) & 0xf];
    }
    return out;
}

} // namespace vorna::core
