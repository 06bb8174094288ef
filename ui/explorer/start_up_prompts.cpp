#include "ui/explorer/start_up_prompts.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "ui/explorer/explorer_view.h"
#include "ui/explorer/ffmpeg_card.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/explorer/semantic_prompt.h"
#include "ui/menus/application_menu.h"
#include "ui/search/search_requests.h"
#include "ui/search/search_view.h"
#include "ui/sheets/file_manager_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shell/access_question.h"
#include "ui/shell/content_indexing_loop.h"
#include "ui/shell/file_manager_question.h"
#include "ui/shell/windows.h"

namespace vorna::ui {

namespace {

// While start-up waits for the question, it looks again when the record
// says so, until nothing is held any more.
void follow_access_question(ExplorerView& view, ExplorerView::Cx& cx) {
    if (std::exchange(view.start_up_prompts->following_access_question, true)) return;
    cx.spawn([weak = cx.weak_entity()](kelv::AsyncApp& app) -> kelv::Task<void> {
          for (;;) {
              const std::optional<double> delay = access_recheck_delay();
              if (!delay) break;
              // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
              kelv::Task<void> pause = app.app().background_executor().timer(
                  std::chrono::duration_cast<kelv::Duration>(std::chrono::duration<double>(*delay + 0.25)));
              co_await pause;
              bool gone = true;
              weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
                  gone = false;
                  advance_startup_prompts(view, cx);
              });
              if (gone) co_return;
          }
          weak.update(app.app(), [](ExplorerView& view, ExplorerView::Cx&) { view.start_up_prompts->following_access_question = false; });
      }).detach();
}

} // namespace

void advance_startup_prompts(ExplorerView& view, ExplorerView::Cx& cx) {
    if (!view.start_up_prompts->ffmpeg_recheck) {
        view.start_up_prompts->ffmpeg_recheck = ffmpeg_recheck_task(cx, [](ExplorerView& view, ExplorerView::Cx& cx) { recheck_ffmpeg(view, cx); });
    }
    if (view.startup_prompts_done) return;
    if (begin_access_step()) {
        take_access_probe_answer(access_probe());
        cx.notify();
    }
    follow_access_question(view, cx);
    if (!index_start_allowed()) return;
    view.startup_prompts_done = true;
    // A content search made while the start was held was read directly; now
    // that the index may come, it runs again and waits for it.
    if (const std::optional<SearchResults>& shown = view.search_view.read(cx.app()).results;
        shown && shown->request.waits_for_index && index_start_deferral_over()) {
        rerun_search(view, cx);
    }
    // The offer first: the default-file-manager question waits for its sheet
    // to close, while the offer is not made again once start-up is over.
    maybe_open_semantic_prompt(view, false, cx);
    maybe_ask_default_file_manager(view, cx);
    // The index of the process starts once the question allows it; a start
    // under way or a running service is left as it is.
    if (view.index_edits->index_settings.folders.empty()) return;
    const ContentIndexingHost* host = cx.app().try_global<ContentIndexingHost>();
    if (!host || !host->indexing || host->indexing->running()) return;
    // After this update: the start redraws every window.
    cx.app().foreground_executor().post([app = &cx.app(), indexing = host->indexing, folder = view.services.data_folder,
                                         fs = view.services.fs] { restart_content_indexing(*app, indexing, folder, fs); });
}

void answer_access_question(ExplorerView& view, bool later, ExplorerView::Cx& cx) {
    ::vorna::ui::answer_access_question(later, view.services.data_folder);
    advance_startup_prompts(view, cx);
    cx.notify();
}

void maybe_ask_default_file_manager(ExplorerView& view, ExplorerView::Cx& cx) {
    kelv::App& app = cx.app();
    if (app.has_global<FileManagerQuestionAsked>() || view.sheet || access_question_pending()) return;
    // The first-run guide is the panel program's: without it there is no
    // guide to wait for, and the first window asks.
    if (settings_panel_installed() && !view.index_edits->index_settings.onboarded &&
        view.index_edits->index_settings.folders.empty())
        return;
    if (std::getenv("VORNA_UI_SCRIPT") != nullptr) return;
    if (!file_manager_question_due(app)) return;
    app.set_global(FileManagerQuestionAsked{});
    open_sheet(view, sheet::Confirm{}, cx);
    cx.notify();
}

void accept_default_file_manager(ExplorerView& view, ExplorerView::Cx& cx) {
    if (!view.sheet || !view.sheet->is<sheet::Confirm>()) return;
    close_sheet(view, cx);
    const FileManagerQuestionPlaces* places = cx.app().try_global<FileManagerQuestionPlaces>();
    if (places == nullptr) return;
    cx.spawn([weak = cx.weak_entity(), language = view.language(),
              places = places->places](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          kelv::Task<std::expected<void, base::OsError>> registering = app.app().background_executor().spawn(
              [places = std::move(places)] { return platform::enable_default_file_manager(places); });
          const std::expected<void, base::OsError> done = co_await registering;
          if (done) {
              note_default_file_manager(true);
              co_return;
          }
          std::fprintf(stderr, "기본 파일 관리자로 바꾸지 못함: %s\n", done.error().display_text().c_str());
          const FileManagerFailureText text = file_manager_failure_text(language);
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              present_message(view, std::string(text.title), std::string(text.text), cx);
          });
      }).detach();
}

void decline_default_file_manager(ExplorerView& view, ExplorerView::Cx& cx) {
    if (view.sheet && view.sheet->is<sheet::Confirm>()) close_sheet(view, cx);
}

void restore_default_file_manager(kelv::App& app) {
    const FileManagerQuestionPlaces* places = app.try_global<FileManagerQuestionPlaces>();
    if (places == nullptr) return;
    app.foreground_executor()
        .spawn([&app, places = places->places]() mutable -> kelv::Task<void> {
            kelv::Task<std::expected<void, base::OsError>> restoring = app.background_executor().spawn(
                [places = std::move(places)] { return platform::restore_default_file_manager(places); });
            const std::expected<void, base::OsError> done = co_await restoring;
            if (done) {
                note_default_file_manager(false);
                co_return;
            }
            std::fprintf(stderr, "기본 파일 관리자를 되돌리지 못함: %s\n", done.error().display_text().c_str());
            for (const ViewEntry& entry : live_views(app)) {
                const auto view = entry.view.upgrade();
                if (!view) continue;
                view->update(app, [&](ExplorerView& v, ExplorerView::Cx& cx) {
                    const FileManagerFailureText text = file_manager_failure_text(v.language());
                    present_message(v, std::string(text.title), std::string(text.text), cx);
                });
                co_return;
            }
        })
        .detach();
}

} // namespace vorna::ui
