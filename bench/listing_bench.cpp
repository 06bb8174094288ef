// The listing model rebuilding its rows for a large folder: one filter pass,
// one sort, and the keys of every row, as after each change of a tab; and
// the memory a listed entry holds in a window, part by part.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "bench/explorer_bench_window.h"
#include "bench/realistic_names.h"
#include "bench/sample_folder.h"
#include "core/listing/listing_view.h"

namespace {

using vorna::core::ColumnKind;
using vorna::core::Entry;
using vorna::core::View;

void run(benchmark::State& state, const std::string& filter, ColumnKind sort_key) {
    View view;
    view.replace_entries(
        vorna::bench::sample_folder_entries("/home/user/big", static_cast<std::size_t>(state.range(0)), true));
    view.filter = filter;
    view.sort_key = sort_key;
    for (auto _ : state) {
        view.rebuild_rows();
        benchmark::DoNotOptimize(view.rows.data());
    }
    state.counters["rows"] = static_cast<double>(view.entry_row_count());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ListingRebuildByName(benchmark::State& state) {
    run(state, "", ColumnKind::name);
}
void BM_ListingRebuildFilteredByName(benchmark::State& state) {
    run(state, "photo", ColumnKind::name);
}
void BM_ListingRebuildBySize(benchmark::State& state) {
    run(state, "", ColumnKind::size);
}

// Heap blocks in use (all arenas and mapped blocks) and the anonymous
// resident memory of the process, in bytes.
struct HeapReading {
    double in_use = 0;
    double resident = 0;
};

HeapReading read_heap() {
    const struct mallinfo2 info = ::mallinfo2();
    HeapReading reading{.in_use = static_cast<double>(info.uordblks + info.hblkhd)};
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string field;
    double kib = 0;
    while (rollup >> field) {
        if (field == "Anonymous:" && rollup >> kib) reading.resident = kib * 1024;
    }
    return reading;
}

// The heap block that holds a text, header included; none for a short text held in place.
double block_of(const std::string& text) {
    const char* data = text.data();
    const auto* self = reinterpret_cast<const char*>(&text);
    if (data >= self && data < self + sizeof(std::string)) return 0;
    return static_cast<double>(::malloc_usable_size(const_cast<char*>(data)) + sizeof(std::size_t));
}

// The blocks of a name kept apart from the path: the text object and, for a
// name too long to be held in it, its characters; none for a name read from
// the path.
double name_blocks(const Entry& entry) {
    const std::string_view name = entry.name();
    const char* path = entry.path.data();
    if (name.data() >= path && name.data() <= path + entry.path.size()) return 0;
    static const double text_object = [] {
        const auto probe = std::make_unique<std::string>();
        return static_cast<double>(::malloc_usable_size(probe.get()) + sizeof(std::size_t));
    }();
    const bool in_place = name.size() < sizeof(std::string) / 2;
    return text_object +
           (in_place ? 0
                     : static_cast<double>(::malloc_usable_size(const_cast<char*>(name.data())) + sizeof(std::size_t)));
}

// A window lists a folder of `count` empty files of realistic names at a
// path as long as bench/listing_memory's (/var/tmp/vorna-listing-memory-
// XXXXXX/many), its background work on threads of its own as in the
// program. Counters, in bytes an entry beside the same window on an empty
// folder: the heap blocks in use, split into the entry records, their path
// and name texts, the rows, the row keys and the rest of the view (measured
// on a copy of the view, less the parts before), and what the window holds
// beside its view; the anonymous resident memory; and that memory once
// every freed page is given back, which tells how much of it is freed but
// kept.
void BM_ListingHeldMemory(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    char pattern[] = "/var/tmp/vorna-listing-memory-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    const std::filesystem::path root(pattern);
    const std::string many = (root / "many").string();
    const std::string empty = (root / "empty").string();
    std::filesystem::create_directory(many);
    std::filesystem::create_directory(empty);
    const int dir = ::open(many.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) std::abort();
    for (const std::string& name : vorna::bench::realistic_names(count)) {
        const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) std::abort();
        ::close(fd);
    }
    ::close(dir);

    for (auto _ : state) {
        vorna::bench::BenchWindow w(kelv::TestPlatformOptions{.background_threads = 2});
        const auto go = [&](const std::string& place) {
            w.view.update(w.t.app(), [&](vorna::ui::ExplorerView& v, vorna::ui::ExplorerView::Cx& cx) {
                v.dispatch({vorna::core::ScreenCommand::Navigate{vorna::bench::folder(place)}}, cx);
            });
            w.t.run_until_parked();
        };
        go(empty);
        ::malloc_trim(0); // the window's own freed pages do not count against the listing
        const HeapReading before = read_heap();
        go(many);
        const HeapReading listed = read_heap();
        double records = 0;
        double texts = 0;
        double rows = 0;
        double whole_view = 0;
        std::size_t shown = 0;
        w.view.update(w.t.app(), [&](vorna::ui::ExplorerView& v, vorna::ui::ExplorerView::Cx&) {
            const View& view = v.screen.views.at(v.screen.focused_tab_id()).view;
            shown = view.entry_row_count();
            records = static_cast<double>(view.entries().capacity() * sizeof(Entry));
            for (const Entry& entry : view.entries())
                texts += block_of(entry.path) + name_blocks(entry);
            rows = static_cast<double>(view.rows.capacity() * sizeof(view.rows[0]));
            const double before_copy = read_heap().in_use;
            const View copy = view;
            whole_view = read_heap().in_use - before_copy;
        });
        if (shown != count) {
            state.SkipWithError("the listing did not arrive");
            break;
        }
        ::malloc_trim(0);
        const HeapReading trimmed = read_heap();
        const double n = static_cast<double>(count);
        const double held = listed.in_use - before.in_use;
        state.counters["heap"] = held / n;
        state.counters["records"] = records / n;
        state.counters["texts"] = texts / n;
        state.counters["rows"] = rows / n;
        state.counters["keys"] = (whole_view - records - texts - rows) / n;
        state.counters["window"] = (held - whole_view) / n;
        state.counters["resident"] = (listed.resident - before.resident) / n;
        state.counters["trimmed"] = (trimmed.resident - before.resident) / n;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

} // namespace

BENCHMARK(BM_ListingHeldMemory)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingRebuildByName)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingRebuildFilteredByName)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingRebuildBySize)->Arg(100'000)->Unit(benchmark::kMillisecond);
