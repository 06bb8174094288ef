// Calibrates the harness: the cost of an empty timed loop on this machine,
// so the other figures in a run can be read against it.
#include <benchmark/benchmark.h>

static void BM_EmptyLoop(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_EmptyLoop);
