#include "platform/engine_worker/speech_model_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

#include "base/unique_fd.h"

namespace vorna::platform {

namespace {

constexpr std::uint32_t ggml_magic = 0x67676d6c;
constexpr std::size_t head_limit = 8u << 20;

// Little-endian 32-bit values from the front of the text.
class HeadReader {
public:
    explicit HeadReader(std::string_view bytes) : bytes_(bytes) {}
    bool take(std::int32_t& value) {
        if (bytes_.size() - at_ < 4) return false;
        std::uint32_t raw = 0;
        for (int i = 3; i >= 0; --i) raw = raw << 8 | static_cast<unsigned char>(bytes_[at_ + static_cast<std::size_t>(i)]);
        std::memcpy(&value, &raw, sizeof value);
        at_ += 4;
        return true;
    }
    bool skip(std::uint64_t count) {
        if (count > bytes_.size() - at_) return false;
        at_ += static_cast<std::size_t>(count);
        return true;
    }
    std::size_t at() const { return at_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

bool within(std::int32_t value, std::int32_t most) { return value > 0 && value <= most; }

} // namespace

bool speech_model_header_sound(std::string_view head, std::uint64_t file_size) {
    HeadReader reader(head);
    std::int32_t magic = 0;
    if (!reader.take(magic) || static_cast<std::uint32_t>(magic) != ggml_magic) return false;
    enum { vocab, audio_ctx, audio_state, audio_head, audio_layer, text_ctx, text_state, text_head, text_layer, mels, ftype };
    std::array<std::int32_t, 11> sizes{};
    for (std::int32_t& size : sizes)
        if (!reader.take(size)) return false;
    static constexpr std::array<std::int32_t, 11> most = {1 << 20, 1 << 16, 1 << 14, 1 << 10, 1 << 8, 1 << 16,
                                                         1 << 14, 1 << 10, 1 << 8,  1 << 10, 1 << 30};
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (i != ftype && !within(sizes[i], most[i])) return false;
    if (sizes[ftype] < 0) return false;
    if (sizes[text_state] != sizes[audio_state]) return false;
    if (sizes[audio_state] % sizes[audio_head] != 0 || sizes[text_state] % sizes[text_head] != 0) return false;

    std::int32_t filter_mels = 0;
    std::int32_t filter_fft = 0;
    if (!reader.take(filter_mels) || !reader.take(filter_fft)) return false;
    if (filter_mels != sizes[mels] || !within(filter_fft, 1 << 14)) return false;
    const std::uint64_t filter_bytes = std::uint64_t{4} * static_cast<std::uint64_t>(filter_mels) *
                                       static_cast<std::uint64_t>(filter_fft);
    if (reader.at() + filter_bytes > file_size || !reader.skip(filter_bytes)) return false;

    std::int32_t words = 0;
    if (!reader.take(words) || words < 0 || words > (1 << 20)) return false;
    for (std::int32_t i = 0; i < words; ++i) {
        std::int32_t length = 0;
        if (!reader.take(length) || length < 0 || length > (1 << 16) || !reader.skip(static_cast<std::uint64_t>(length)))
            return false;
    }
    return true;
}

bool speech_model_file_sound(const std::filesystem::path& path) {
    const base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return false;
    const off_t size = ::lseek(fd.get(), 0, SEEK_END);
    if (size < 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) return false;
    std::string head(std::min<std::uint64_t>(static_cast<std::uint64_t>(size), head_limit), '\0');
    std::size_t done = 0;
    while (done < head.size()) {
        const ssize_t got = ::read(fd.get(), head.data() + done, head.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    head.resize(done);
    return speech_model_header_sound(head, static_cast<std::uint64_t>(size));
}

} // namespace vorna::platform
