#include "platform/update/update_harness.h"

#include <system_error>

#include "core/update/platform_names.h"
#include "core/update/update_records.h"
#include "platform/update/update_folders.h"

namespace vorna::platform {

UpdateHarnessFolders update_harness_folders(const std::filesystem::path& test_root) {
    const std::filesystem::path update = test_root / ".update";
    return {.update = update, .apps = update / "apps", .work = update / "work"};
}

std::string app_install_folder_name(const core::UpdatePlatform& platform) {
    return std::string(core::update_product_name(platform));
}

std::expected<std::filesystem::path, std::string> lay_out_test_install(const std::filesystem::path& test_root,
                                                                       const core::UpdatePlatform& platform,
                                                                       std::string_view version,
                                                                       const core::BuildIdentity& identity) {
    const UpdateHarnessFolders folders = update_harness_folders(test_root);
    std::error_code ignored;
    std::filesystem::remove_all(folders.apps, ignored);
    if (auto made = ensure_private_dir(folders.update); !made) return std::unexpected(made.error().display_text());
    auto root = core::write_fake_app(folders.apps, platform, version, identity);
    if (!root) return std::unexpected(root.error().display_text());
    const std::filesystem::path install = folders.apps / app_install_folder_name(platform);
    std::error_code error;
    std::filesystem::rename(*root, install, error);
    if (error) return std::unexpected(base::OsError::os(error.value()).display_text());
    return install;
}

std::expected<core::UpdateFixture, std::string> build_harness_fixture(const std::filesystem::path& test_root,
                                                                      const core::UpdateFixtureSpec& spec,
                                                                      std::string_view base_url,
                                                                      std::string_view channel) {
    const UpdateHarnessFolders folders = update_harness_folders(test_root);
    if (auto made = ensure_private_dir(folders.update); !made) return std::unexpected(made.error().display_text());
    if (auto made = ensure_private_dir(folders.work); !made) return std::unexpected(made.error().display_text());
    auto fixture = core::build_update_fixture(spec, base_url, channel, folders.work);
    std::error_code ignored;
    std::filesystem::remove_all(folders.work, ignored);
    if (!fixture) return std::unexpected(fixture.error().display_text());
    return std::move(*fixture);
}

std::expected<std::shared_ptr<LoopbackFeedServer>, std::string> start_update_loopback() {
    auto server = LoopbackFeedServer::start();
    if (!server) return std::unexpected(server.error().display_text());
    return std::make_shared<LoopbackFeedServer>(std::move(*server));
}

void remove_update_harness(const std::filesystem::path& test_root, const std::optional<std::filesystem::path>& data) {
    const UpdateHarnessFolders folders = update_harness_folders(test_root);
    // Only a pending install of the fixture's own test installation is the
    // scenario's: in a run that is not isolated any other is the user's.
    if (data) {
        const std::optional<core::PendingInstall> pending = core::load_pending_install(*data);
        if (pending && core::same_path_components(pending->install.parent_path(), folders.apps)) {
            discard_pending_files(*pending);
            core::remove_pending_install(*data);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folders.update, ignored);
}

} // namespace vorna::platform
