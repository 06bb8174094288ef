// The few things document extraction needs of a ZIP archive: the names of
// its members and the first bytes of a member's content (stored or
// Deflate). Encrypted members and other methods read as missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::content {

inline constexpr std::size_t package_entry_read_limit = 16 * 1024 * 1024;

class ZipPackage {
  public:
    // Reads the central directory of the archive in `fd`, which stays the
    // caller's and must outlive the package. Nothing when it is not a ZIP
    // archive this reader understands.
    static std::optional<ZipPackage> open(int fd);

    // The member names (invalid UTF-8 repaired), in archive order.
    std::vector<std::string> list_entry_names() const;

    // At most the first `limit` bytes of the named member's uncompressed
    // content; nothing when it is missing, encrypted, of another method or
    // damaged.
    std::optional<std::string> read_entry_capped(std::string_view name,
                                                 std::size_t limit = package_entry_read_limit) const;

  private:
    struct Member {
        std::string name;
        std::uint16_t flags = 0;
        std::uint16_t method = 0;
        std::uint64_t compressed_size = 0;
        std::uint64_t uncompressed_size = 0;
        std::uint64_t local_header_offset = 0;
    };

    std::optional<std::string> read_member(const Member& member, std::size_t limit) const;

    int fd_ = -1;
    std::uint64_t file_size_ = 0;
    std::vector<Member> members_;
};

// Inflates raw Deflate data (no zlib header) from `compressed`, keeping at
// most `limit` bytes of output; nothing on a decoding error. Output cut at
// the limit is no error.
std::optional<std::string> inflate_raw_capped(std::string_view compressed, std::size_t limit);

} // namespace vorna::content
