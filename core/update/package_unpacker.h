// Unpacking a verified update package into its stage, still treating it as
// untrusted: every entry lies inside one root folder of a fixed name, every
// name is valid on all three desktop systems, links and special files are
// refused, and the number of entries and the unpacked size are bounded.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "core/archive/archive_limits.h"
#include "core/fs/fs_error.h"
#include "core/update/update_values.h"

namespace vorna::core {

struct UnpackLimits {
    std::uint64_t entries = 20000;
    std::uint64_t bytes = std::uint64_t{2} << 30; // over all files
};

inline constexpr std::string_view zip_password_required_text = "암호가 필요한 ZIP 항목";

// "묶음 구성 오류: " and the detail.
FsError package_structure_error(std::string_view detail);

// A path component every desktop system accepts: no device names, no
// reserved characters, no trailing space or dot.
bool is_portable_name(std::string_view component);

class PackageUnpacker {
  public:
    PackageUnpacker(std::string root_name, std::filesystem::path destination, UpdatePlatform platform,
                    UnpackLimits limits = {});

    // One entry, in archive order; the first failure ends the unpacking.
    FsResult<void> add_entry(std::string_view name, bool folder, std::uint32_t mode, ByteReader& content);

    std::uint64_t entry_count() const { return entry_count_; }
    std::uint64_t unpacked_bytes() const { return unpacked_bytes_; }
    std::uint64_t executables_found() const { return executables_found_; }

  private:
    FsResult<void> write_file(const std::filesystem::path& target, std::uint32_t mode, ByteReader& content);

    std::string root_name_;
    std::filesystem::path destination_;
    UpdatePlatform platform_;
    UnpackLimits limits_;
    std::set<std::string, std::less<>> names_;
    std::uint64_t entry_count_ = 0;
    std::uint64_t unpacked_bytes_ = 0;
    std::uint64_t executables_found_ = 0;
};

// Unpacks the package open at `package` (a gzip-compressed tar on Linux, a
// ZIP elsewhere) into the empty destination; the unpacked app root.
FsResult<std::filesystem::path> unpack_package(int package, const std::filesystem::path& destination,
                                               const UpdatePlatform& platform, std::string_view version,
                                               UnpackLimits limits = {});

} // namespace vorna::core
