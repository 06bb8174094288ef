// Proving that a downloaded package is the one the signed feed names and
// that what it unpacks to is an app built for this installation: size and
// digest, the executables' headers, the build identity and the file list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/fs_error.h"
#include "core/json/json_record.h"
#include "core/update/update_records.h"
#include "core/update/update_values.h"

namespace vorna::core {

// A fixed failure text of the update steps, as an error.
FsError update_failure(std::string_view text);

inline auto json_form(json::Of<BuildIdentity>) {
    return json::record<BuildIdentity>(
        "struct BuildIdentity", json::field("channel", &BuildIdentity::channel),
        json::field("version", &BuildIdentity::version), json::field("build", &BuildIdentity::build),
        json::field("arch", &BuildIdentity::arch), json::field("commit", &BuildIdentity::commit).omit_when_none(),
        json::field("app", &BuildIdentity::app).omit_when_none(),
        json::field("os", &BuildIdentity::os).omit_when_none(),
        json::field("feed", &BuildIdentity::feed).omit_when_none(),
        json::field("policy", &BuildIdentity::policy).omit_when_none(),
        json::field("keys", &BuildIdentity::keys).omit_when_none());
}

// The build identity and file list of a package or an installed app.
std::string build_identity_path(const UpdatePlatform& platform);
std::string file_list_path(const UpdatePlatform& platform);

FsResult<UpdatePackage> find_release_package(std::span<const Release> releases, std::string_view version,
                                             std::uint64_t build);
// The open package's size first (nothing is hashed when it differs), then its digest.
FsResult<void> verify_package_file(int package, const UpdatePackage& expected);
// SHA-256 of an open file from its current position to its end.
FsResult<std::string> sha256_file_hex(int file);

bool executable_matches_platform(std::span<const std::uint8_t> header, std::uint8_t os, bool arm64);
bool build_identity_matches(const BuildIdentity& package, const BuildIdentity& expected, std::string_view version,
                            std::uint64_t build);

FsResult<void> verify_unpacked_app(const std::filesystem::path& app_root, const UpdatePlatform& platform,
                                   const BuildIdentity& expected, std::string_view version, std::uint64_t build);
FsResult<void> check_file_list(const std::filesystem::path& app_root, const UpdatePlatform& platform);
// Every file and empty folder ("x/") below the root, sorted; a link fails.
FsResult<std::vector<std::string>> list_package_files(const std::filesystem::path& root);
// "<sha256>  <path>\n" for each listed file.
FsResult<std::string> digest_manifest(const std::filesystem::path& root);

} // namespace vorna::core
