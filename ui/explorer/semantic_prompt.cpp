// The offer of the optional search downloads: when it opens, what its
// buttons do, and the redraws that let it follow a running download.
#include "ui/explorer/semantic_prompt.h"

#include <chrono>
#include <cstdlib>
#include <set>

#include "ui/explorer/explorer_view.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/sheets/download_offer_sheet.h"
#include "ui/sheets/index_settings_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shell/content_indexing_loop.h"

namespace vorna::ui {

namespace {

using core::SemanticAvailability;

constexpr kelv::Duration progress_period = std::chrono::milliseconds(250);

// The views whose redraws follow the downloads now: one follower a view, so
// pressing Install again while one runs adds no second.
struct DownloadFollowers {
    std::set<kelv::EntityId> views;
};

// The open offer and the index settings, which show the downloads, are
// drawn again while one runs and once after it ends.
void follow_downloads(ExplorerView::Cx& cx) {
    if (!cx.app().has_global<DownloadFollowers>()) cx.app().set_global(DownloadFollowers{});
    const kelv::EntityId id = cx.entity_id();
    if (!cx.app().global<DownloadFollowers>().views.insert(id).second) return;
    cx.spawn([weak = cx.weak_entity(), id](kelv::AsyncApp& app) -> kelv::Task<void> {
          for (;;) {
              // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
              kelv::Task<void> pause = app.timer(progress_period);
              co_await pause;
              bool again = false;
              weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
                  const core::PromptInput states = optional_download_states(cx.app());
                  again = downloads_running(states);
                  if (view.sheet && (view.sheet->is<sheet::DownloadOffer>() || view.sheet->is<sheet::IndexSettings>()))
                      cx.notify();
                  if (again) return;
                  // The index takes up new media tools after this update (a
                  // restart redraws every window, this one too). New models
                  // restart it through the install's own follower.
                  const ContentIndexingHost* host = cx.app().try_global<ContentIndexingHost>();
                  if (host == nullptr || !host->indexing || !states.ffmpeg_state ||
                      states.ffmpeg_state->code != core::FfmpegInstallState::Code::installed)
                      return;
                  cx.app().foreground_executor().post([app = &cx.app(), indexing = host->indexing,
                                                       data = view.services.data_folder, fs = view.services.fs] {
                      (void)restart_index_for_media_tools(*app, indexing, data, fs);
                  });
              });
              if (!again) {
                  if (DownloadFollowers* followers = app.app().try_global<DownloadFollowers>())
                      followers->views.erase(id);
                  co_return;
              }
          }
      }).detach();
}

// A development run with its own data folder may hold the start-up offer
// back, so that window tests meet the window they expect.
bool startup_offer_held_back() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("VORNA_DEV_NO_STARTUP_OFFER") && set("VORNA_DATA_DIR");
}

} // namespace

void maybe_open_semantic_prompt(ExplorerView& view, bool requested, ExplorerView::Cx& cx, bool by_script) {
    kelv::App& app = cx.app();
    if (view.sheet || (!by_script && std::getenv("VORNA_UI_SCRIPT") != nullptr)) return;
    const OptionalDownloads* downloads = app.try_global<OptionalDownloads>();
    if (downloads == nullptr || !downloads->states) return;
    const core::PromptInput states = downloads->states();
    // What this build cannot fetch is never offered: it could only fail.
    const bool models_missing =
        states.availability >= SemanticAvailability::without_image_audio && states.models_downloadable;
    const bool models_usable = states.availability >= SemanticAvailability::installed;
    const bool ffmpeg_offered = states.ffmpeg_needed && states.ffmpeg_downloadable;
    // "Don't Show Again" holds for the offer however it would open; the
    // index settings' card still offers the downloads.
    if (view.index_edits->index_settings.semantic_prompt_off) return;
    if (requested) {
        if (!models_missing) return;
        open_sheet(view,
                   sheet::DownloadOffer{.model_bytes = states.model_bytes,
                                        .ffmpeg_bytes = ffmpeg_offered ? states.ffmpeg_bytes : 0,
                                        .requested = true},
                   cx);
        return;
    }
    if (app.has_global<DownloadOfferShown>() || startup_offer_held_back()) return;
    if (!models_missing && !(models_usable && ffmpeg_offered)) return;
    if (downloads_running(states)) return;
    app.set_global(DownloadOfferShown{});
    open_sheet(view,
               sheet::DownloadOffer{.model_bytes = models_missing ? states.model_bytes : 0,
                                    .ffmpeg_bytes = ffmpeg_offered ? states.ffmpeg_bytes : 0},
               cx);
}

void start_model_downloads(ExplorerView& view, ExplorerView::Cx& cx) {
    // The downloads go into the data folder: without one there is nowhere to put them.
    if (!view.services.data_folder) return;
    const OptionalDownloads* downloads = cx.app().try_global<OptionalDownloads>();
    if (downloads == nullptr || !downloads->start) return;
    downloads->start();
    cx.notify();
    follow_downloads(cx);
}

void answer_semantic_prompt(ExplorerView& view, std::uint8_t choice, ExplorerView::Cx& cx) {
    switch (choice) {
    case 0: start_model_downloads(view, cx); return;
    case 1:
        view.index_edits->index_settings.semantic_prompt_off = true;
        save_index_settings(view, cx);
        close_sheet(view, cx);
        return;
    default:
        close_sheet(view, cx);
        return;
    }
}

} // namespace vorna::ui
