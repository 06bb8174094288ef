#include "ui/sheets/cleanup_sheet.h"

#include <array>
#include <cstdlib>

#include "base/utf8.h"
#include "core/stores/kept_paths.h"
#include "core/text/counted_text.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/effects.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/fields.h"
#include "uikit/icons.h"

namespace vorna::ui {

namespace {

// Each kind's note, by the kind's number.
constexpr std::array<core::TextId, 5> kind_notes = {
    core::text::cleanup_note_packages, core::text::cleanup_note_build_output, core::text::cleanup_note_download_cache,
    core::text::cleanup_note_ide_output, core::text::cleanup_note_package_files};

// Installed packages and build output belong to a project: worth a look first.
bool needs_review(std::uint8_t kind) {
    return kind <= 1;
}

// HOME counts only when set, not empty and valid UTF-8.
std::optional<std::string> home_from_environment() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0' || !base::is_valid_utf8(home)) return std::nullopt;
    return std::string(home);
}

// A click on the sheet that changes its session; the session is held while
// the change runs, as the change may close the sheet that holds it.
template <class F> uikit::ClickHandler session_click(SheetCx& cx, std::shared_ptr<CleanupSession> session, F f) {
    return view_click(cx.weak_entity(), [session = std::move(session), f](ExplorerView& view, SheetCx& cx) {
        const std::shared_ptr<CleanupSession> held = session;
        f(view, *held, cx);
        cx.notify();
    });
}

kelv::AnyElement cleanup_row(const core::CleanupRow& row, std::size_t position, const ExplorerView& view,
                             const std::shared_ptr<CleanupSession>& session, SheetCx& cx) {
    const uikit::Palette& palette = view.palette;
    const core::UiLanguage language = view.language();
    const core::CleanupCandidate& candidate = row.candidate;
    auto first_line = kelv::div().flex_row().items_center().gap(6).child(
        kelv::text(candidate.name).text_size(13).font_weight(kelv::FontWeight::medium));
    if (needs_review(candidate.category)) {
        first_line = std::move(first_line)
                         .child(uikit::status_pill(std::string(core::ui_text(language, core::text::review_first)),
                                                   palette.orange));
    }
    auto lines =
        kelv::div()
            .flex_1()
            .min_w(0)
            .flex_col()
            .gap(2)
            .child(std::move(first_line))
            .child(kelv::text(candidate.path).text_size(11).text_color(uikit::hsla(palette.text_faint)).truncate())
            .child(kelv::text(std::string(core::ui_text(language, kind_notes.at(std::min<std::size_t>(
                                                                      candidate.category, kind_notes.size() - 1)))))
                       .text_size(11)
                       .text_color(uikit::hsla(palette.text_secondary)));
    const kelv::Hsla hover = uikit::hsla(palette.hover);
    auto element = kelv::div()
                       .id(kelv::ElementId("cleanup", position))
                       .flex_row()
                       .flex_none()
                       .items_center()
                       .gap(10)
                       .rounded(6)
                       .py(6)
                       .px(8)
                       .bg(uikit::hsla(row.chosen ? palette.accent_soft : palette.muted))
                       .hover([hover](kelv::Style& style) { style.background = hover; })
                       .child(row.chosen ? uikit::icon("check", 15, palette.accent)
                                         : uikit::icon("folder", 15, palette.text_faint))
                       .child(std::move(lines));
    if (row.chosen) element = std::move(element).aria_state("selected");
    return uikit::clickable(
        std::move(element), candidate.name, true,
        session_click(cx, session, [key = core::cleanup_key(candidate)](ExplorerView&, CleanupSession& s, SheetCx&) {
            core::toggle_cleanup_choice(s.model, key);
            s.model.armed = false;
        }));
}

} // namespace

std::shared_ptr<CleanupSession> open_cleanup_session(const ExplorerView& view) {
    if (!view.sheet) return nullptr;
    const sheet::Cleanup* open = view.sheet->get_if<sheet::Cleanup>();
    return open != nullptr ? open->session : nullptr;
}

void choose_cleanup_candidate(CleanupSession& session, const core::CleanupCandidate& candidate) {
    if (session.model.is_chosen(candidate)) return;
    core::toggle_cleanup_choice(session.model, core::cleanup_key(candidate));
    session.model.armed = false;
}

void keep_cleanup_choice(ExplorerView& view, CleanupSession& session) {
    if (view.services.data_folder) session.model.keep_chosen(*view.services.data_folder);
}

std::optional<core::TrashRun> press_cleanup_trash(ExplorerView& view, CleanupSession& session, SheetCx& cx) {
    std::optional<core::TrashRun> run = core::CleanupSheet::press_trash(session.model, *view.services.fs);
    if (!run) return std::nullopt;
    close_sheet(view, cx);
    run_file_operation(view, core::checked_trash_operation(*run), cx);
    return run;
}

