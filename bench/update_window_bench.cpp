// One frame of the update window offering a release with 24,000 characters
// of notes, beside one frame of the About window in the same run: the
// window's own cost over the smallest card the program draws.
#include <benchmark/benchmark.h>

#include "core/update/updater.h"
#include "kelv/testing/test_app.h"
#include "kelv/window/window.h"
#include "ui/shell/about_window.h"
#include "ui/update/update_host.h"
#include "ui/update/update_window.h"

namespace {

using namespace vorna;

// A release on offer, as the updater's snapshot shows it after a check.
class OfferingUpdater final : public core::Updater {
  public:
    explicit OfferingUpdater(std::string notes) {
        offer_.phase = {.kind = core::UpdatePhase::Kind::Available};
        offer_.version = "1.2.0";
        offer_.candidate = core::Release{.version = "1.3.0", .build = 43};
        offer_.notes = std::move(notes);
    }
    core::UpdateSnapshot snapshot() const override { return offer_; }
    PolicyLoad load_policy() override { return {}; }
    core::UpdatePhase check_now(std::uint8_t) override { return offer_.phase; }
    std::expected<bool, std::string> install_prepared(bool, IdleHook) override { return false; }
    std::expected<std::uint8_t, std::string> download_update(const DownloadPercent&) override { return 0; }
    bool auto_update_ready() const override { return false; }
    void reoffer_unfinished_install() override {}

  private:
    core::UpdateSnapshot offer_;
};

std::string long_notes() {
    std::string notes;
    for (int line = 0; notes.size() < 24'000; ++line)
        notes += "Version " + std::to_string(line) + ": folders open faster and the listing keeps its place.\n";
    notes.resize(24'000);
    return notes;
}

// Argument: 0 the About window, 1 the update window.
void BM_UpdateWindowFrame(benchmark::State& state) {
    kelv::TestApp t;
    std::optional<kelv::Entity<ui::UpdateWindow>> update;
    std::optional<kelv::Entity<ui::AboutWindow>> about;
    if (state.range(0) == 1) {
        t.app().set_global(ui::Updates{.updater = std::make_shared<OfferingUpdater>(long_notes()),
                                       .language = core::UiLanguage::English});
        update = t.app().new_entity_value(ui::UpdateWindow{.theme = 0, .language = core::UiLanguage::English});
        t.open_view({ui::update_window_width, ui::update_window_height_with_notes}, *update);
    } else {
        about = t.app().new_entity_value(ui::AboutWindow{.body = "Version 1.2.0 (43)",
                                                         .title = "About Vorna",
                                                         .heading = "Vorna",
                                                         .palette = uikit::Palette::for_mode(false),
                                                         .language = core::UiLanguage::English});
        t.open_view({360, 140}, *about);
    }
    t.run_until_parked();
    for (auto _ : state) {
        if (update) update->update(t.app(), [](ui::UpdateWindow&, kelv::Context<ui::UpdateWindow>& cx) { cx.notify(); });
        if (about) about->update(t.app(), [](ui::AboutWindow&, kelv::Context<ui::AboutWindow>& cx) { cx.notify(); });
        t.run_until_parked(); // render, layout and paint of the whole window
    }
}
BENCHMARK(BM_UpdateWindowFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
