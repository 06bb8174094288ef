// A locally signed update source for scripted update runs: a small fake app
// packed the platform's way, the policy, and a feed naming the package,
// signed with a fixed test key that only a development build's key list
// (VORNA_DEV_UPDATE_KEYS) ever trusts, and which only test builds carry.
// The loopback feed server serves the routes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "core/fs/fs_error.h"
#include "core/update/update_policy.h"
#include "core/update/update_records.h"
#include "core/update/update_values.h"

namespace vorna::core {

struct UpdateFixtureSpec {
    std::string version;
    std::string update_type = "optional";
    std::uint64_t build = 0;
    std::uint64_t latest_build = 0;
    std::uint64_t min_supported_build = 0;
    bool arm64 = false;
    bool wrong_identity = false; // the identity's channel of the other class
    std::uint8_t os = update_system_linux;
};

struct UpdateFixture {
    UpdateSources sources;
    std::map<std::string, std::string> routes; // path to body
};

UpdateSources test_update_sources(std::string_view base_url);
std::string sign_test_payload(std::string_view bytes);

FsResult<UpdateFixture> build_update_fixture(const UpdateFixtureSpec& spec, std::string_view base_url,
                                             std::string_view channel, const std::filesystem::path& work);

// The app root: executable stubs of the platform, its resource files and the build identity.
FsResult<std::filesystem::path> write_fake_app(const std::filesystem::path& parent, const UpdatePlatform& platform,
                                               std::string_view version, const BuildIdentity& identity);
// A gzip GNU tar (Linux) or a ZIP of the app root under its top folder name.
FsResult<void> write_update_package(const std::filesystem::path& app_root, const std::filesystem::path& package,
                                    bool tar_gz);
FsResult<void> write_file_with_mode(const std::filesystem::path& root, std::string_view relative,
                                    std::string_view content, bool executable);

} // namespace vorna::core
