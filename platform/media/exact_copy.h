// Copying a file whose size is fixed in advance, and hashing a file, for the
// tool install and its run copies: the source is never a link or a FIFO, and
// a copy that is not exactly the expected size is refused.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/fs/fs_error.h"

namespace vorna::platform {

namespace copy_text {
inline constexpr std::string_view size_differs = "매니페스트와 크기가 다릅니다.";
} // namespace copy_text

// Copies the regular file at `source` into `destination` and syncs it. The
// source must be `expected_size` bytes long before and after the copy; at most
// one byte more is read, so a file that grew is refused too. `after_size_check`
// runs between the size check and the copy (tests change the source there).
core::FsResult<void> copy_exact(std::string_view source, int destination, std::uint64_t expected_size,
                                const std::function<void()>& after_size_check = {});

struct FileDigest {
    std::uint64_t size = 0;
    std::string sha256_hex;
    bool operator==(const FileDigest&) const = default;
};

// The byte count and SHA-256 of a regular file reached without a final link;
// none on any failure.
std::optional<FileDigest> hash_file_sha256(std::string_view path);

} // namespace vorna::platform
