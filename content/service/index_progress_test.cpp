// The window's index progress after each kind of service event.
#include "content/service/index_progress.h"

#include <gtest/gtest.h>

namespace vorna::content {
namespace {

namespace ip = index_progress;

ServiceEvent scan(ScanProgress::Finding f) { return service_event::Progress{"/r", {f}}; }

TEST(IndexProgressEvents, EachEventSetsTheWindowsProgress) {
    const IndexProgress before = ip::Indexing{4, 9};
    const struct {
        const char* name;
        ServiceEvent event;
        IndexProgress want;
    } cases[] = {
        {"idle leaves it", service_event::Status{Idle{}}, before},
        {"working on a folder", service_event::Status{Working{"/r"}}, ip::Finding{}},
        {"paused for any reason", service_event::Status{Paused{1}}, ip::Paused{}},
        {"counting, nothing found yet", scan({.visited = 0, .read = 0}), ip::Finding{}},
        {"counting, files found", scan({.visited = 5, .read = 3}), ip::Updating{3}},
        {"indexing begins", service_event::Progress{"/r", {ScanProgress::Indexing{.total = 7}}}, ip::Indexing{0, 7}},
        {"indexing a file", service_event::Progress{"/r", {ScanProgress::Current{"a.txt", 2, 7}}}, ip::Indexing{2, 7}},
        {"a scan's own end leaves it", service_event::Progress{"/r", {ScanProgress::Done{}}}, before},
        {"a finished run counts its files",
         service_event::RunFinished{"/r", {.added = 2, .updated = 3, .removed = 8, .unchanged = 4}}, ip::Indexed{9}},
        {"a failure carries its message", service_event::Notice{"disk full", {}}, ip::Failed{"disk full"}},
    };
    for (const auto& c : cases) EXPECT_EQ(next_index_progress(before, c.event), c.want) << c.name;
}

} // namespace
} // namespace vorna::content
