#include "content/service/index_progress.h"

#include <fmt/format.h>

#include "core/stores/index_progress.h"
#include "core/text/counted_text.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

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

std::optional<std::string> index_status_line(const IndexProgress& progress, core::UiLanguage language) {
    const auto text = [language](core::TextId id) { return std::string(core::ui_text(language, id)); };
    return std::visit(
        Overloaded{
            [](const index_progress::None&) -> std::optional<std::string> { return std::nullopt; },
            [&](const index_progress::Finding&) -> std::optional<std::string> {
                return text(core::text::index_finding_documents);
            },
            [&](const index_progress::Updating& u) -> std::optional<std::string> {
                return core::index_update_text(language, u.read);
            },
            [&](const index_progress::Indexing& i) -> std::optional<std::string> {
                return core::fill_placeholders(core::ui_text(language, core::text::index_indexing_counts),
                                               {{"done", fmt::format("{}", i.done)}, {"total", fmt::format("{}", i.total)}});
            },
            [&](const index_progress::Indexed& i) -> std::optional<std::string> {
                return core::fill_text(language, core::text::index_indexed_files,
                                               {{"files", fmt::format("{}", i.files)}});
            },
            [&](const index_progress::Paused&) -> std::optional<std::string> { return text(core::text::index_paused); },
            [&](const index_progress::Failed&) -> std::optional<std::string> { return text(core::text::index_failed); },
            [&](const index_progress::NoFolders&) -> std::optional<std::string> {
                return text(core::text::index_choose_folders);
            },
        },
        progress);
}

} // namespace vorna::content
