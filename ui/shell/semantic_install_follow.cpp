#include "ui/shell/semantic_install_follow.h"

#include <chrono>
#include <functional>

#include "core/store/data_folder.h"
#include "ui/shell/content_indexing_loop.h"

namespace vorna::ui {

namespace {

// As often as the windows' own ticks read the install's progress.
constexpr auto follow_interval = std::chrono::milliseconds(250);

void follow_semantic_install(kelv::App& app, std::uint64_t installs_before, std::filesystem::path data_folder,
                             std::shared_ptr<const core::LocalFileSystem> fs) {
    app.foreground_executor()
        .spawn([&app, installs_before, data_folder = std::move(data_folder),
                fs = std::move(fs)]() -> kelv::Task<void> {
            for (;;) {
                // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
                kelv::Task<void> pause =
                    app.foreground_executor().timer(std::chrono::duration_cast<kelv::Duration>(follow_interval));
                co_await pause;
                const platform::SemanticInstallStatus status = platform::semantic_install_status();
                if (status.running()) continue;
                const ContentIndexingHost* host = app.try_global<ContentIndexingHost>();
                if (status.finished_installs > installs_before && host != nullptr && host->indexing)
                    restart_content_indexing(app, host->indexing, data_folder, fs);
                co_return;
            }
        })
        .detach();
}

bool start_and_follow(kelv::App& app, const std::optional<std::filesystem::path>& data_folder,
                      std::shared_ptr<const core::LocalFileSystem> fs,
                      const std::function<bool(const std::filesystem::path&)>& start) {
    if (!data_folder) return false;
    // No install runs once the start is taken, so the count cannot move in between.
    const std::uint64_t before = platform::semantic_install_status().finished_installs;
    if (!start(core::explorer_folder(*data_folder))) return false;
    follow_semantic_install(app, before, *data_folder, std::move(fs));
    return true;
}

} // namespace

bool start_semantic_install_and_follow(kelv::App& app, const std::optional<std::filesystem::path>& data_folder,
                                       std::shared_ptr<const core::LocalFileSystem> fs) {
    return start_and_follow(app, data_folder, std::move(fs),
                            [](const std::filesystem::path& root) { return platform::start_semantic_install(root); });
}

bool start_semantic_install_and_follow(kelv::App& app, const std::optional<std::filesystem::path>& data_folder,
                                       std::shared_ptr<const core::LocalFileSystem> fs,
                                       platform::SemanticInstallRun run) {
    return start_and_follow(app, data_folder, std::move(fs), [&run](const std::filesystem::path& root) {
        return platform::start_semantic_install(root, std::move(run));
    });
}

} // namespace vorna::ui
