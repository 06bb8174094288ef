// What scripted update runs lay out below their test root: `.update` with a
// test installation of the application in `apps` and the signed fixture
// built in `work`, served by a loopback feed server. Both folders are made
// 0700, so no other user of the machine can swap the fixture between its
// build and its serving. Everything here blocks on the disk: callers run it
// off the window's thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/update/update_fixture.h"
#include "platform/update/loopback_feed_server.h"

namespace vorna::platform {

struct UpdateHarnessFolders {
    std::filesystem::path update, apps, work;
};
UpdateHarnessFolders update_harness_folders(const std::filesystem::path& test_root);

// The folder name of an installation of this platform and channel ("vorna-dev").
std::string app_install_folder_name(const core::UpdatePlatform& platform);

// Replaces `apps` with a test installation of the running build (its
// identity as the updater expects it for the sources); the installation's path.
std::expected<std::filesystem::path, std::string> lay_out_test_install(const std::filesystem::path& test_root,
                                                                       const core::UpdatePlatform& platform,
                                                                       std::string_view version,
                                                                       const core::BuildIdentity& identity);

// Builds the signed feed and package for the release into `work` and removes
// `work` again; the routes to serve.
std::expected<core::UpdateFixture, std::string> build_harness_fixture(const std::filesystem::path& test_root,
                                                                      const core::UpdateFixtureSpec& spec,
                                                                      std::string_view base_url,
                                                                      std::string_view channel);

// A loopback feed server (thread "vorna-update-loopback") on 127.0.0.1.
std::expected<std::shared_ptr<LoopbackFeedServer>, std::string> start_update_loopback();

// Removes `.update`, and the data folder's pending install when it is the
// test installation's (with its files); errors are ignored.
void remove_update_harness(const std::filesystem::path& test_root, const std::optional<std::filesystem::path>& data);

} // namespace vorna::platform
