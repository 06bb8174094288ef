// For tests: explorer windows on the kelv test platform over real folders,
// a data folder of their own and the real Linux file system.
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/fs/local_file_system.h"
#include "kelv/testing/test_app.h"
#include "platform/core_os/linux_core_os.h"
#include "ui/explorer/explorer_view.h"
#include "ui/shell/ffmpeg_install_slot.h"

namespace vorna::ui::testing {

// Sets an environment variable (or removes it) for one test, restoring it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct RealDisk {
    platform::LinuxCoreOs os;
    core::DiskFileSystem fs{os};
};

inline std::shared_ptr<const core::LocalFileSystem> real_file_system() {
    auto disk = std::make_shared<RealDisk>();
    return std::shared_ptr<const core::LocalFileSystem>(disk, &disk->fs);
}

class ExplorerHarness {
public:
    explicit ExplorerHarness(std::filesystem::path data_folder, kelv::TestPlatformOptions options = {})
        : t(options) {
        services.tags = std::make_shared<core::TagStore>(core::TagStore::open(data_folder / "explorer" / "tags.json"));
        services.data_folder = std::move(data_folder);
        services.language = core::UiLanguage::English;
        services.fs = real_file_system();
    }

    kelv::TestApp t;
    ExplorerServices services;

    // Opens a window at the folder and lets its first listing arrive.
    // Windows start with the Info panel shown. In this 800 px window it
    // would leave the panes 275 px, and the tests opened here are about the
    // listing and what acts on it, so `open` hides it; the panel's own tests
    // open their windows with the panel as it starts.
    kelv::Entity<ExplorerView> open(std::optional<std::string> folder) {
        kelv::Entity<ExplorerView> view = t.app().new_entity<ExplorerView>(
            [&](ExplorerView::Cx& cx) { return ExplorerView::make({.folder = std::move(folder)}, services, cx); });
        view.update(t.app(), [](ExplorerView& v, ExplorerView::Cx&) { v.info_panel_visible = false; });
        last_window = t.open_view({800, 600}, view);
        t.run_until_parked();
        return view;
    }

    const ExplorerView& read(const kelv::Entity<ExplorerView>& view) { return view.read(t.app()); }

    // Makes the app's FFmpeg answer `tools`: this lookup and every later one
    // give them, counted in `ffmpeg_lookups`.
    void answer_ffmpeg(std::optional<platform::FfmpegPaths> tools) {
        set_ffmpeg_lookup(t.app(), [lookups = ffmpeg_lookups, tools](const std::filesystem::path&) {
            ++*lookups;
            return tools;
        });
        refresh_ffmpeg_availability(t.app(), services.data_folder);
        t.run_until_parked();
    }
    std::shared_ptr<std::atomic<int>> ffmpeg_lookups = std::make_shared<std::atomic<int>>(0);

    template <class F>
    void update(const kelv::Entity<ExplorerView>& view, F&& f) {
        view.update(t.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) { f(v, cx); });
        t.run_until_parked();
    }

    void dispatch(const kelv::Entity<ExplorerView>& view, core::ScreenCommand command) {
        update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { v.dispatch(std::move(command), cx); });
    }

    // Names of the focused pane's entry rows, in order.
    std::vector<std::string> row_names(const kelv::Entity<ExplorerView>& view) {
        std::vector<std::string> names;
        for (const core::RowSnapshot& row : read(view).focused_pane().rows) {
            if (const auto* entry = std::get_if<core::Entry>(&row.row)) names.emplace_back(entry->name());
        }
        return names;
    }

    std::string location(const kelv::Entity<ExplorerView>& view) {
        const core::Location place = read(view).focused_pane().location;
        const auto* folder = std::get_if<core::Location::Folder>(&place.place);
        return folder != nullptr ? folder->path : std::string("<not a folder>");
    }

    kelv::WindowId last_window{};
};

} // namespace vorna::ui::testing
