#include "core/update/package_verification.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/digest/sha256.h"
#include "core/fs/bounded_read.h"
#include "core/update/platform_names.h"

namespace vorna::core {

namespace {

constexpr std::size_t hash_block = 131072;
constexpr std::size_t header_bytes = 4096;
constexpr std::size_t identity_byte_limit = 65536;
constexpr std::size_t file_list_byte_limit = 16 << 20;

std::uint32_t little32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint32_t big32(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}
std::uint16_t little16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

bool same_channel_class(std::string_view a, std::string_view b) {
    const auto klass = [](std::string_view channel) {
        if (channel == "dev" || channel == "development") return 1;
        if (channel == "production") return 2;
        return 0;
    };
    return klass(a) != 0 && klass(a) == klass(b);
}

bool stated_matches(const std::optional<std::string>& package, const std::optional<std::string>& expected) {
    return !package || (expected && *expected == *package);
}

bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) return true;
        if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f) return true;
    }
    return false;
}

FsResult<void> list_folder(const std::filesystem::path& root, const std::filesystem::path& folder,
                           std::vector<std::string>& into) {
    std::error_code error;
    std::vector<std::filesystem::directory_entry> entries;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    if (error) return os_fail(error.value());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename().native() < b.path().filename().native(); });
    const auto relative = [&](const std::filesystem::path& path) {
        std::string text;
        for (const auto& part : path.lexically_relative(root))
            text += (text.empty() ? "" : "/") + base::utf8_lossy(part.native());
        return text;
    };
    if (entries.empty() && folder != root) into.push_back(relative(folder) + "/");
    for (const auto& entry : entries) {
        const auto status = entry.symlink_status(error);
        if (error) return os_fail(error.value());
        if (std::filesystem::is_symlink(status)) return fs_fail(update_failure("링크가 있음"));
        if (std::filesystem::is_directory(status)) {
            if (auto walked = list_folder(root, entry.path(), into); !walked) return walked;
        } else {
            into.push_back(relative(entry.path()));
        }
    }
    return {};
}

FsResult<std::string> read_whole(const std::filesystem::path& path, std::size_t limit) {
    return read_regular_file(path.native(), limit, FinalLink::follow);
}

} // namespace

FsError update_failure(std::string_view text) { return FsError::with_message(ErrorKind::Other, text); }

std::string build_identity_path(const UpdatePlatform& platform) {
    switch (platform.system) {
    case update_system_macos: return "Contents/Resources/vorna-build.json";
    case update_system_windows: return "resources/vorna-build.json";
    default: return "vorna-build.json";
    }
}

std::string file_list_path(const UpdatePlatform& platform) {
    switch (platform.system) {
    case update_system_macos: return "Contents/Resources/vorna-files.json";
    case update_system_windows: return "resources/vorna-files.json";
    default: return "vorna-files.json";
    }
}

FsResult<UpdatePackage> find_release_package(std::span<const Release> releases, std::string_view version,
                                             std::uint64_t build) {
    for (const Release& release : releases) {
        if (release.version != version || release.build != build) continue;
        if (!release.package) return fs_fail(update_failure("묶음 없음"));
        if (release.package->sha256.size() != 64) return fs_fail(update_failure("해시 형식"));
        return *release.package;
    }
    return fs_fail(update_failure("피드에 그 릴리스가 없음"));
}

FsResult<std::string> sha256_file_hex(int file) {
    Sha256 sha;
    std::vector<std::uint8_t> block(hash_block);
    for (;;) {
        const ssize_t n = ::read(file, block.data(), block.size());
        if (n < 0) return last_os_fail();
        if (n == 0) break;
        sha.update(std::span(block).first(static_cast<std::size_t>(n)));
    }
    return sha.finish_hex();
}

FsResult<void> verify_package_file(int package, const UpdatePackage& expected) {
    struct stat status {};
    if (::fstat(package, &status) != 0) return last_os_fail();
    if (static_cast<std::uint64_t>(status.st_size) != expected.bytes) return fs_fail(update_failure("묶음 크기가 다름"));
    if (::lseek(package, 0, SEEK_SET) != 0) return last_os_fail();
    auto digest = sha256_file_hex(package);
    if (!digest) return std::unexpected(digest.error());
    if (*digest != expected.sha256) return fs_fail(update_failure("묶음 무결성 확인 실패"));
    return {};
}

