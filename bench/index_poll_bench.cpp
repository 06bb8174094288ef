// One step of the index poll loop on the main thread with 10,000 service
// events waiting (progress of four folders, their ends, a failure), beside
// draining the same events from the service's channel alone. The step folds
// them into the progress, the jobs and the published records.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "content/service/channel.h"
#include "content/service/service_messages.h"
#include "ui/shell/content_indexing_tick.h"

namespace {

using namespace vorna;
namespace ev = content::service_event;

constexpr int event_count = 10'000;

const std::vector<std::string>& roots() {
    static const std::vector<std::string> folders = {"/home/u/Documents", "/home/u/Notes", "/srv/share", "/mnt/archive"};
    return folders;
}

std::vector<content::ServiceEvent> waiting_events() {
    std::vector<content::ServiceEvent> events;
    events.reserve(event_count);
    for (int i = 0; i < event_count; ++i) {
        const std::string& root = roots()[static_cast<std::size_t>(i) % roots().size()];
        if (i % 2500 == 2499) {
            events.push_back(ev::RunFinished{root, {.added = 2400, .unchanged = 100}, {static_cast<content::RequestId>(i / 2500 + 1)}, true});
        } else if (i % 1000 == 0) {
            events.push_back(ev::Status{content::Working{root}});
        } else if (i == event_count / 2) {
            events.push_back(ev::Notice{"폴더를 읽을 수 없습니다. (/srv/share/x)", {}});
        } else {
            events.push_back(ev::Progress{
                root, {content::ScanProgress::Current{"file-" + std::to_string(i) + ".txt", static_cast<std::uint64_t>(i), event_count}}});
        }
    }
    return events;
}

void BM_IndexPollStep(benchmark::State& state) {
    const std::vector<content::ServiceEvent> events = waiting_events();
    for (auto _ : state) {
        state.PauseTiming();
        ui::IndexTracker tracker;
        for (std::size_t i = 0; i < roots().size(); ++i) tracker.jobs.push_back({i + 1, roots()[i]});
        auto [sender, receiver] = content::make_channel<content::ServiceEvent>();
        for (const content::ServiceEvent& event : events) sender.send(event);
        state.ResumeTiming();

        const std::vector<content::ServiceEvent> taken = receiver.drain();
        ui::TickReport report = tracker.take_events(taken, core::UiLanguage::English);
        for (const std::optional<std::string>& key : report.counts) benchmark::DoNotOptimize(tracker.want_count(key));
        benchmark::DoNotOptimize(tracker.records(roots()));
        benchmark::DoNotOptimize(tracker.pending(true));
        benchmark::DoNotOptimize(report);
    }
    state.SetItemsProcessed(state.iterations() * event_count);
}
BENCHMARK(BM_IndexPollStep)->Unit(benchmark::kMillisecond);

void BM_IndexEventDrainAlone(benchmark::State& state) {
    const std::vector<content::ServiceEvent> events = waiting_events();
    for (auto _ : state) {
        state.PauseTiming();
        auto [sender, receiver] = content::make_channel<content::ServiceEvent>();
        for (const content::ServiceEvent& event : events) sender.send(event);
        state.ResumeTiming();
        benchmark::DoNotOptimize(receiver.drain());
    }
    state.SetItemsProcessed(state.iterations() * event_count);
}
BENCHMARK(BM_IndexEventDrainAlone)->Unit(benchmark::kMillisecond);

} // namespace
