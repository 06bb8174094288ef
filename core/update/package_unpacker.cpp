#include "core/update/package_unpacker.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <limits>
#include <vector>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/archive/archive_source.h"
#include "core/archive/inflate_reader.h"
#include "core/archive/member_data.h"
#include "core/archive/tar_archive.h"
#include "core/archive/zip_archive.h"
#include "core/naming/unicode.h"
#include "core/text/unicode_case.h"
#include "core/update/platform_names.h"

namespace vorna::core {

namespace {

constexpr std::size_t copy_block = 131072;

std::vector<std::string_view> components_of(std::string_view name) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        parts.push_back(name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

bool is_digit_or_superscript(char32_t c) { return (c >= U'0' && c <= U'9') || c == U'¹' || c == U'²' || c == U'³'; }

FsResult<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_os_fail();
        if (n == 0) return text_fail(ErrorKind::WriteZero, text::write_incomplete);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

} // namespace

FsError package_structure_error(std::string_view detail) {
    return FsError::with_message(ErrorKind::InvalidData, "묶음 구성 오류: " + std::string(detail));
}

bool is_portable_name(std::string_view component) {
    if (component.empty() || component == "." || component == "..") return false;
    if (component.back() == ' ' || component.back() == '.') return false;
    const std::vector<char32_t> points = to_code_points(component);
    for (const char32_t c : points) {
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
        if (std::u32string_view(U"\"*/:<>?\\|").find(c) != std::u32string_view::npos) return false;
    }
    const std::string stem = upper_case(component.substr(0, component.find('.')));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CLOCK$") return false;
    const std::vector<char32_t> stem_points = to_code_points(stem);
    if (stem_points.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
        is_digit_or_superscript(stem_points[3]))
        return false;
    return true;
}

PackageUnpacker::PackageUnpacker(std::string root_name, std::filesystem::path destination, UpdatePlatform platform,
                                 UnpackLimits limits)
    : root_name_(std::move(root_name)), destination_(std::move(destination)), platform_(platform), limits_(limits) {}

FsResult<void> PackageUnpacker::add_entry(std::string_view name, bool folder, std::uint32_t mode, ByteReader& content) {
    if (++entry_count_ > limits_.entries) return fs_fail(package_structure_error("항목 수"));
    std::string_view stripped = name;
    while (stripped.ends_with('/')) stripped.remove_suffix(1);
    const std::vector<std::string_view> parts = components_of(stripped);
    bool inside = parts.front() == root_name_ && (folder || parts.size() >= 2);
    for (const std::string_view part : parts) inside = inside && is_portable_name(part);
    if (!inside) return fs_fail(package_structure_error(name));
    if (!names_.emplace(stripped).second) return fs_fail(package_structure_error("겹친 이름"));

    std::filesystem::path target = destination_;
    for (const std::string_view part : parts) target /= std::string(part);
    std::error_code error;
    if (folder) {
        std::filesystem::create_directories(target, error);
        if (error) return os_fail(error.value());
        return {};
    }
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) return os_fail(error.value());
    if (auto written = write_file(target, mode, content); !written) return written;

    std::string relative;
    for (std::size_t i = 1; i < parts.size(); ++i) relative += (i > 1 ? "/" : "") + std::string(parts[i]);
    if (same_entry_name(platform_.system, relative, main_executable_path(platform_)) ||
        same_entry_name(platform_.system, relative, explorer_executable_path(platform_)))
        ++executables_found_;
    return {};
}

FsResult<void> PackageUnpacker::write_file(const std::filesystem::path& target, std::uint32_t mode, ByteReader& content) {
    base::UniqueFd file(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file) return last_os_fail();
    std::vector<std::uint8_t> block(copy_block);
    for (;;) {
        auto n = content.read(block);
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
        unpacked_bytes_ += *n;
        // Checked before the block is written: no more than the limit is ever written.
        if (unpacked_bytes_ > limits_.bytes) return fs_fail(package_structure_error("풀린 크기"));
        if (auto written = write_all(file.get(), std::span(block).first(*n)); !written) return written;
    }
    if (::fchmod(file.get(), (mode & 0111) != 0 ? 0755 : 0644) != 0) return last_os_fail();
    return {};
}

namespace {

FsError zip_failure(const ZipError& error) {
    if (error.kind == ZipError::Kind::Io) return error.error;
    FsError damaged = error.error;
    damaged.kind = ErrorKind::InvalidData;
    return damaged;
}

// The permission bits of a ZIP entry: DOS attributes made into a mode, or
// the Unix mode of the upper 16 bits.
std::uint32_t zip_entry_mode(const ZipMember& member) {
    const std::uint32_t attributes = member.external_attributes;
    if (attributes == 0) return 0;
    if (member.creator == 0 || member.creator == 10 || member.creator == 14) {
        std::uint32_t mode = (attributes & 0x10) != 0 ? 040775 : 0100664;
        if ((attributes & 0x01) != 0) mode &= 0140555;
        return mode;
    }
    return (attributes >> 16) & 0xF1FF;
}

FsResult<void> unpack_zip(FileSource& file, PackageUnpacker& unpacker, const UnpackLimits& limits) {
    auto members = read_zip_directory(file, limits.entries + 1);
    if (!members) return fs_fail(zip_failure(members.error()));
    if (members->size() > limits.entries) return fs_fail(package_structure_error("항목 수"));
    for (const ZipMember& member : *members) {
        if (member.encrypted())
            return fs_fail(FsError::with_message(ErrorKind::InvalidData, zip_password_required_text));
        const std::uint32_t mode = zip_entry_mode(member);
        if ((mode & 0170000) == 0120000) return fs_fail(package_structure_error("링크"));
        auto data = open_zip_member(file, member, std::nullopt);
        if (!data) return fs_fail(zip_failure(data.error().error));
        if (auto added = unpacker.add_entry(member.name, member.name.ends_with('/'), mode, **data); !added)
            return added;
    }
    return {};
}

FsResult<void> unpack_tar_gz(FileSource& file, PackageUnpacker& unpacker) {
    SourceRangeReader whole(file, 0, std::numeric_limits<std::uint64_t>::max());
    InflateReader gzip(whole, InflateReader::Framing::GzipMembers);
    TarStream tar(gzip);
    for (;;) {
        auto header = tar.next();
        if (!header) return std::unexpected(header.error());
        if (!*header) return {};
        const char type = (*header)->type;
        bool folder = false;
        if (type == '0' || type == '\0' || type == '7') folder = false;
        else if (type == '5') folder = true;
        else if (type == '1' || type == '2') return fs_fail(package_structure_error("링크"));
        else return fs_fail(package_structure_error("항목 종류"));
        if (!base::is_valid_utf8((*header)->path)) return fs_fail(package_structure_error("이름"));
        if (auto added = unpacker.add_entry((*header)->path, folder, (*header)->mode.value_or(0), tar.data()); !added)
            return added;
    }
}

} // namespace

FsResult<std::filesystem::path> unpack_package(int package, const std::filesystem::path& destination,
                                               const UpdatePlatform& platform, std::string_view version,
                                               UnpackLimits limits) {
    const std::string root = package_root_name(platform, version);
    PackageUnpacker unpacker(root, destination, platform, limits);
    FileSource file(package);
    const FsResult<void> unpacked =
        platform.system == update_system_linux ? unpack_tar_gz(file, unpacker) : unpack_zip(file, unpacker, limits);
    if (!unpacked) return std::unexpected(unpacked.error());
    if (unpacker.executables_found() < 2) return fs_fail(package_structure_error("실행 파일 없음"));
    return destination / root;
}

} // namespace vorna::core
