// An update prepared quietly during an earlier run is installed when the
// real program starts next: it hands the install to the worker and ends
// without a window, the worker swaps the test installation for the new
// version, which confirms its start; the start after that reads the result.
#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "core/update/feed_signing.h"
#include "core/update/platform_names.h"
#include "core/update/update_fixture.h"
#include "core/update/update_policy.h"
#include "platform/update/build_settings.h"
#include "platform/update/running_build.h"
#include "platform/update/update_folders.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using vorna::testing::RunningChild;
using namespace vorna::ui::e2e;

const core::FeedSigningKey e2e_key = core::signing_key_from_seed({4, 2});

TEST_F(ExplorerOnX11, AQuietlyPreparedUpdateInstallsAtTheNextStartWithoutAWindow) {
    // The explorer built here runs as a development build; its installation
    // is the test's folder, holding the probe as the main executable.
    const core::UpdatePlatform platform{.channel = 1};
    const std::string executable = core::main_executable_path(platform);
    const fs::path install = temp / "apps/vorna-dev";
    fs::create_directories(install / "bin");
    fs::copy_file(VORNA_RELAUNCH_PROBE, install / executable);
    std::ofstream(install / "bin/probe-mode") << "confirm old";

    const core::DevUpdateOverrides overrides{.keys = {e2e_key.public_text()},
                                             .policy_url = "http://127.0.0.1:9/policy",
                                             .feed_url = "http://127.0.0.1:9/update-feed.json"};
    const core::UpdateSources sources = core::update_sources_for_build(platform, overrides, {});
    core::BuildIdentity identity = core::expected_build_identity(
        VORNA_RUNNING_VERSION, platform::build_number_from_text(VORNA_RUNNING_BUILD), platform, sources);
    identity.version = "9.0.0";
    identity.build = 900;
    auto root = core::write_fake_app(temp / "tree", platform, "9.0.0", identity);
    ASSERT_TRUE(root);
    fs::copy_file(VORNA_RELAUNCH_PROBE, *root / executable, fs::copy_options::overwrite_existing);
    std::ofstream(*root / "bin/probe-mode") << "confirm new";

    // What the quiet preparation left: stage, cache, the verified package and
    // its feed copy in the private folder, and the pending record.
    const fs::path data = temp / "data";
    ASSERT_TRUE(platform::ensure_private_dir(data / "update-package"));
    core::PendingInstall pending{.version = "9.0.0",
                                 .build = 900,
                                 .stage = *platform::create_unique_dir(install.parent_path(), ".vorna-update-"),
                                 .cache = *platform::create_unique_dir(temp.path(), "vorna-update-"),
                                 .install = install,
                                 .archive = data / "update-package/0123456789abcdef.pkg"};
    pending.candidate = pending.stage / core::package_root_name(platform, "9.0.0");
    ASSERT_TRUE(core::write_update_package(*root, pending.archive, true));
    const std::string package = read_text(pending.archive);
    const std::string payload =
        R"({"v":1,"app":"vorna","releases":[{"version":"9.0.0","releasedAt":"2026-01-02T03:04:05Z","build":900,"notes":{"en":"n"},"packages":{"linux-x64":{"url":"pkg.tar.gz","bytes":)" +
        std::to_string(package.size()) + R"(,"sha256":")" + core::sha256_hex(package) + R"("}}}]})";
    std::ofstream(platform::feed_copy_path(pending.archive)) << core::signed_document(payload, e2e_key);
    ASSERT_TRUE(core::save_pending_install(pending, data));

    const std::vector<std::string> update_environment = {
        "VORNA_DEV_UPDATE_INSTALL=" + install.string(), "VORNA_DEV_UPDATE_KEYS=" + e2e_key.public_text(),
        "VORNA_DEV_UPDATE_FEED_URL=" + *overrides.feed_url, "VORNA_DEV_UPDATE_POLICY_URL=" + *overrides.policy_url,
        "VORNA_PROBE_LOG=" + (temp / "probe.log").string()};
    RunningChild program = launch({(start / "inner").string()}, update_environment);
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output() << read_text(log_file());
    EXPECT_FALSE(fs::exists(data / "update-pending.json"));
    EXPECT_TRUE(fs::is_empty(temp / "dumps")) << "no window was opened";

    const fs::path result = data / "update-result.json";
    ASSERT_TRUE(eventually([&] { return !fs::exists(pending.cache); })) << read_text(log_file());
    EXPECT_EQ(read_text(result), R"({"phase":"installed","version":"9.0.0","channel":"development"})");
    EXPECT_EQ(read_text(install / "bin/probe-mode"), "confirm new");
    EXPECT_EQ(read_text(install / "vorna-build.json"), read_text(*root / "vorna-build.json"));
    EXPECT_TRUE(read_text(temp / "probe.log").starts_with("new confirm marker=1")) << read_text(temp / "probe.log");
    EXPECT_FALSE(fs::exists(pending.stage));
    EXPECT_FALSE(fs::exists(pending.archive));
    EXPECT_TRUE(read_text(data / "installed-files.sha256").starts_with("# vorna-files build=900 install=" + install.string() + "\n"));

    // The next start reads the outcome once.
    RunningChild next = launch({(start / "inner").string()}, update_environment);
    const std::optional<std::uint32_t> window = window_of(next.pid());
    ASSERT_TRUE(window) << output();
    EXPECT_FALSE(fs::exists(result)) << "taken by the start that reads it";
    ASSERT_TRUE(eventually([&] { return !latest_nodes().empty(); })) << "the window has drawn";
    screenshot(*window, "update-installed-next-start.png");
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(next.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

} // namespace
} // namespace vorna::ui
