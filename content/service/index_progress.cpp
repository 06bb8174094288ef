#include "content/service/index_progress.h"

namespace vorna::content {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

IndexProgress from_scan(IndexProgress current, const ScanProgress& progress) {
    return std::visit(
        Overloaded{
            [](const ScanProgress::Finding& f) -> IndexProgress {
                if (f.visited == 0) return index_progress::Finding{};
                return index_progress::Updating{f.read};
            },
            [](const ScanProgress::Indexing& i) -> IndexProgress { return index_progress::Indexing{0, i.total}; },
            [](const ScanProgress::Current& c) -> IndexProgress { return index_progress::Indexing{c.done, c.total}; },
            [&current](const ScanProgress::Done&) { return current; },
        },
        progress.event);
}

} // namespace

IndexProgress next_index_progress(IndexProgress current, const ServiceEvent& event) {
    return std::visit(
        Overloaded{
            [&current](const service_event::Status& s) -> IndexProgress {
                if (std::holds_alternative<Working>(s.status)) return index_progress::Finding{};
                if (std::holds_alternative<Paused>(s.status)) return index_progress::Paused{};
                return current;
            },
            [&current](const service_event::Progress& p) { return from_scan(current, p.progress); },
            [](const service_event::RunFinished& r) -> IndexProgress {
                const ScanReport& s = r.summary;
                return index_progress::Indexed{s.added + s.updated + s.unchanged};
            },
            [](const service_event::Notice& n) -> IndexProgress { return index_progress::Failed{n.message}; },
        },
        event);
}

} // namespace vorna::content
