// The window's side of its search: it makes the child, turns the field's
// text, the mode, the kinds and the reach into starts, and carries out what
// the child asks (open, reveal, close, a filter removed, the reach, changed
// index exclusions).
#include "ui/search/search_requests.h"

#include "content/search/content_searcher.h"
#include "content/service/stop_check.h"
#include "core/text/os_error_text.h"
#include "core/explorer/location.h"
#include "core/explorer_util/wall_clock.h"
#include "core/path/path.h"
#include "core/scope/root_lists.h"
#include "core/stores/index_settings.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/chrome/command_menus.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/effects.h"
#include "ui/explorer/keyboard.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/explorer/semantic_prompt.h"
#include "ui/script/open_capture.h"
#include "ui/search/search_view.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shell/content_indexing.h"
#include "ui/shell/content_indexing_loop.h"

namespace vorna::ui {

namespace {

// The tags a name search compares with its words; none without a tag store.
core::TagLookup tag_lookup(std::shared_ptr<core::TagSource> tags) {
    if (!tags) return {};
    return [tags = std::move(tags)](std::string_view path) {
        return tags->tags_of(path).value_or(std::vector<std::string>{});
    };
}

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

} // namespace

kelv::Entity<SearchView> make_search_view(ExplorerView& view, ExplorerView::Cx& cx) {
    kelv::Entity<SearchView> child = cx.app().new_entity<SearchView>(
        [&](SearchView::Cx&) { return SearchView::make(view.services.fs, tag_lookup(view.services.tags), view.focus_handle); });
    view.search_requests = cx.subscribe<SearchViewRequest, SearchView>(
        child, [](ExplorerView& view, kelv::Entity<SearchView>, const SearchViewRequest& request, ExplorerView::Cx& cx) {
            on_search_request(view, request, cx);
        });
    return child;
}

void on_search_request(ExplorerView& view, const SearchViewRequest& request, ExplorerView::Cx& cx) {
    using R = SearchViewRequest;
    if (const auto* open = std::get_if<R::OpenHit>(&request.value)) {
        open_search_hit(view, open->entry, cx);
    } else if (const auto* reveal = std::get_if<R::RevealHit>(&request.value)) {
        // The child has closed the search already. The item is selected
        // in its folder and scrolled into view once that is listed.
        view.search_state.reset();
        view.dispatch({core::ScreenCommand::RevealPath{reveal->entry.path}}, cx);
        // Selected at once when its folder is the one listed already.
        scroll_to_cursor_row(view, cx);
        cx.notify();
    } else if (std::holds_alternative<R::Closed>(request.value)) {
        view.search_state.reset();
        cx.notify();
    } else if (const auto* filter = std::get_if<R::ClearFilter>(&request.value)) {
        view.search_state.pending_field_text = filter->text;
        set_search_query(view, filter->text, cx);
    } else if (const auto* reach = std::get_if<R::SetReach>(&request.value)) {
        if (view.search_state.reach_all != reach->all) {
            view.search_state.reach_all = reach->all;
            rerun_search(view, cx);
        }
    } else if (std::holds_alternative<R::OpenIndexSettings>(request.value)) {
        select_search_option(view, "scope:index", cx);
    } else if (std::holds_alternative<R::SettingsChanged>(request.value)) {
        reload_index_settings(view);
        resync_search_scope(view, cx);
    } else if (std::holds_alternative<R::IndexReady>(request.value)) {
        rerun_search(view, cx);
    } else if (std::holds_alternative<R::Started>(request.value)) {
        // Escape, as the reducer takes it: a rename in progress ends, else the
        // filter text empties, else the selection goes.
        if (!view.screen.active_tab_snapshot().empty()) {
            view.dispatch({core::ScreenCommand::KeyPressed{.time = core::now_unix_secs(), .key = core::NamedKey::escape}}, cx);
        }
    }
}

SearchStart search_start(ExplorerView& view, std::string folder, kelv::App& app) {
    SearchStart start{.folder = std::move(folder),
                      .text = view.search_state.query,
                      .started_at = core::now_unix_secs(),
                      .utc_offset = static_cast<std::int32_t>(view.utc_offset_seconds),
                      .kinds = view.kind_filter,
                      .content = view.content_search,
                      .reach_all = view.search_state.reach_all,
                      .show_hidden = view.focused_pane(false).show_hidden};
    if (const std::optional<std::filesystem::path> settings_file = index_settings_path(view)) {
        // The stamp first: a change made while the file is read below is seen later.
        start.settings_source = std::make_shared<content::SettingsFileExclusions>(settings_file->string());
        (void)start.settings_source->current_exclusions(false);
        reload_index_settings(view);
    }
    // The index's exclusions keep folders out of name searches too.
    start.exclusion_rules = view.index_edits->index_settings.exclusion_list();
    start.excluded = core::normalize_root_list(
        core::union_paths(start.exclusion_rules, view.index_edits->index_settings_base.exclusion_list()));
    start.indexed_folders = view.index_edits->index_settings.folders;
    if (ContentIndexingHost* host = app.try_global<ContentIndexingHost>(); host && host->indexing) {
        if (std::vector<std::string> indexed = host->indexing->folders(); !indexed.empty()) start.indexed_folders = indexed;
        // The running service's index answers for its folders.
        if (content::SharedContentIndex index = view.content_search ? host->indexing->search_index() : nullptr) {
            start.index_searcher = std::make_shared<content::ContentSearcher>(
                content::ContentSearcherParts{.index = std::move(index),
                                              .fs = view.services.fs,
                                              .embedder = host->indexing->search_embedder(),
                                              .excluded = start.excluded});
            start.index_folders = host->indexing->folders();
        } else {
            // Read directly for now; searched again once the index is there.
            start.waits_for_index = view.content_search;
        }
    }
    return start;
}

void set_search_query(ExplorerView& view, std::string text, ExplorerView::Cx& cx) {
    const std::optional<std::string> folder = view.focused_folder();
    if (!folder) {
        // A place that is no folder is not searched: the text and the kinds filter its list.
        view.search_view.update(cx, [](SearchView& child, SearchView::Cx& child_cx) { child.drop(child_cx); });
        view.search_state.scope_folder.reset();
        ++view.search_state.generation;
        view.search_state.query = text;
        view.dispatch({core::ScreenCommand::SetKindFilter{view.kind_filter}}, cx);
        view.dispatch({core::ScreenCommand::SetFilterText{std::move(text)}}, cx);
        return;
    }
    if (text == view.search_state.query && view.search_state.scope_folder == folder) return;
    view.search_state.scope_folder = folder;
    view.search_state.query = std::move(text);
    const std::uint64_t number = ++view.search_state.generation;
    if (blank(view.search_state.query)) {
        view.search_view.update(cx, [](SearchView& child, SearchView::Cx& child_cx) { child.drop(child_cx); });
        cx.notify();
        return;
    }
    SearchStart start = search_start(view, *folder, cx.app());
    view.search_view.update(cx, [&](SearchView& child, SearchView::Cx& child_cx) {
        child.type(std::move(start), number, child_cx);
    });
    cx.notify();
}

void select_search_option(ExplorerView& view, std::string_view key, ExplorerView::Cx& cx) {
    if (key == "scope:index") {
        open_index_settings(view, cx);
        return;
    }
    const SearchMode mode = choose_search_option({.content_search = view.content_search, .kinds = view.kind_filter}, key);
    const bool changed = mode.content_search != view.content_search || mode.kinds != view.kind_filter;
    view.content_search = mode.content_search;
    view.kind_filter = mode.kinds;
    // Choosing content search offers what it still lacks to download.
    if (changed && view.content_search) maybe_open_semantic_prompt(view, true, cx);
    if (changed) {
        if (!view.focused_folder()) view.dispatch({core::ScreenCommand::SetKindFilter{view.kind_filter}}, cx);
        else rerun_search(view, cx);
    }
    cx.notify();
}

void rerun_search(ExplorerView& view, ExplorerView::Cx& cx) {
    if (blank(view.search_state.query)) return;
    const std::optional<std::string> folder = view.focused_folder();
    if (!folder) return;
    view.search_state.scope_folder = folder;
    SearchStart start = search_start(view, *folder, cx.app());
    view.search_view.update(cx, [&](SearchView& child, SearchView::Cx& child_cx) { child.begin(std::move(start), child_cx); });
    cx.notify();
}

bool resync_search_scope(ExplorerView& view, ExplorerView::Cx& cx) {
    const std::optional<SearchResults>& shown = view.search_view.read(cx.app()).results;
    if (!shown) return false;
    // A rewrite with the same rules, in any order, changes nothing searched.
    if (core::same_root_set(view.index_edits->index_settings.exclusion_list(), shown->request.exclusion_rules)) return false;
    if (!view.focused_folder() || blank(view.search_state.query)) {
        view.search_view.update(cx, [](SearchView& child, SearchView::Cx& child_cx) { child.drop(child_cx); });
        cx.notify();
        return false;
    }
    rerun_search(view, cx);
    return true;
}

void close_search(ExplorerView& view, ExplorerView::Cx& cx) {
    view.search_view.update(cx, [](SearchView& child, SearchView::Cx& child_cx) { child.drop(child_cx); });
    view.search_state.reset();
    cx.notify();
}

void open_search_hit(ExplorerView& view, const core::Entry& entry, ExplorerView::Cx& cx) {
    if (!entry.is_file) {
        close_search(view, cx);
        view.dispatch({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{entry.path}}}}, cx);
        return;
    }
    std::optional<std::uint32_t> page;
    if (const std::optional<SearchResults>& results = view.search_view.read(cx.app()).results) {
        for (const core::SearchHit& hit : results->hits) {
            if (hit.hit.entry.path == entry.path) {
                page = hit.hit.page;
                break;
            }
        }
    }
    if (!page) {
        apply_effect(view, {core::ScreenEffect::OpenFile{entry.path}}, cx);
        return;
    }
    if (record_scripted_open(entry.path + "#page=" + std::to_string(*page))) {
        record_recent(view, entry.path);
        return;
    }
    if (!view.services.open_item_at_page) {
        open_item(view, entry.path, cx);
        return;
    }
    if (auto opened = view.services.open_item_at_page(entry.path, *page); !opened) {
        show_message(view, std::string(core::ui_text(view.language(), core::text::cannot_open)),
                     entry.path + "\n" + core::error_text(view.language(), opened.error()), cx);
        return;
    }
    record_recent(view, entry.path);
}

