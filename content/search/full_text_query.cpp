#include "content/search/full_text_query.h"

#include <algorithm>
#include <utility>

#include "content/index/bigrams.h"
#include "content/index/index_paths.h"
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
    return index.with_connection([&](Connection& connection) -> IndexResult<std::vector<std::optional<std::string>>> {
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

    std::vector<TextMatchRow> rows;
    const std::span<const CandidateRow> all(*candidates);
    for (std::size_t at = 0; at < all.size(); at += body_read_chunk) {
        const auto chunk = all.subspan(at, std::min(body_read_chunk, all.size() - at));
        auto bodies = read_bodies(index, chunk);
        if (!bodies) return std::unexpected(bodies.error());
        // The snippets are cut with the lock released.
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            if (!(*bodies)[i]) continue;
            auto match = core::content_match_snippets(words, ordered_words, *(*bodies)[i]);
            if (!match) continue;
            const CandidateRow& candidate = chunk[i];
            rows.push_back(TextMatchRow{.entry = candidate.entry,
                                        .snippet = std::move(match->snippet),
                                        .page = keeps_page_for(candidate.path) ? match->page : std::nullopt,
                                        .match_count = match->hits,
                                        .phrase = match->phrase});
        }
    }

    std::ranges::stable_sort(rows, [](const TextMatchRow& a, const TextMatchRow& b) {
        if (a.phrase != b.phrase) return a.phrase;
        if (a.match_count != b.match_count) return a.match_count > b.match_count;
        return name_before(a.entry, b.entry);
    });
    std::vector<TextMatchRow> kept;
    for (TextMatchRow& row : rows) {
        if (kept.size() >= limit) break;
        if (row_filter(row.entry)) kept.push_back(std::move(row));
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
