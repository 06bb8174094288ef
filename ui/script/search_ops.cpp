#include "ui/script/search_ops.h"

#include <fmt/format.h>

#include "ui/script/check_forms.h"
#include "ui/script/open_capture.h"
#include "ui/script/script_access.h"
#include "ui/script/search_checks.h"
#include "ui/script/view_step.h"
#include "ui/search/search_requests.h"
#include "ui/search/search_view.h"

namespace vorna::ui {

namespace {

// Some("…") or None, as the failures name a value.
std::string debug_form(const std::optional<std::string>& value) {
    return value ? "Some(" + script_quoted(*value) + ")" : std::string("None");
}

StepOutcome search_reach_step(ViewStep& call) {
    const std::optional<std::string> reach = call.step.text_arg("reach");
    if (reach != "indexed" && reach != "folder") {
        return StepOutcome::failed(fmt::format("reach는 folder 또는 indexed입니다: {}", debug_form(reach)));
    }
    const bool all = *reach == "indexed";
    if (call.view.search_state.reach_all != all) {
        call.view.search_state.reach_all = all;
        rerun_search(call.view, call.cx);
    }
    return StepOutcome::done(*reach);
}

StepOutcome search_text_step(ViewStep& call) {
    std::optional<std::string> text = call.step.text_arg("text");
    if (!text) return StepOutcome::failed(unknown_step_text("search_text"));
    call.view.search_state.pending_field_text = *text;
    set_search_query(call.view, *text, call.cx);
    return StepOutcome::done(std::move(*text));
}

StepOutcome search_mode_step(ViewStep& call) {
    const std::optional<std::string> mode = call.step.text_arg("mode");
    if (mode != "name" && mode != "content") {
        return StepOutcome::failed(fmt::format("mode는 name 또는 content입니다: {}", debug_form(mode)));
    }
    select_search_option(call.view, *mode == "name" ? "scope:name" : "scope:content", call.cx);
    return StepOutcome::done(*mode);
}

StepOutcome search_clear_step(ViewStep& call) {
    close_search(call.view, call.cx);
    return StepOutcome::done();
}

StepOutcome search_restart_step(ViewStep& call) {
    rerun_search(call.view, call.cx);
    return StepOutcome::done();
}

StepOutcome search_select_step(ViewStep& call) {
    const std::optional<std::string> name = call.step.text_arg("name");
    if (!name) return StepOutcome::failed(unknown_step_text("search_select"));
    bool selected = false;
    call.view.search_view.update(call.cx, [&](SearchView& child, SearchView::Cx& child_cx) {
        if (!child.results) return;
        child.take_hits();
        const auto& hits = child.results->hits;
        for (std::size_t index = 0; index < hits.size(); ++index) {
            if (hits[index].hit.entry.name() == *name) {
                child.results->select(index, false, false);
                selected = true;
                break;
            }
        }
        child_cx.notify();
    });
    if (!selected) return StepOutcome::failed(fmt::format("검색 결과에 {}이(가) 없습니다", *name));
    return StepOutcome::done(*name);
}

StepOutcome search_open_step(ViewStep& call) {
    std::optional<core::Entry> entry;
    if (const std::optional<SearchResults>& results = call.view.search_view.read(call.cx.app()).results) {
        if (const core::SearchHit* hit = results->first_selected()) entry = hit->hit.entry;
    }
    if (!entry) return StepOutcome::failed(std::string(search_ops_text::nothing_selected));
    open_search_hit(call.view, *entry, call.cx);
    return StepOutcome::done(entry->path);
}

StepOutcome search_fixture_step(ViewStep& call) {
    auto hits = std::make_shared<std::vector<FixtureHit>>();
    if (const core::json::JsonValue* listed = call.step.member("hits"); listed != nullptr && listed->is_array()) {
        for (const core::json::JsonValue& element : listed->as_array()) {
            std::expected<FixtureHit, std::string> hit = read_fixture_hit(element, call.root);
            if (!hit) return StepOutcome::failed(std::move(hit.error()));
            hits->push_back(std::move(*hit));
        }
    }
    const std::size_t count = hits->size();
    call.view.search_view.update(call.cx, [&](SearchView& child, SearchView::Cx&) { child.fixture_hits = std::move(hits); });
    return StepOutcome::done(fmt::format("{}개 결과", count));
}

StepOutcome record_opens_step(ViewStep&) {
    return StepOutcome::done(std::string(search_ops_text::recording));
}

constexpr ViewOpRow search_ops[] = {
    {"search_reach", search_reach_step},     {"search_text", search_text_step},
    {"search_mode", search_mode_step},       {"search_clear", search_clear_step},
    {"search_restart", search_restart_step}, {"search_select", search_select_step},
    {"search_open", search_open_step},       {"search_fixture", search_fixture_step},
    {"record_opens", record_opens_step},
};

} // namespace

StepOutcome search_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                         kelv::Window& window, ExplorerView::Cx& cx) {
    if (op.starts_with("search_") || op == "record_opens") start_open_capture();
    return run_view_op(search_ops, op, {view, step, root, window, cx});
}

kelv::Task<StepOutcome> run_wait_search_step(StepCall call) {
    const ScriptStep step(&call.step);
    const std::optional<std::uint64_t> limit = step.count_arg("timeout_ms");
    const ScriptDuration timeout =
        limit ? ScriptDuration(static_cast<ScriptDuration::rep>(*limit)) : search_wait_timeout;
    const bool retry = step.flag_arg("retry") == true;
    ScriptDuration waited{0};
    ScriptDuration since_rerun{0};
    std::string last;
    for (;;) {
        ScriptAccess<std::optional<std::string>> probe = update_script_view(
            call.app, call.view, [&](ExplorerView& view, ExplorerView::Cx& cx) -> std::optional<std::string> {
                const std::optional<SearchHitRows> rows = search_hit_rows(view, cx);
                if (!rows) {
                    last = std::string(search_ops_text::no_session);
                    return std::nullopt;
                }
                if (rows->running || rows->query != rows->text) {
                    last = std::string(search_ops_text::searching);
                    return std::nullopt;
                }
                if (rows->notice) {
                    last = fmt::format("검색 실패: {}", *rows->notice);
                    return std::nullopt;
                }
                if (CheckFailure failed = check_script_search_hits(*rows, &call.step)) {
                    last = std::move(*failed);
                    if (retry && since_rerun >= search_retry_period) {
                        rerun_search(view, cx);
                        since_rerun = ScriptDuration{0};
                    }
                    return std::nullopt;
                }
                return fmt::format("결과 {}개", rows->rows.size());
            });
        if (!probe) co_return StepOutcome::failed(std::move(probe.error()));
        if (*probe) co_return StepOutcome::done(fmt::format("{} {}ms", **probe, waited.count()));
        if (waited >= timeout) co_return StepOutcome::failed(fmt::format("wait_search 시간 초과: {}", last));
        co_await call.app.timer(search_wait_period);
        waited += search_wait_period;
        since_rerun += search_wait_period;
    }
}

} // namespace vorna::ui