bool search_shown(const ExplorerView& view, const kelv::App& app) {
    const std::optional<std::string> shown = view.search_view.read(app).folder();
    return shown && shown == view.focused_folder();
}

bool visit_selected_search_entries(const ExplorerView& view, const kelv::App& app,
                                   const std::function<void(const core::Entry&)>& visit) {
    if (!search_shown(view, app)) return false;
    const std::optional<SearchResults>& results = view.search_view.read(app).results;
    if (!results) return false;
    for (const std::size_t index : results->selection) {
        if (index < results->hits.size()) visit(results->hits[index].hit.entry);
    }
    return true;
}

std::vector<core::Entry> selected_search_entries(const ExplorerView& view, const kelv::App& app) {
    std::vector<core::Entry> entries;
    visit_selected_search_entries(view, app, [&](const core::Entry& entry) { entries.push_back(entry); });
    return entries;
}

bool search_key(ExplorerView& view, const kelv::Keystroke& keystroke, ExplorerView::Cx& cx) {
    const kelv::Modifiers& held = keystroke.modifiers;
    if (held.control || held.alt || held.platform) return false;
    if (keystroke.key == "up" || keystroke.key == "down") {
        view.search_view.update(cx, [&](SearchView& child, SearchView::Cx& child_cx) {
            if (!child.results) return;
            child.results->select_relative(keystroke.key == "up" ? -1 : 1, held.shift);
            if (!child.results->selection.empty()) child.rows.scroll_to_item(*child.results->selection.rbegin());
            child_cx.notify();
        });
        return true;
    }
    if (keystroke.key != "enter" || held.shift) return false;
    std::optional<core::Entry> entry;
    if (const std::optional<SearchResults>& results = view.search_view.read(cx.app()).results) {
        if (const core::SearchHit* hit = results->first_selected()) entry = hit->hit.entry;
    }
    if (entry) open_search_hit(view, *entry, cx);
    return true;
}

std::optional<SearchHitRows> search_hit_rows(ExplorerView& view, ExplorerView::Cx& cx) {
    std::optional<SearchHitRows> rows;
    view.search_view.update(cx, [&](SearchView& child, SearchView::Cx& child_cx) {
        if (!child.results) return;
        if (child.take_hits()) child_cx.notify();
        rows = search_hit_rows_of(*child.results, view.search_state.query, view.language());
    });
    return rows;
}

} // namespace vorna::ui
