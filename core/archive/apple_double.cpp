#include "core/archive/apple_double.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/archive/byte_fields.h"

namespace vorna::core {

namespace {

constexpr std::uint32_t finder_info_id = 9;
constexpr std::uint64_t finder_info_length = 32;
constexpr std::uint64_t attribute_header_length = 36;
constexpr std::uint64_t attribute_record_fixed = 11;
constexpr std::uint32_t max_attributes = 1024;

// Offsets are 32-bit and added in 64 bits, so no sum below can wrap.
bool inside(std::span<const std::uint8_t> data, std::uint64_t offset, std::uint64_t length) {
    return offset <= data.size() && length <= data.size() - offset;
}

bool attribute_block_fits(std::span<const std::uint8_t> data, std::uint64_t block) {
    if (!inside(data, block, attribute_header_length)) return false;
    const std::uint32_t count = be16(data, block + 34);
    if (count > max_attributes) return false;
    std::uint64_t record = block + attribute_header_length;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!inside(data, record, attribute_record_fixed)) return false;
        const std::uint64_t value_offset = be32(data, record);
        const std::uint64_t value_length = be32(data, record + 4);
        const std::uint64_t name_length = data[record + 10];
        if (!inside(data, record, attribute_record_fixed + name_length)) return false;
        if (!inside(data, value_offset, value_length)) return false;
        record = (record + attribute_record_fixed + name_length + 3) & ~std::uint64_t{3};
    }
    return true;
}

} // namespace

bool is_apple_double_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return last.size() >= 3 && last.starts_with("._");
}

bool is_well_formed_apple_double(std::span<const std::uint8_t> data) {
    static constexpr std::uint8_t magic_and_version[] = {0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00};
    if (data.size() < 26) return false;
    for (std::size_t i = 0; i < sizeof magic_and_version; ++i)
        if (data[i] != magic_and_version[i]) return false;
    const std::uint32_t count = be16(data, 24);
    if (count < 1 || count > 32 || !inside(data, 26, 12 * std::uint64_t{count})) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = 26 + 12 * std::uint64_t{i};
        const std::uint32_t id = be32(data, at);
        const std::uint64_t offset = be32(data, at + 4);
        const std::uint64_t length = be32(data, at + 8);
        if (!inside(data, offset, length)) return false;
        if (id != finder_info_id || length < finder_info_length + 1) continue;
        const std::uint64_t block = (offset + finder_info_length + 3) & ~std::uint64_t{3};
        if (!inside(data, block, 4) || data[block] != 'A' || data[block + 1] != 'T' || data[block + 2] != 'T' ||
            data[block + 3] != 'R')
            continue;
        if (!attribute_block_fits(data, block)) return false;
    }
    return true;
}

FsResult<bool> is_well_formed_apple_double_file(int fd) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return std::unexpected(FsError::last_os());
    if (static_cast<std::uint64_t>(st.st_size) > max_companion_bytes) return false;
    std::vector<std::uint8_t> content;
    content.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(FsError::last_os());
        }
        if (n == 0) break;
        content.insert(content.end(), buffer, buffer + n);
        if (content.size() > max_companion_bytes) return false;
    }
    return is_well_formed_apple_double(content);
}

} // namespace vorna::core
