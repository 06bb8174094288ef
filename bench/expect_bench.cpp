// A scenario's "expect" step with "selected" and "list_names" on a window
// listing a large folder, beside reading the same answers straight from the
// listing model: what the step itself costs on top of the reading.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/explorer_bench_window.h"
#include "bench/sample_folder.h"
#include "core/json/json_reader.h"
#include "kelv/window/window.h"
#include "ui/script/expect_dispatch.h"

namespace {

using namespace vorna;

constexpr const char* place = "/nonexistent-bench/expect";

// A window listing `count` entries with the last one selected, and the
// names the checks ask for: the selected one, the first and the middle one.
struct ExpectFixture {
    bench::BenchWindow w;
    std::string selected;
    std::vector<std::string> names;

    explicit ExpectFixture(std::size_t count) {
        std::vector<core::Entry> entries = bench::sample_folder_entries(place, count);
        w.show(place, std::move(entries));
        w.view.update(w.t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
            const std::vector<std::string> shown = ui::focused_list_names(v);
            selected = shown.back();
            names = {shown.front(), shown[shown.size() / 2], shown.back()};
            v.dispatch({core::ScreenCommand::SelectRow{.index = shown.size() - 1}}, cx);
        });
        w.t.run_until_parked();
    }
};

void BM_ExpectSelectedAndListNames(benchmark::State& state) {
    ExpectFixture f(static_cast<std::size_t>(state.range(0)));
    std::string list;
    for (const std::string& name : f.names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
    const auto step = core::json::parse_json_value(R"({"op": "expect", "selected": ")" + f.selected +
                                                   R"(", "list_names": [)" + list + "]}");
    if (!step) std::abort();
    const ui::ScriptStep script_step(&*step);
    const ui::ExplorerView& view = f.w.view.read(f.w.t.app());
    const kelv::Window& window = f.w.t.window(f.w.window);
    for (auto _ : state) {
        const ui::StepOutcome outcome = ui::check_script_expectation(
            {.view = view, .step = script_step, .root = "/nonexistent-bench", .window = window, .app = f.w.t.app()});
        if (!outcome.ok()) state.SkipWithError("the expectation failed");
        benchmark::DoNotOptimize(outcome);
    }
}

// The same answers read from the focused tab's listing model, with no step around them.
void BM_ListingModelSelectedAndNames(benchmark::State& state) {
    ExpectFixture f(static_cast<std::size_t>(state.range(0)));
    const ui::ExplorerView& view = f.w.view.read(f.w.t.app());
    const core::View& model = view.screen.views.at(view.screen.workspace.active_tab().id).view;
    for (auto _ : state) {
        const std::vector<std::string> chosen = model.selected_paths();
        std::size_t found = 0;
        for (std::size_t i = 0; i < model.entry_row_count(); ++i) {
            const std::string_view name = model.entry_row(i).entry()->name();
            for (const std::string& wanted : f.names) found += name == wanted;
        }
        if (chosen.size() != 1 || found != f.names.size()) state.SkipWithError("the model disagrees");
        benchmark::DoNotOptimize(found);
    }
}

} // namespace

BENCHMARK(BM_ExpectSelectedAndListNames)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingModelSelectedAndNames)->Arg(100'000)->Unit(benchmark::kMillisecond);
