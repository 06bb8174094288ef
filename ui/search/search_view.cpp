#include "ui/search/search_view.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"

#include "core/path/path.h"
#include "core/scope/root_lists.h"
#include "core/search/hit_reason.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/shell/content_indexing_loop.h"
#include "uikit/empty_state.h"

namespace vorna::ui {

SearchView SearchView::make(std::shared_ptr<const core::LocalFileSystem> fs, core::TagLookup tags,
                             kelv::FocusHandle window_focus) {
    SearchView view;
    view.window_focus = std::move(window_focus);
    view.fs = std::move(fs);
    view.tags = std::move(tags);
    return view;
}

void SearchView::type(SearchStart start, std::uint64_t number, Cx& cx) {
    typed = number;
    pause = cx.spawn([weak = cx.weak_entity(), number, start = std::move(start)](kelv::AsyncApp& app) mutable
                     -> kelv::Task<void> {
        co_await app.timer(search_typing_pause);
        weak.update(app.app(), [&](SearchView& view, Cx& cx) {
            if (view.typed == number) view.begin(std::move(start), cx);
        });
    });
    cx.notify();
}

void SearchView::begin(SearchStart start, Cx& cx) {
    results = SearchResults::start(std::move(start), fs, tags, nullptr, start_worker);
    rows.scroll_to_item(0);
    follow_worker(cx);
    cx.notify();
    cx.emit(SearchViewRequest{SearchViewRequest::Started{}});
}

namespace {

// What keeps the loop going: a worker to follow, a settings file to watch,
// an index to wait for.
bool worth_following(const std::optional<SearchResults>& results) {
    return results && (results->running() || results->request.settings_source || results->request.waits_for_index);
}

// The index a waiting content search wanted: open, through its first pass,
// and answering for the searched folder.
bool index_answers(kelv::App& app, const SearchStart& request) {
    const ContentIndexingHost* host = app.try_global<ContentIndexingHost>();
    if (host == nullptr || !host->indexing || !host->indexing->search_index()) return false;
    if (!std::holds_alternative<content::index_progress::Indexed>(host->indexing->index_progress())) return false;
    if (request.reach_all) return true;
    const std::vector<std::string> folders = host->indexing->folders();
    return std::ranges::any_of(folders, [&](const std::string& folder) { return core::path_within(request.folder, folder); });
}

} // namespace

void SearchView::follow_worker(Cx& cx) {
    if (!worth_following(results)) return;
    const bool fast = results->running();
    if (poll_state && poll_state->stepping) {
        // Inside the loop's own step: it goes on when the step returns.
        poll_state->ended = false;
        if (fast) poll_state->fast = true;
        return;
    }
    if (poll_state && !poll_state->ended) {
        if (!fast || poll_state->fast) return;
        // Asleep for a second: a new worker must be followed at once.
        poll.reset();
    }
    poll_state = std::make_shared<SearchPollState>(SearchPollState{.fast = fast});
    // Held, not detached: it ends with the view.
    poll = cx.spawn([weak = cx.weak_entity(), state = poll_state](kelv::AsyncApp& app) -> kelv::Task<void> {
        for (;;) {
            const auto period = state->fast ? std::chrono::duration_cast<kelv::Duration>(search_poll_period)
                                            : std::chrono::duration_cast<kelv::Duration>(search_settings_period);
            co_await app.timer(period);
            state->stepping = true;
            const bool alive = weak.update(app.app(), [](SearchView& view, Cx& cx) { view.poll_step(cx); });
            state->stepping = false;
            if (!alive || state->ended) co_return;
        }
    });
}

void SearchView::poll_step(Cx& cx) {
    ++poll_wakes;
    if (take_hits()) cx.notify();
    check_settings(cx);
    check_index(cx);
    if (!worth_following(results)) {
        poll_state->ended = true;
        cx.notify();
        return;
    }
    poll_state->fast = results->running();
}

void SearchView::check_settings(Cx& cx) {
    const std::shared_ptr<content::ExclusionSource>& source = results ? results->request.settings_source : nullptr;
    if (!source) return;
    const kelv::Instant now = cx.app().foreground_executor().now();
    if (settings_checked_at && now - *settings_checked_at < search_settings_period) return;
    settings_checked_at = now;
    // Only a changed modification time or size answers; the window compares the rules.
    if (source->current_exclusions(false)) cx.emit(SearchViewRequest{SearchViewRequest::SettingsChanged{}});
}

void SearchView::check_index(Cx& cx) {
    if (!results || !results->request.waits_for_index || !index_answers(cx.app(), results->request)) return;
    results->request.waits_for_index = false;
    cx.emit(SearchViewRequest{SearchViewRequest::IndexReady{}});
}

bool SearchView::take_hits() {
    return results && results->merge_and_sort();
}

void SearchView::drop(Cx& cx) {
    ++typed;
    pause.reset();
    if (results) {
        results.reset();
        cx.notify();
    }
}

void SearchView::stop(Cx& cx) {
    if (results) results->stop();
    cx.notify();
}

void SearchView::close(Cx& cx) {
    drop(cx);
    cx.notify();
    cx.emit(SearchViewRequest{SearchViewRequest::Closed{}});
}

void SearchView::reveal(const core::Entry& entry, Cx& cx) {
    if (!core::path_parent(entry.path)) return;
    close(cx);
    cx.emit(SearchViewRequest{SearchViewRequest::RevealHit{entry}});
}

std::optional<std::string> SearchView::folder() const {
    if (!results) return std::nullopt;
    return results->request.folder;
}

kelv::AnyElement SearchView::render(kelv::Window&, Cx& cx) {
    auto column = kelv::div().id("search").flex_1().min_h(0).w_full().flex_col();
    if (!results) return column;
    const core::UiLanguage lang = inputs.language;
    column = std::move(column).child(render_header(cx));
    if (results->hits.empty()) {
        const bool running = results->running();
        return std::move(column).child(uikit::empty_state(
            "search", std::string(core::ui_text(lang, running ? core::text::searching : core::text::no_results)),
            results->message, inputs.palette));
    }
    auto list = kelv::virtual_list(cx, "search:rows", results->hits.size(),
                                   [](SearchView& view, const kelv::ItemPlace& at, kelv::Window&, Cx& cx) {
                                       return view.render_row(at.index, cx);
                                   })
                    .item_height(search_row_height)
                    .track(rows)
                    .role("list")
                    .aria_label(std::string(core::ui_text(lang, core::text::search_results)))
                    .w_full()
                    .flex_1()
                    .min_h(0)
                    .px(6);
    column = std::move(column).child(std::move(list));
    if (std::optional<std::string> note = search_outcome_note(*results, lang)) {
        column = std::move(column).child(kelv::div()
                                             .id("search:note")
                                             .role("note")
                                             .aria_label(*note)
                                             .px(12)
                                             .py(6)
                                             .text_size(11)
                                             .text_color(uikit::hsla(inputs.palette.text_secondary))
                                             .child(kelv::text(std::move(*note))));
    }
    return column;
}

} // namespace vorna::ui

namespace vorna::ui {

SearchHitRows search_hit_rows_of(const SearchResults& results, std::string text, core::UiLanguage language) {
    SearchHitRows shown{.text = std::move(text),
                        .query = results.request.text,
                        .notice = results.status == SearchRunStatus::DoneWithMessage ? results.message : std::nullopt,
                        .content = results.request.content,
                        .running = results.running()};
    shown.rows.reserve(results.hits.size());
    for (const core::SearchHit& hit : results.hits) {
        const core::ContentHit& found = hit.hit;
        shown.rows.push_back({.name = std::string(found.entry.name()),
                              .path = found.entry.path,
                              .detail = search_hit_detail(language, hit, results.request.content),
                              // A semantic hit's reason is kept in Korean for logs and checks.
                              .snippet = !results.request.content ? std::nullopt
                                         : found.semantic_kind != 0
                                             ? std::optional(core::semantic_hit_reason(language, found.semantic_kind,
                                                                                       found.seconds))
                                             : std::optional(found.detail),
                              .page = found.page,
                              .match_count = found.match_count});
    }
    return shown;
}

} // namespace vorna::ui
