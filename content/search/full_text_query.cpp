#include "content/search/full_text_query.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "content/index/bigrams.h"
#include "content/index/index_paths.h"
#include "core/fs/parallel_items.h"
#include "core/naming/natural_order.h"
#include "core/search/content_match.h"

namespace vorna::content {

namespace {

// The files that match, without their bodies: reading every body under one
// lock would hold off the indexer for as long as a common word takes.
constexpr std::string_view match_ids_sql =
    "SELECT file.id, file.path, file.size, file.modified FROM gram\n"
    "                 JOIN file ON file.id = gram.rowid\n"
    "                 WHERE gram MATCH ?1 AND file.path >= ?2 AND file.path < ?3";

constexpr std::string_view text_files_sql =
    "SELECT file.id, file.path, file.size, file.modified FROM file\n"
    "                     WHERE file.has_text = 1 AND file.path >= ?1 AND file.path < ?2";

// A body is read back only while its file row is still the one listed, so a
// file rewritten in between looks absent instead of lending another text.
constexpr std::string_view body_of_candidate_sql =
    "SELECT body.text FROM body JOIN file ON file.id = body.id\n"
    "                         WHERE file.id = ?1 AND file.path = ?2 AND file.size = ?3 AND file.modified = ?4";

IndexResult<std::vector<CandidateRow>> read_candidates(ContentIndex& index, std::string_view sql,
                                                       std::vector<SqlValue> values) {
    return index.with_connection([&](Connection& connection) -> IndexResult<std::vector<CandidateRow>> {
        std::vector<CandidateRow> rows;
        auto walked = for_each_row(connection, sql, values, [&](const Statement& row) -> IndexResult<void> {
            auto read = read_candidate_row(row);
            if (!read) return std::unexpected(read.error());
            rows.push_back(std::move(*read));
            return {};
        });
        if (!walked) return std::unexpected(walked.error());
        return rows;
    });
}

// The bodies of candidates [begin, end) under one hold of the lock; none for
// a candidate whose row changed or went.
IndexResult<std::vector<std::optional<std::string>>> read_bodies(ContentIndex& index,
                                                                 std::span<const CandidateRow> candidates) {
    return index.with_read_txn([&](Connection& connection) -> IndexResult<std::vector<std::optional<std::string>>> {
        auto stmt = Statement::prepare(connection, body_of_candidate_sql);
        if (!stmt) return std::unexpected(stmt.error());
        std::vector<std::optional<std::string>> bodies;
        bodies.reserve(candidates.size());
        for (const CandidateRow& candidate : candidates) {
            const SqlValue values[] = {SqlValue(candidate.id), SqlValue(candidate.path), SqlValue(candidate.size),
                                       SqlValue(candidate.modified)};
            if (auto bound = stmt->bind_all(values); !bound) return std::unexpected(bound.error());
            auto stepped = stmt->step();
            if (!stepped) return std::unexpected(stepped.error());
            if (*stepped) {
                auto text = stmt->column_text(0);
                if (!text) return std::unexpected(text.error());
                bodies.emplace_back(std::move(*text));
            } else {
                bodies.emplace_back();
            }
            if (auto reset = stmt->reset(); !reset) return std::unexpected(reset.error());
        }
        return bodies;
    });
}

bool name_before(const core::Entry& a, const core::Entry& b) {
    return core::natural_compare(a.name, b.name) == std::strong_ordering::less;
}

IndexResult<std::vector<TextMatchRow>> query_with_words(ContentIndex& index, std::string_view folder,
                                                        std::span<const std::string> words,
                                                        std::span<const std::string> ordered_words, std::size_t limit,
                                                        const TextRowFilter& row_filter) {
    const std::optional<std::string> expression = build_match_query(words);
    if (!expression) return std::vector<TextMatchRow>{};
    FolderRange range = index_folder_key(folder);
    auto candidates = read_candidates(index, match_ids_sql,
                                      {SqlValue(*expression), SqlValue(std::move(range.lower)),
                                       SqlValue(std::move(range.upper))});
    if (!candidates) return std::unexpected(candidates.error());

    // Matches refer to their candidate by index, so the sort moves small
    // records instead of whole entries.
    struct Scored {
        std::size_t candidate;
        core::ContentMatch match;
    };
    // Chunks are read and matched on a few threads: reading takes the lock
    // in turn, cutting snippets (most of the time for a common word) does
    // not. Each chunk's results go to its own slot, so the order of the
    // candidates is kept whatever thread finished first.
    const std::span<const CandidateRow> all(*candidates);
    const std::size_t chunk_count = (all.size() + body_read_chunk - 1) / body_read_chunk;
    std::vector<std::vector<Scored>> chunk_matches(chunk_count);
    std::vector<std::optional<IndexError>> chunk_errors(chunk_count);
    (void)core::check_items_in_parallel(
        chunk_count, core::parallel_worker_count(chunk_count), [&](unsigned, std::size_t chunk_index) {
            const std::size_t at = chunk_index * body_read_chunk;
            const auto chunk = all.subspan(at, std::min(body_read_chunk, all.size() - at));
            auto bodies = read_bodies(index, chunk);
            if (!bodies) {
                chunk_errors[chunk_index] = bodies.error();
                return core::FsResult<bool>(false);
            }
            for (std::size_t i = 0; i < chunk.size(); ++i) {
                if (!(*bodies)[i]) continue;
                auto match = core::content_match_snippets(words, ordered_words, *(*bodies)[i]);
                if (match) chunk_matches[chunk_index].push_back(Scored{.candidate = at + i, .match = std::move(*match)});
            }
            return core::FsResult<bool>(true);
        });
    std::vector<Scored> scored;
    for (std::size_t chunk = 0; chunk < chunk_count; ++chunk) {
        if (chunk_errors[chunk]) return std::unexpected(std::move(*chunk_errors[chunk]));
        std::ranges::move(chunk_matches[chunk], std::back_inserter(scored));
    }

    std::ranges::stable_sort(scored, [&](const Scored& a, const Scored& b) {
        if (a.match.phrase != b.match.phrase) return a.match.phrase;
        if (a.match.hits != b.match.hits) return a.match.hits > b.match.hits;
        return name_before(all[a.candidate].entry, all[b.candidate].entry);
    });
    std::vector<TextMatchRow> kept;
    for (Scored& row : scored) {
        if (kept.size() >= limit) break;
        const CandidateRow& candidate = all[row.candidate];
        if (!row_filter(candidate.entry)) continue;
        kept.push_back(TextMatchRow{.entry = candidate.entry,
                                    .snippet = std::move(row.match.snippet),
                                    .page = keeps_page_for(candidate.path) ? row.match.page : std::nullopt,
                                    .match_count = row.match.hits,
                                    .phrase = row.match.phrase});
    }
    return kept;
}

IndexResult<std::vector<TextMatchRow>> query_text_files(ContentIndex& index, std::string_view folder,
                                                        std::size_t limit, const TextRowFilter& row_filter) {
    FolderRange range = index_folder_key(folder);
    auto candidates =
        read_candidates(index, text_files_sql, {SqlValue(std::move(range.lower)), SqlValue(std::move(range.upper))});
    if (!candidates) return std::unexpected(candidates.error());
    std::ranges::stable_sort(*candidates,
                             [](const CandidateRow& a, const CandidateRow& b) { return name_before(a.entry, b.entry); });
    std::vector<TextMatchRow> kept;
    for (const CandidateRow& candidate : *candidates) {
        if (kept.size() >= limit) break;
        if (!row_filter(candidate.entry)) continue;
        auto body = read_bodies(index, std::span(&candidate, 1));
        if (!body) return std::unexpected(body.error());
        if (!body->front()) continue;
        kept.push_back(TextMatchRow{.entry = candidate.entry,
                                    .snippet = core::normalize_extracted_text(*body->front()),
                                    .page = std::nullopt,
                                    .match_count = 0,
                                    .phrase = false});
    }
    return kept;
}

}  // namespace

bool keeps_page_for(std::string_view path) {
    if (path.size() < 5) return false;
    const std::string_view tail = path.substr(path.size() - 4);
    // A UTF-8 continuation byte there would make ".pdf" the end of another character.
    if ((static_cast<unsigned char>(tail[0]) & 0xC0) == 0x80) return false;
    constexpr std::string_view pdf = ".pdf";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != pdf[i]) return false;
    }
    return true;
}

IndexResult<std::vector<TextMatchRow>> full_text_query(ContentIndex& index, std::string_view folder,
                                                       std::span<const std::string> words,
                                                       std::span<const std::string> ordered_words, std::size_t limit,
                                                       const TextRowFilter& row_filter) {
    if (words.empty()) return query_text_files(index, folder, limit, row_filter);
    return query_with_words(index, folder, words, ordered_words, limit, row_filter);
}

}  // namespace vorna::content
