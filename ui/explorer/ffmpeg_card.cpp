#include "ui/explorer/ffmpeg_card.h"

#include <chrono>
#include <utility>

#include "core/store/data_folder.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/update/ffmpeg_manifest.h"
#include "kelv/element/media.h"
#include "ui/explorer/explorer_view.h"
#include "ui/search/search_requests.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/shell/content_indexing_loop.h"
#include "uikit/buttons.h"

namespace vorna::ui {

namespace {

constexpr std::string_view action_word(std::uint8_t action) {
    switch (action) {
    case ffmpeg_action_get: return "get";
    case ffmpeg_action_cancel: return "cancel";
    default: return "retry";
    }
}

core::TextId action_caption(std::uint8_t action) {
    switch (action) {
    case ffmpeg_action_get: return 558;
    case ffmpeg_action_cancel: return 187;
    default: return 559;
    }
}

constexpr auto progress_period = std::chrono::milliseconds(200);
// About 10 s for the run copy of a fresh install.
constexpr int most_rounds_for_tools = 50;
constexpr auto recheck_delay = std::chrono::seconds(2);

} // namespace

kelv::AnyElement render_ffmpeg_card(const std::string& prefix, const FfmpegCardStatus& status,
                                    core::UiLanguage language, const uikit::Palette& palette,
                                    kelv::WeakEntity<ExplorerView> view, FfmpegInstalledCallback on_installed) {
    auto row = kelv::div().id(prefix).aria_label("FFmpeg").flex_row().items_center().gap(10);
    row = std::move(row).child(kelv::div()
                                   .id(prefix + "-status")
                                   .aria_label(status.text)
                                   .flex_1()
                                   .min_w(0)
                                   .text_size(12)
                                   .text_color(uikit::hsla(palette.text_secondary))
                                   .child(kelv::text(status.text)));
    if (status.action == ffmpeg_action_none) return row;

    const std::string caption(core::ui_text(language, action_caption(status.action)));
    const bool settings = prefix == "index:ffmpeg";
    auto button = kelv::div()
                      .id(prefix + ":" + std::string(action_word(status.action)))
                      .h(settings ? 28 : 24)
                      .px(settings ? 12 : 9)
                      .rounded(6)
                      .flex_none()
                      .flex_row()
                      .items_center()
                      .justify_center()
                      .text_size(settings ? 13 : 12)
                      .text_color(uikit::hsla(settings ? palette.text : palette.text_secondary))
                      .bg(uikit::hsla(settings ? palette.elevated : palette.hover));
    if (settings) button = std::move(button).border(1).border_color(uikit::hsla(palette.border));
    button = std::move(button).child(kelv::text(caption));
    const std::uint8_t action = status.action;
    auto click = view_click(std::move(view), [action, on_installed = std::move(on_installed)](ExplorerView& v,
                                                                                            SheetCx& cx) {
        if (action == ffmpeg_action_cancel) {
            cancel_ffmpeg_install();
        } else {
            start_ffmpeg_install(v, cx, on_installed);
        }
        cx.notify();
    });
    return std::move(row).child(uikit::clickable(std::move(button), caption, true, std::move(click)));
}

void start_ffmpeg_install(ExplorerView& view, SheetCx& cx, FfmpegInstalledCallback on_installed) {
    if (view.services.data_folder) {
        const core::FfmpegManifest* manifest = known_ffmpeg_manifest();
        const FfmpegInstallStart started =
            begin_ffmpeg_install(core::explorer_folder(*view.services.data_folder), manifest ? manifest->archive_size : 0);
        // Set-up registers it too; the first registration of the process counts.
        if (started == FfmpegInstallStart::started) register_ffmpeg_quit_hook(cx.app());
    }
    const std::optional<core::FfmpegInstallState> status = ffmpeg_install_status();
    if (!status || !status->in_progress()) return;
    ffmpeg_progress_task(cx, std::move(on_installed));
}

void ffmpeg_progress_task(SheetCx& cx, FfmpegInstalledCallback on_installed) {
    cx.spawn([weak = cx.weak_entity(), on_installed = std::move(on_installed)](kelv::AsyncApp& app) -> kelv::Task<void> {
          // An installed build is handed out once its verified run copy is
          // made on a thread of its own; the view takes the tools up then.
          int rounds_installed = 0;
          for (;;) {
              const std::optional<core::FfmpegInstallState> status = ffmpeg_install_status();
              const bool installed = status && status->code == core::FfmpegInstallState::Code::installed;
              bool gone = true;
              bool taken_up = false;
              weak.update(app.app(), [&](ExplorerView& view, SheetCx& cx) {
                  gone = false;
                  cx.notify();
                  if (!installed) return;
                  // The lookup runs in the background; a later round sees its answer.
                  taken_up = ffmpeg_known_available(cx.app()) || ++rounds_installed > most_rounds_for_tools;
                  if (!taken_up) refresh_ffmpeg_availability(cx.app(), view.services.data_folder);
                  if (taken_up && on_installed) on_installed(view, cx);
              });
              if (gone || !status || status->failed() || taken_up) co_return;
              // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
              kelv::Task<void> pause =
                  app.app().background_executor().timer(std::chrono::duration_cast<kelv::Duration>(progress_period));
              co_await pause;
          }
      }).detach();
}

kelv::Task<void> ffmpeg_recheck_task(SheetCx& cx, FfmpegInstalledCallback callback) {
    return cx.spawn([weak = cx.weak_entity(), callback = std::move(callback)](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<void> pause =
              app.app().background_executor().timer(std::chrono::duration_cast<kelv::Duration>(recheck_delay));
          co_await pause;
          weak.update(app.app(), [&](ExplorerView& view, SheetCx& cx) {
              if (callback) callback(view, cx);
          });
      });
}

void on_ffmpeg_installed(ExplorerView& view, ExplorerView::Cx& cx) {
    adopt_media_tools(view, cx);
    cx.notify();
}

void adopt_media_tools(ExplorerView& view, ExplorerView::Cx& cx) {
    const ContentIndexingHost* host = cx.app().try_global<ContentIndexingHost>();
    if (!host || !host->indexing || !ffmpeg_known_available(cx.app())) return;
    if (!restart_index_for_media_tools(cx.app(), host->indexing, view.services.data_folder, view.services.fs)) return;
    // The shown hits came from an index that read no audio or video: the
    // search runs again, and once more when the restarted index answers.
    if (search_shown(view, cx.app())) rerun_search(view, cx);
}

void recheck_ffmpeg(ExplorerView& view, ExplorerView::Cx& cx) {
    adopt_media_tools(view, cx);
    // A changed answer redraws the view through its watch (ui/explorer/search_player.cpp).
    refresh_ffmpeg_availability(cx.app(), view.services.data_folder);
}

} // namespace vorna::ui
