// How quickly background work ends once nobody wants its result.

#include <benchmark/benchmark.h>

#include <chrono>
#include <semaphore>
#include <stop_token>
#include <string>
#include <vector>

#include "kelv/executor/executor.h"
#include "kelv/executor/test_dispatcher.h"

namespace {

using Clock = std::chrono::steady_clock;

// A folder listing runs on a worker; its task is dropped while it runs. Measured: the time
// from the drop to the listing's return, for a listing that checks its stop token per row.
void BM_DroppedListingStops(benchmark::State& state) {
    auto dispatcher = std::make_shared<kelv::TestDispatcher>(std::make_shared<kelv::ThreadPool>(2, "BenchWorker"));
    kelv::BackgroundExecutor background(dispatcher);
    for (auto _ : state) {
        std::binary_semaphore started{0};
        Clock::time_point stopped_at;
        auto listing = background.spawn([&](std::stop_token stop) {
            std::vector<std::string> rows;
            started.release();
            while (!stop.stop_requested()) {
                if (rows.size() == 1000) rows.clear();  // one folder's worth, handed on in batches
                rows.push_back("entry " + std::to_string(rows.size()));
            }
            stopped_at = Clock::now();
            return rows.size();
        });
        started.acquire();
        auto dropped_at = Clock::now();
        listing = {};
        dispatcher->run_until_parked();  // returns once the listing has ended
        state.SetIterationTime(std::chrono::duration<double>(stopped_at - dropped_at).count());
    }
}
BENCHMARK(BM_DroppedListingStops)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
