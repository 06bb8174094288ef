// An explorer window on kelv's test platform for benchmarks: it shows a
// folder that is not on disk, and the benchmark hands in its listings.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/fs/local_file_system.h"
#include "kelv/testing/test_app.h"
#include "platform/core_os/linux_core_os.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/background_tasks.h"

namespace vorna::bench {

inline core::Location folder(const std::string& path) { return core::Location{core::Location::Folder{path}}; }

struct BenchWindow {
    struct Disk {
        platform::LinuxCoreOs os;
        core::DiskFileSystem fs{os};
    };

    kelv::TestApp t;
    kelv::Entity<ui::ExplorerView> view;
    kelv::WindowId window{};

    // `options.background_threads` above 0 runs the background executor on
    // threads of its own, as a real window does.
    explicit BenchWindow(kelv::TestPlatformOptions options = {}) : t(options) {
        auto disk = std::make_shared<Disk>();
        ui::ExplorerServices services;
        services.fs = std::shared_ptr<const core::LocalFileSystem>(disk, &disk->fs);
        view = t.app().new_entity<ui::ExplorerView>([&](ui::ExplorerView::Cx& cx) {
            return ui::ExplorerView::make({.folder = "/nonexistent-bench/big0"}, services, cx);
        });
        window = t.open_view({1280, 800}, view);
        t.run_until_parked();
    }

    // Moves to a place and answers its listing request with the entries.
    void show(const std::string& place, std::vector<core::Entry> entries) {
        view.update(t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
            on_listing(v, next_listing(v, place, std::move(entries)), cx);
        });
        t.run_until_parked();
    }

    static core::ScreenCommand next_listing(ui::ExplorerView& v, const std::string& place, std::vector<core::Entry> entries) {
        core::ScreenEffects effects = v.screen.update({core::ScreenCommand::Navigate{folder(place)}});
        v.screen.sync_views();
        for (const core::ScreenEffect& effect : effects) {
            if (const auto* request = std::get_if<core::ScreenEffect::LoadListing>(&effect.value)) {
                return {core::ScreenCommand::ListingLoaded{std::move(entries), {}, request->tab_id, request->token}};
            }
        }
        std::abort();
    }
};

} // namespace vorna::bench
