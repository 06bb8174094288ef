// The context commands that hand items to other programs: Share… (by mail,
// folders packed into a ZIP first), Open in Terminal, and New from Template…
// (a file the user picks, or types the path of where no chooser can be
// shown, copied into the folder). Main thread; the packing and the picker's
// answer continue in tasks that end quietly once the window is gone.
#include <chrono>

#include "core/archive/archive_model.h"
#include "core/newitems/new_items.h"
#include "core/path/path.h"
#include "core/text/name_display.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/transfers/zip_creation.h"
#include "kelv/app/app.h"
#include "platform/core_os/linux_core_os.h"
#include "platform/desktop/mail_share.h"
#include "platform/desktop/program_start.h"
#include "platform/desktop/share_files.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/folder_choice.h"
#include "ui/explorer/messages.h"
#include "ui/sheets/sheet_host.h"
#include "core/text/os_error_text.h"

namespace vorna::ui {

namespace {
constexpr auto share_poll_interval = std::chrono::milliseconds(400);
} // namespace

void share_items(ExplorerView& view, ExplorerView::Cx& cx) {
    const core::UiLanguage lang = view.language();
    const std::string could_not_share(core::ui_text(lang, core::text::could_not_share));
    platform::ShareCheck check = platform::share_check(view.screen.active_tab_snapshot(), lang);
    if (check.shareable.empty()) {
        show_message(view, could_not_share,
                     check.refusals.empty() ? std::string(core::ui_text(lang, core::text::nothing_to_share))
                                            : check.refusals.front().message,
                     cx);
        return;
    }
    if (!check.refusals.empty()) {
        std::vector<std::string> lines;
        for (const platform::ShareRefusal& refusal : check.refusals) {
            lines.push_back(core::name_and_detail(lang, core::path_file_name(refusal.path), refusal.message));
        }
        show_message(view, std::string(core::ui_text(lang, core::text::sharing_stopped)), listed_failures(lines, lang),
                     cx);
        return;
    }
    std::vector<std::string> paths;
    bool has_folder = false;
    for (const platform::ShareableItem& item : check.shareable) {
        paths.push_back(item.path);
        has_folder = has_folder || item.is_folder;
    }
    if (!has_folder) {
        share_paths(view, std::move(paths), cx);
        return;
    }
    std::expected<std::filesystem::path, base::OsError> folder = platform::make_share_folder();
    if (!folder) {
        show_message(view, could_not_share, core::error_text(lang, folder.error()), cx);
        return;
    }
    std::string name = core::default_archive_name(paths, lang);
    cx.spawn([weak = cx.weak_entity(), lang, paths = std::move(paths), destination = folder->string(),
              name = std::move(name)](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          kelv::Task<std::expected<std::string, core::ArchiveError>> packing =
              app.background().spawn([paths = std::move(paths), destination, name = std::move(name)] {
                  const platform::LinuxCoreOs os;
                  return core::create_zip_archive(os, destination, paths, name,
                                                  std::make_shared<std::atomic<bool>>(false), core::ProgressSink{});
              });
          std::expected<std::string, core::ArchiveError> packed = co_await packing;
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              if (!packed) {
                  show_message(view, std::string(core::ui_text(lang, core::text::could_not_share)),
                               packed.error().message(lang), cx);
                  return;
              }
              share_paths(view, {*packed}, cx);
          });
      }).detach();
}

void share_paths(ExplorerView& /*view*/, std::vector<std::string> paths, ExplorerView::Cx& cx) {
    // After the current update; a window closed by then shares nothing.
    cx.app().foreground_executor().post([app = &cx.app(), weak = cx.weak_entity(), paths = std::move(paths)]() mutable {
        weak.update(
            *app, [&](ExplorerView& view, ExplorerView::Cx& cx) { share_prepared_paths(view, std::move(paths), cx); });
    });
}

void share_prepared_paths(ExplorerView& view, std::vector<std::string> paths, ExplorerView::Cx& cx) {
    const core::UiLanguage lang = view.language();
    const std::string could_not_share(core::ui_text(lang, core::text::could_not_share));
    // The composer opens over this window; without it there is nothing to open it over.
    if (!view.window_id || cx.app().window(*view.window_id) == nullptr) {
        show_message(view, could_not_share, std::string(core::ui_text(lang, core::text::share_window_unavailable)), cx);
        return;
    }
    std::expected<platform::ShareHandle, base::OsError> started = platform::start_mail_share(paths);
    if (!started) {
        if (started.error().text_row != core::text::share_cancelled)
            show_message(view, could_not_share, core::error_text(lang, started.error()), cx);
        return;
    }
    view.commands->share_outcome = std::move(*started);
    ++view.commands->share_number;
    poll_share_outcome(view, cx);
}

void poll_share_outcome(ExplorerView& view, ExplorerView::Cx& cx) {
    if (!view.commands->share_outcome) return;
    std::optional<platform::ShareOutcome> outcome = view.commands->share_outcome->poll();
    if (!outcome) {
        // The composer may stay open for long: look again later, as long as
        // this is still the window's latest share.
        cx.spawn([weak = cx.weak_entity(),
                  share = view.commands->share_number](kelv::AsyncApp& app) -> kelv::Task<void> {
              co_await app.timer(share_poll_interval);
              weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
                  if (view.commands->share_number == share) poll_share_outcome(view, cx);
              });
          }).detach();
        return;
    }
    view.commands->share_outcome.reset();
    if (*outcome) return;
    if (outcome->error().text_row == core::text::share_cancelled) return;
    show_message(view, std::string(core::ui_text(view.language(), core::text::could_not_share)),
                 core::error_text(view.language(), outcome->error()), cx);
}

void open_terminal_here(ExplorerView& view, const std::string& folder, ExplorerView::Cx& cx) {
    if (auto opened = platform::open_terminal(folder); !opened) {
        show_message(view, std::string(core::ui_text(view.language(), core::text::could_not_open_terminal)),
                     core::error_text(view.language(), opened.error()), cx);
    }
}

void new_from_template(ExplorerView& view, ExplorerView::Cx& cx) {
    const std::optional<std::string> folder = view.focused_folder();
    if (!folder) return;
    choose_file(std::string(core::ui_text(view.language(), core::text::choose)),
                [folder = *folder](ExplorerView& view, const std::vector<std::string>& chosen, ExplorerView::Cx& cx) {
                    cx.spawn([weak = cx.weak_entity(), source = chosen.front(), folder,
                              lang = view.language()](kelv::AsyncApp& app) -> kelv::Task<void> {
                          kelv::Task<std::expected<std::string, std::string>> copying =
                              app.background().spawn([source, folder, lang] {
                                  const platform::LinuxCoreOs os;
                                  return core::create_new_item_file(os, lang, folder, source);
                              });
                          std::expected<std::string, std::string> created = co_await copying;
                          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
                              finish_new_item(view, std::move(created), cx);
                          });
                      }).detach();
                },
                cx);
}

} // namespace vorna::ui