void open_cleanup_sheet(ExplorerView& view, SheetCx& cx) {
    const core::PaneSnapshot pane = view.focused_pane(false);
    const auto* shown = std::get_if<core::Location::Folder>(&pane.location.place);
    if (shown == nullptr) return;
    // A sheet it replaces closes as it would by itself, with its own close
    // step (a tag editor's refresh, a question recorded, a held cut let go).
    if (view.sheet) close_sheet(view, cx);
    auto session = std::make_shared<CleanupSession>();
    const std::uint64_t generation = session->model.start_scan();
    open_sheet(view, Sheet{sheet::Cleanup{session}}, cx);

    std::optional<std::filesystem::path> kept_file;
    if (view.services.data_folder) kept_file = core::kept_paths_file(*view.services.data_folder);
    session->scan = cx.spawn([weak = cx.weak_entity(), owner = std::weak_ptr<CleanupSession>(session),
                              disk = view.services.fs, folder = shown->path, home = home_from_environment(), kept_file,
                              generation](kelv::AsyncApp& app) -> kelv::Task<void> {
        auto job = app.background().spawn([disk, folder, home, kept_file] {
            const std::vector<std::string> kept =
                kept_file ? core::load_kept_paths(*kept_file) : std::vector<std::string>{};
            return core::find_cleanup_candidates(*disk, folder, home, kept, false);
        });
        core::CleanupCandidates found = co_await job;
        weak.update(app.app(), [&](ExplorerView&, SheetCx& cx) {
            // A closed sheet ended its session; a reopened one has a session of its own.
            const std::shared_ptr<CleanupSession> session = owner.lock();
            if (session && session->model.accept_scan_result(generation, std::move(found))) cx.notify();
        });
    });
}

} // namespace vorna::ui

namespace vorna::ui::sheet {

std::optional<kelv::AnyElement> Cleanup::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    if (!session) return std::nullopt;
    const core::CleanupModel& model = session->model;
    const core::UiLanguage language = view.language();
    const uikit::Palette& palette = view.palette;
    const auto label = [&](core::TextId id) { return std::string(core::ui_text(language, id)); };
    const std::size_t chosen = model.chosen_count();

    auto body = kelv::div().px(20).pb(16).flex_col().gap(10);
    const auto line = [&](std::string_view id, std::string text, float size, uikit::Rgba color) {
        return kelv::text(std::move(text)).id(std::string(id)).text_size(size).text_color(uikit::hsla(color));
    };
    if (!model.scan_result) {
        body = std::move(body).child(
            line("cleanup-looking", label(core::text::cleanup_looking), 13, palette.text_secondary));
    } else if (model.scan_result->empty()) {
        body = std::move(body).child(
            line("cleanup-nothing", label(core::text::cleanup_nothing_found), 13, palette.text_secondary));
    } else {
        auto rows = kelv::div().id("cleanup-rows").flex_col().gap(2).max_h(300).overflow_y_scroll();
        std::size_t position = 0;
        for (const core::CleanupRow& row : model.cleanup_rows()) {
            rows = std::move(rows).child(cleanup_row(row, position++, view, session, cx));
        }
        body = std::move(body).child(std::move(rows));
    }
    if (model.armed) {
        body = std::move(body).child(
            line("cleanup-confirm",
                 core::fill_text(language, core::text::cleanup_confirm_count, {{"n", std::to_string(chosen)}}), 13,
                 palette.orange));
    }
    if (model.status) {
        body = std::move(body).child(line("cleanup-status", model.status->render(language), 12, palette.danger));
    }

    std::vector<kelv::AnyElement> leading;
    leading.push_back(
        uikit::secondary_button({.on_click = session_click(cx, session,
                                                           [](ExplorerView& view, CleanupSession& s, SheetCx&) {
                                                               keep_cleanup_choice(view, s);
                                                           }),
                                 .id = "cleanup-keep",
                                 .label = label(core::text::keep_and_remove_from_list),
                                 .height = 28,
                                 .enabled = chosen > 0},
                                palette));
    std::vector<kelv::AnyElement> trailing;
    trailing.push_back(sheet_close_button(language, close_sheet_click(cx), "dialog-cancel", palette));
    trailing.push_back(uikit::primary_button(
        {.on_click = session_click(cx, session,
                                   [](ExplorerView& view, CleanupSession& s, SheetCx& cx) {
                                       press_cleanup_trash(view, s, cx);
                                   }),
         .id = "cleanup-trash",
         .label = label(model.armed ? core::text::move_to_trash : core::text::move_selection_to_trash),
         .height = 28,
         .enabled = chosen > 0},
        palette));
    return uikit::dialog_card({.title = label(core::text::cleanup_title),
                               .message = label(core::text::cleanup_message),
                               .icon = "trash-2",
                               .width = 620},
                              kelv::div(), std::move(body), std::move(leading), std::move(trailing), palette);
}

} // namespace vorna::ui::sheet
