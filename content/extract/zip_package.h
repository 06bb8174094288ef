// The few things document extraction needs of a ZIP package (an office
// document, an HWPX file): the names of its members and the first bytes of a
// member's content, stored or Deflate. The archive reader reads the central
// directory (ZIP64 included) and checks each member read to its end against
// its CRC. Encrypted members and other methods read as missing.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/archive_source.h"
#include "core/archive/zip_archive.h"

namespace vorna::content {

inline constexpr std::size_t package_entry_read_limit = 16 * 1024 * 1024;

class ZipPackage {
  public:
    // Reads the central directory of the archive in `fd`, which stays the
    // caller's and must outlive the package. Nothing when it is not a ZIP
    // archive the archive reader understands.
    static std::optional<ZipPackage> open(int fd);

    // The member names in archive order, as the archive reader names them
    // (a name that is not UTF-8 keeps its bytes from a Unix host and is read
    // as code page 437 from any other).
    std::vector<std::string> list_entry_names() const;

    // At most the first `limit` bytes of the named member's uncompressed
    // content; nothing when it is missing, encrypted, of another method or
    // damaged (a member read to its end must match its CRC).
    std::optional<std::string> read_entry_capped(std::string_view name,
                                                 std::size_t limit = package_entry_read_limit) const;

  private:
    std::unique_ptr<core::FileSource> source_; // a pointer, so reads work through a const package
    std::vector<core::ZipMember> members_;
};

// Inflates raw Deflate data (no zlib header) from `compressed`, keeping at
// most `limit` bytes of output; nothing on a decoding error. Output cut at
// the limit is no error.
std::optional<std::string> inflate_raw_capped(std::string_view compressed, std::size_t limit);

} // namespace vorna::content
