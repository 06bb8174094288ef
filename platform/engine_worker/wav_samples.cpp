#include "platform/engine_worker/wav_samples.h"

#include <string_view>

namespace vorna::platform {
namespace {

std::optional<std::uint32_t> little_endian(std::span<const std::uint8_t> file, std::size_t at, int bytes) {
    if (at > file.size() || file.size() - at < static_cast<std::size_t>(bytes)) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | file[at + static_cast<std::size_t>(i)];
    return value;
}

bool has_tag(std::span<const std::uint8_t> file, std::size_t at, std::string_view tag) {
    if (at > file.size() || file.size() - at < tag.size()) return false;
    for (std::size_t i = 0; i < tag.size(); ++i)
        if (file[at + i] != static_cast<std::uint8_t>(tag[i])) return false;
    return true;
}

enum class Format { accepted, refused, unreadable };

// The fields in order, stopping at the first that does not match; one that
// must be read but lies past the end makes the whole file unreadable.
Format check_format(std::span<const std::uint8_t> file, std::size_t data, std::uint32_t size) {
    if (size < 16) return Format::refused;
    const struct {
        std::size_t offset;
        int bytes;
        std::uint32_t wanted;
    } fields[] = {{0, 2, 1}, {2, 2, 1}, {4, 4, 16'000}, {14, 2, 16}};
    for (const auto& field : fields) {
        const auto value = little_endian(file, data + field.offset, field.bytes);
        if (!value) return Format::unreadable;
        if (*value != field.wanted) return Format::refused;
    }
    return Format::accepted;
}

} // namespace

std::optional<std::vector<std::int16_t>> read_wav_samples(std::span<const std::uint8_t> file) {
    if (file.size() < 20 || !has_tag(file, 0, "RIFF") || !has_tag(file, 8, "WAVE")) return std::nullopt;
    bool format_accepted = false;
    std::optional<std::span<const std::uint8_t>> samples;
    std::size_t at = 12;
    while (at <= file.size() && file.size() - at >= 8) {
        const std::uint32_t size = *little_endian(file, at + 4, 4);
        const std::size_t data = at + 8;
        if (has_tag(file, at, "fmt ")) {
            const Format format = check_format(file, data, size);
            if (format == Format::unreadable) return std::nullopt;
            format_accepted = format == Format::accepted;
        } else if (has_tag(file, at, "data")) {
            samples = file.subspan(data, std::min<std::size_t>(size, file.size() - data));
        }
        at = data + size + (size % 2);
    }
    if (!samples || !format_accepted) return std::nullopt;
    std::vector<std::int16_t> out(samples->size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>((*samples)[2 * i] | (*samples)[2 * i + 1] << 8);
    return out;
}

} // namespace vorna::platform