bool executable_matches_platform(std::span<const std::uint8_t> b, std::uint8_t os, bool arm64) {
    const std::size_t n = b.size();
    switch (os) {
    case update_system_macos: {
        const std::uint32_t cpu = arm64 ? 0x0100000C : 0x01000007;
        if (n >= 8 && big32(b, 0) == 0xCAFEBABE) {
            const std::uint32_t slices = big32(b, 4);
            if (slices < 1 || slices > 8) return false;
            for (std::uint32_t i = 0; i < slices; ++i) {
                const std::size_t at = 8 + std::size_t{i} * 20;
                if (at + 4 <= n && big32(b, at) == cpu) return true;
            }
            return false;
        }
        return n >= 8 && b[0] == 0xCF && b[1] == 0xFA && b[2] == 0xED && b[3] == 0xFE && little32(b, 4) == cpu;
    }
    case update_system_windows: {
        if (n < 64 || b[0] != 'M' || b[1] != 'Z') return false;
        const std::uint32_t at = little32(b, 0x3C);
        if (at < 0x40 || std::size_t{at} + 6 > n) return false;
        if (b[at] != 'P' || b[at + 1] != 'E' || b[at + 2] != 0 || b[at + 3] != 0) return false;
        return little16(b, at + 4) == (arm64 ? 0xAA64 : 0x8664);
    }
    default:
        if (n < 5 || b[0] != 0x7f || b[1] != 'E' || b[2] != 'L' || b[3] != 'F' || b[4] != 2) return false;
        return n >= 20 && little16(b, 18) == (arm64 ? 183 : 62);
    }
}

bool build_identity_matches(const BuildIdentity& package, const BuildIdentity& expected, std::string_view version,
                            std::uint64_t build) {
    if (!same_channel_class(package.channel, expected.channel)) return false;
    if (package.arch != expected.arch && !(expected.os == "macos" && package.arch == "universal")) return false;
    if (package.version != version || package.build != build) return false;
    if (!stated_matches(package.app, expected.app) || !stated_matches(package.os, expected.os) ||
        !stated_matches(package.feed, expected.feed) || !stated_matches(package.policy, expected.policy))
        return false;
    return !package.keys || (expected.keys && *expected.keys == *package.keys);
}

FsResult<void> verify_unpacked_app(const std::filesystem::path& app_root, const UpdatePlatform& platform,
                                   const BuildIdentity& expected, std::string_view version, std::uint64_t build) {
    for (const std::string& relative : {main_executable_path(platform), explorer_executable_path(platform)}) {
        auto path = resolve_app_path(app_root, relative, platform);
        if (!path) return std::unexpected(path.error());
        base::UniqueFd file(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
        if (!file) return last_os_fail();
        std::array<std::uint8_t, header_bytes> header{};
        const ssize_t n = ::read(file.get(), header.data(), header.size());
        if (n < 0) return last_os_fail();
        if (!executable_matches_platform(std::span(header).first(static_cast<std::size_t>(n)), platform.system,
                                         platform.arch == 1))
            return fs_fail(update_failure("실행 파일 아키텍처가 다름"));
    }
    auto identity_path = resolve_app_path(app_root, build_identity_path(platform), platform);
    if (!identity_path) return std::unexpected(identity_path.error());
    auto text = read_whole(*identity_path, identity_byte_limit);
    if (!text) return std::unexpected(text.error());
    auto identity = json::from_json_slice<BuildIdentity>(*text);
    if (!identity) return fs_fail(update_failure(identity.error().text()));
    if (!build_identity_matches(*identity, expected, version, build)) return fs_fail(update_failure("묶음 신원이 다름"));
    return check_file_list(app_root, platform);
}

FsResult<void> check_file_list(const std::filesystem::path& app_root, const UpdatePlatform& platform) {
    auto text = read_whole(app_root / file_list_path(platform), file_list_byte_limit);
    if (!text) {
        if (text.error().is_not_found()) return {};
        return std::unexpected(text.error());
    }
    auto stored = json::from_json_slice<std::vector<std::string>>(*text);
    if (!stored) return fs_fail(update_failure(stored.error().text()));
    auto listed = list_package_files(app_root);
    if (!listed) return std::unexpected(listed.error());
    if (*stored != *listed) return fs_fail(update_failure("파일 목록이 다름"));
    return {};
}

FsResult<std::vector<std::string>> list_package_files(const std::filesystem::path& root) {
    struct stat status {};
    if (::lstat(root.c_str(), &status) != 0) return last_os_fail();
    if (S_ISLNK(status.st_mode)) return fs_fail(update_failure("링크가 있음"));
    std::vector<std::string> files;
    if (auto walked = list_folder(root, root, files); !walked) return std::unexpected(walked.error());
    std::sort(files.begin(), files.end());
    return files;
}

FsResult<std::string> digest_manifest(const std::filesystem::path& root) {
    auto files = list_package_files(root);
    if (!files) return std::unexpected(files.error());
    std::string manifest;
    for (const std::string& entry : *files) {
        if (entry.ends_with('/') || has_control_character(entry)) continue;
        base::UniqueFd file(::open((root / entry).c_str(), O_RDONLY | O_CLOEXEC));
        if (!file) return last_os_fail();
        auto digest = sha256_file_hex(file.get());
        if (!digest) return std::unexpected(digest.error());
        manifest += *digest + "  " + entry + "\n";
    }
    return manifest;
}

} // namespace vorna::core
