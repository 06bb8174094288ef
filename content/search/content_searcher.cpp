#include "content/search/content_searcher.h"
#include <algorithm>
#include <functional>

#include <chrono>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "content/search/full_text_query.h"
#include "core/entry/file_kind.h"
#include "core/path/path.h"
#include "core/scope/mount_table.h"
#include "core/scope/real_locations.h"
#include "core/scope/root_lists.h"
#include "core/search/hit_reason.h"

namespace vorna::content {

namespace {

double wall_clock_seconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool within_any(std::string_view path, std::span<const std::string> folders) {
    return std::ranges::any_of(folders, [&](const std::string& folder) { return core::path_within(path, folder); });
}

bool reported_excluded(const core::ScopeWalker& walker, std::span<const std::string> folders, std::string_view path) {
    return walker.walk(folders, path) == static_cast<std::uint8_t>(core::ScopeCheck::Excluded);
}

// Semantic rows pass when the file's name fits every kind term of the query.
VectorRowFilter kind_row_filter(const core::SearchQuery& query) {
    std::vector<std::string> kinds;
    for (const core::FilterTerm& term : query.terms) {
        if (const auto* kind = std::get_if<core::FilterTerm::Kind>(&term.value)) kinds.push_back(kind->names);
    }
    return [kinds = std::move(kinds)](std::string_view path) {
        const std::string_view name = core::path_file_name(path);
        return std::ranges::all_of(kinds, [&](const std::string& k) { return core::kind_matches(name, false, k); });
    };
}

std::string joined_words(std::span<const std::string> words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

}  // namespace

std::string match_reason_text(const SemanticCandidate& candidate) {
    return core::semantic_hit_reason(core::UiLanguage::Korean, static_cast<std::uint8_t>(static_cast<std::uint8_t>(candidate.kind) + 1),
                                     candidate.seconds);
}

core::SearchBatch ContentSearcher::search(std::string_view folder, const core::SearchQuery& query,
                                          const core::TagLookup& tags, std::uint64_t limit,
                                          const std::atomic<bool>& cancel) const {
    core::SearchBatch batch;
    if (!query.has_content()) return batch;
    const ScopeExclusions excl = exclusions();
    if (within_any(folder, excl.folders)) return batch;
    const core::WalkOutcome probe = core::walk_with_mounts(folder, excl.folders, [](std::string_view) { return true; });
    if (!probe.is_real()) return batch;
    const std::string scope = core::native_path(probe.path);
    const ScopeExclusions excl2 = scope_exclusions(excl, scope);
    if (within_any(scope, excl2.folders)) return batch;
    const double now = wall_clock_seconds();

    // Counting every file of a large indexed folder cost most of a search's
    // time; only whether there is one decides.
    auto indexed = index().has_files_under(scope);
    if (!indexed || !*indexed) {
        core::FolderSearchOptions options{
            .excluded = excl2.folders, .max_visited = core::search_visit_limit, .now = now};
        if (parts_.fs) batch = core::collect_name_search_hits(options, *parts_.fs, scope, query, tags, limit, cancel);
        return batch;
    }

    ResultFilter filter(excl2);
    filter.roots = indexed_roots_with(index(), scope);
    const core::ScopeWalker walker{core::read_mount_points()};
    // The stamp check's own walk is the one made second here, with the same
    // walker and folders, so it is not made again.
    const TextRowFilter text_row_filter = [&](const core::Entry& entry) {
        return !filter.is_excluded(entry.path) && !reported_excluded(walker, excl2.folders, entry.path) &&
               query.matches_terms(entry, tags, now) && stamp_matches_disk(entry);
    };
    auto rows = full_text_query(index(), scope, query.unique_words, query.words, limit, text_row_filter);
    if (rows) {
        for (TextMatchRow& row : *rows) {
            batch.hits.push_back(core::ContentHit{.entry = std::move(row.entry),
                                                  .detail = std::move(row.snippet),
                                                  .page = row.page,
                                                  .match_count = row.match_count});
        }
    }

    if (!query.unique_words.empty() && batch.hits.size() < limit) {
        std::set<std::string> seen;
        for (const core::ContentHit& hit : batch.hits) seen.insert(hit.entry.path);
        const std::uint64_t wanted = limit > std::numeric_limits<std::uint64_t>::max() / 2
                                         ? std::numeric_limits<std::uint64_t>::max()
                                         : limit * 2;
        auto candidates = semantic_search(*this, scope, joined_words(query.words), wanted, !batch.hits.empty(),
                                          kind_row_filter(query));
        for (SemanticCandidate& candidate : candidates) {
            if (batch.hits.size() >= limit || cancel.load()) break;
            if (seen.contains(core::native_path(candidate.entry.path))) continue;
            if (reported_excluded(walker, excl2.folders, candidate.entry.path)) continue;
            if (!query.matches_terms(candidate.entry, tags, now)) continue;
            std::string reason = match_reason_text(candidate);
            const auto kind = static_cast<std::uint8_t>(static_cast<std::uint8_t>(candidate.kind) + 1);
            batch.hits.push_back(core::ContentHit{.entry = std::move(candidate.entry),
                                                  .seconds = candidate.seconds,
                                                  .detail = std::move(reason),
                                                  .semantic_kind = kind});
        }
    }
    batch.report.hits = batch.hits.size();
    return batch;
}

}  // namespace vorna::content
