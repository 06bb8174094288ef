#include "content/search/full_text_query.h"

#include <algorithm>
#include <array>
#include <limits>
#include <queue>
#include <utility>

#include "base/ascii.h"
#include "base/utf8.h"
#include "content/index/bigrams.h"
#include "content/index/index_paths.h"
#include "content/index/word_suffixes.h"
#include "core/fs/parallel_items.h"
#include "core/naming/natural_order.h"
#include "core/path/path.h"
#include "core/search/content_match.h"

namespace vorna::content {

namespace {

// The rows that match with each one's count of phrase instances and whether
// the query's words could stand there as a phrase, from a full-text table
// alone (`gram`, or `suffix` for whole words): the files' rows are looked up
// only for the rows that can still rank among the first. Each statement
// reads one range of rowids (?2 to ?3). A chain is only asked for with
// counts, and both come from one call a row.
std::string matches_sql(std::string_view table, bool counted, bool chained) {
    const std::string t(table);
    std::string sql = "SELECT rowid";
    if (chained) {
        sql += ", match_ranks(" + t + ", ?4)";
    } else if (counted) {
        sql += ", match_instances(" + t + ")";
    }
    return sql + " FROM " + t + " WHERE " + t + " MATCH ?1 AND rowid BETWEEN ?2 AND ?3";
}

constexpr std::string_view last_id_sql = "SELECT max(id) FROM file";

// The bigram match of common words takes most of a query's time and goes
// as the number of rows, so a large index is matched in ranges of rowids on
// several threads, each range about this many rows or more. The first
// sixteenth of the ids is matched first, alone: when it holds few matches
// the rest is one statement too, as threads and spare connections would
// cost more than they save.
constexpr std::int64_t rows_per_match_range = 2048;
constexpr std::int64_t probe_share = 16;
constexpr std::size_t matches_worth_threads = 1024;

constexpr std::string_view file_row_sql = "SELECT path, size, modified FROM file WHERE id = ?1";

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

// The bodies of the candidates at `picks` under one read transaction; none
// for a candidate whose row changed or went. On the main connection under
// one hold of its lock, or with `spare`, on a spare connection of its own.
template <class Row>
IndexResult<std::vector<std::optional<std::string>>> read_bodies(ContentIndex& index, std::span<const Row> candidates,
                                                                 std::span<const std::size_t> picks,
                                                                 bool spare = false) {
    const auto read = [&](Connection& connection) -> IndexResult<std::vector<std::optional<std::string>>> {
        auto stmt = Statement::prepare(connection, body_of_candidate_sql);
        if (!stmt) return std::unexpected(stmt.error());
        std::vector<std::optional<std::string>> bodies;
        bodies.reserve(picks.size());
        for (const std::size_t pick : picks) {
            const Row& candidate = candidates[pick];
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
    };
    return spare ? index.with_reader_txn(read) : index.with_read_txn(read);
}

// The items of one chunk when `items` are shared out to the workers: one
// chunk each, none larger than `most`, and none below a size that is worth
// a thread's start, so that a few items stay on the calling thread.
std::size_t chunk_size_for(std::size_t items, std::size_t most) {
    constexpr std::size_t least = 16;
    const std::size_t workers = core::parallel_worker_count(items);
    return std::clamp((items + workers - 1) / workers, least, std::max(least, most));
}

// How the bodies of a batch are shared out to the workers.
struct BodyChunks {
    std::size_t size = 0;
    std::size_t count = 0;
};
BodyChunks body_chunks_for(std::size_t items, std::size_t most) {
    const std::size_t size = chunk_size_for(items, most);
    return {.size = size, .count = (items + size - 1) / size};
}
// Reads the bodies of the candidates at `picks` in chunks on a few threads,
// each chunk on a spare connection, and hands each body read to
// `take(chunk, place in picks, body)` on its chunk's thread; a chunk's
// failure is the answer once every chunk has ended.
template <class Row, class Take>
IndexResult<void> read_bodies_in_chunks(ContentIndex& index, std::span<const Row> candidates,
                                        std::span<const std::size_t> picks, BodyChunks chunks, Take take) {
    std::vector<std::optional<IndexError>> errors(chunks.count);
    (void)core::check_items_in_parallel(
        chunks.count, core::parallel_worker_count(chunks.count), [&](unsigned, std::size_t chunk) {
            const std::size_t at = chunk * chunks.size;
            const auto chunk_picks = picks.subspan(at, std::min(chunks.size, picks.size() - at));
            auto bodies = read_bodies(index, candidates, chunk_picks, true);
            if (!bodies) {
                errors[chunk] = bodies.error();
                return core::FsResult<bool>(false);
            }
            for (std::size_t i = 0; i < chunk_picks.size(); ++i) {
                if ((*bodies)[i]) take(chunk, at + i, *(*bodies)[i]);
            }
            return core::FsResult<bool>(true);
        });
    for (std::optional<IndexError>& error : errors) {
        if (error) return std::unexpected(std::move(*error));
    }
    return {};
}

template <class Row> IndexResult<std::optional<std::string>> read_body(ContentIndex& index, const Row& candidate) {
    const std::size_t only = 0;
    auto bodies = read_bodies(index, std::span(&candidate, 1), std::span(&only, 1));
    if (!bodies) return std::unexpected(bodies.error());
    return std::move(bodies->front());
}

bool name_before(const core::Entry& a, const core::Entry& b) {
    return core::natural_compare(a.name(), b.name()) == std::strong_ordering::less;
}

bool is_ascii_word_char(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
}

bool is_hangul_syllable(char32_t c) {
    return c >= 0xAC00 && c <= 0xD7A3;
}

// A word whose every occurrence in the folded text the index's positions
// show as an instance of its phrase: folded ASCII letters and digits (a
// short one counts only where it stands alone, and so does its token), or
// two or more characters that are such letters or Hangul syllables, which
// the index keeps as they are and whose bigrams lie inside one index word
// wherever the word occurs. A lone Hangul syllable has no token of its own
// inside longer words, so its count has no such bound.
bool is_counted_index_word(std::string_view word) {
    if (word.empty()) return false;
    if (std::ranges::all_of(word, [](char c) { return is_ascii_word_char(static_cast<unsigned char>(c)); })) {
        return true;
    }
    std::size_t characters = 0;
    for (std::size_t at = 0; at < word.size(); ++characters) {
        char32_t c = static_cast<unsigned char>(word[at]);
        const std::size_t length = c < 0x80 ? 1 : base::decode_utf8(word, at, c);
        if (length == 0 || !(is_ascii_word_char(c) || is_hangul_syllable(c))) return false;
        at += length;
    }
    return characters >= 2;
}

// The words in query order as the numbers of their phrases in the MATCH
// expression (one phrase per term), for match_follows; with `sized`, each
// with the length of its bigrams, which a prefix term of `suffix` stands
// for. None when some word could stand in a phrase without its own instance
// there: a one-character word (the text may hold it as the start of a
// longer word) or one without the positions' bound.
std::optional<std::string> phrase_chain(std::span<const std::string> terms, std::span<const std::string> words,
                                        bool sized) {
    if (words.size() < 2) return std::nullopt;
    std::string chain;
    for (const std::string& word : words) {
        const auto term = std::ranges::find(terms, word);
        if (term == terms.end() || word.size() < 2 || !is_counted_index_word(word)) return std::nullopt;
        if (!chain.empty()) chain += ' ';
        chain += std::to_string(term - terms.begin());
        if (sized) chain += '/' + std::to_string(base::char_count(word) - 1);
    }
    return chain;
}

// A file row that matched: its entry is made only for the rows the filter
// sees, as most rows of a common word are never shown.
struct MatchedRow {
    std::int64_t id = 0;
    std::string path;
    std::int64_t size = 0;
    double modified = 0;
    // Orders names as natural_compare does, up to its last tie-break on the bytes.
    std::string name_key;
};

// The natural order of the rows' names.
std::strong_ordering name_order(const MatchedRow& a, const MatchedRow& b) {
    if (const int keys = a.name_key.compare(b.name_key); keys != 0) {
        return keys < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return core::path_file_name(a.path) <=> core::path_file_name(b.path);
}

// A matching row's rank: exact, or a bound that is never below the exact one.
struct RankKeys {
    bool phrase = false;
    std::uint64_t hits = 0;
};

struct BoundRow {
    std::int64_t id;
    RankKeys bound;
};

// A matching row whose file row is read: `candidate` indexes the read rows.
struct Keyed {
    std::size_t candidate;
    RankKeys keys;
};

// The rows that match `expression`, in the index's order, each with its
// bound: from the index's counts where `counts_bound` (and its phrase from
// `chain` where there is one), else none. A large index with many matches
// is matched in ranges of rowids on several threads.
IndexResult<std::vector<BoundRow>> matched_rows(ContentIndex& index, std::string_view table,
                                                const std::string& expression,
                                                const std::optional<std::string>& chain, bool counts_bound,
                                                bool phrase_possible) {
    auto last_id = index.with_connection([&](Connection& connection) -> IndexResult<std::int64_t> {
        std::int64_t last = 0;
        auto read = for_each_row(connection, last_id_sql, {}, [&](const Statement& row) -> IndexResult<void> {
            if (auto id = row.column_int(0)) last = *id;
            return {};
        });
        if (!read) return std::unexpected(read.error());
        return last;
    });
    if (!last_id) return std::unexpected(last_id.error());
    const std::size_t ranges = core::parallel_worker_count(
        static_cast<std::size_t>(std::max<std::int64_t>(1, *last_id / rows_per_match_range)));
    // The words' prefix terms on `suffix` have their lists merged whole by
    // each statement whatever its range of rowids, so a probe would cost
    // about as much as the whole match; but the ranking functions cost more
    // a row than that merge once the words are common, so a large index is
    // split at once, each range repeating only the merge.
    const bool whole_words = table == "suffix";
    const std::string sql = matches_sql(table, counts_bound, chain.has_value());
    const auto match_range = [&](Connection& connection, std::int64_t low, std::int64_t high,
                                 std::vector<BoundRow>& rows) -> IndexResult<void> {
        std::vector<SqlValue> values = {SqlValue(expression), SqlValue(low), SqlValue(high)};
        if (chain) values.emplace_back(*chain);
        return for_each_row(connection, sql, values, [&](const Statement& row) -> IndexResult<void> {
            auto id = row.column_int(0);
            if (!id) return std::unexpected(id.error());
            RankKeys bound{.phrase = phrase_possible, .hits = std::numeric_limits<std::uint64_t>::max()};
            if (counts_bound) {
                auto count = row.column_int(1);
                if (!count) return std::unexpected(count.error());
                bound.hits = static_cast<std::uint64_t>(chain ? *count / 2 : *count);
                if (chain) bound.phrase = *count % 2 != 0;
            }
            rows.push_back(BoundRow{.id = *id, .bound = bound});
            return {};
        });
    };
    // The first and last ranges are open, so rows added since the last id was read count too.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    std::vector<BoundRow> rows;
    bool split = whole_words && ranges > 1;
    // The ids the ranges share out lie above this one; without a probe the
    // first range is open below, as the probe's is.
    std::int64_t split_after = 0;
    const bool probe_first = !split;
    if (probe_first) {
        const std::int64_t probe_end = ranges == 1 ? highest : *last_id / probe_share;
        auto probed = index.with_connection([&](Connection& connection) -> IndexResult<void> {
            if (auto probe = match_range(connection, lowest, probe_end, rows); !probe || probe_end == highest) {
                return probe;
            }
            split = rows.size() * static_cast<std::size_t>(probe_share) >= matches_worth_threads;
            return split ? IndexResult<void>{} : match_range(connection, probe_end + 1, highest, rows);
        });
        if (!probed) return std::unexpected(probed.error());
        if (!split) return rows;
        split_after = probe_end;
    }
    // The rest in ranges in rowid order, each in rowid order: together, the index's order.
    const std::int64_t range_rows = (*last_id - split_after) / static_cast<std::int64_t>(ranges) + 1;
    std::vector<std::vector<BoundRow>> found(ranges);
    std::vector<std::optional<IndexError>> errors(ranges);
    (void)core::check_items_in_parallel(ranges, core::parallel_worker_count(ranges), [&](unsigned, std::size_t at) {
        const std::int64_t start = split_after + 1 + range_rows * static_cast<std::int64_t>(at);
        const std::int64_t low = at == 0 && !probe_first ? lowest : start;
        const std::int64_t high = at + 1 == ranges ? highest : start + range_rows - 1;
        auto matched =
            index.with_reader([&](Connection& connection) { return match_range(connection, low, high, found[at]); });
        if (!matched) errors[at] = matched.error();
        return core::FsResult<bool>(true);
    });
    for (std::size_t at = 0; at < ranges; ++at) {
        if (errors[at]) return std::unexpected(std::move(*errors[at]));
        rows.insert(rows.end(), found[at].begin(), found[at].end());
    }
    return rows;
}

IndexResult<std::vector<TextMatchRow>> query_with_words(ContentIndex& index, std::string_view folder,
                                                        std::span<const std::string> words,
                                                        std::span<const std::string> ordered_words, std::size_t limit,
                                                        const TextRowFilter& row_filter) {
    std::optional<std::string> expression = build_match_query(words);
    if (!expression) return std::vector<TextMatchRow>{};
    const FolderRange range = index_folder_key(folder);

    // With counted words the index bounds each row's hits by its instance
    // count, and its phrase by whether the words' instances follow one
    // another; otherwise no bound is known and every text is read. Counted
    // words are whole index words, which the suffix table finds without
    // reading the positions of every bigram, once it holds every text.
    const bool counts_bound = std::ranges::all_of(words, is_counted_index_word);
    std::string_view table = "gram";
    if (counts_bound) {
        auto suffixed = index.with_connection([](Connection& connection) { return suffix_rows_complete(connection); });
        if (!suffixed) return std::unexpected(suffixed.error());
        if (auto whole_words = *suffixed ? build_suffix_match_query(words) : std::nullopt) {
            expression = std::move(whole_words);
            table = "suffix";
        }
    }
    const std::optional<std::string> chain =
        counts_bound ? phrase_chain(words, ordered_words, table == "suffix") : std::nullopt;
    const bool phrase_possible = ordered_words.size() >= 2;
    auto matched = matched_rows(index, table, *expression, chain, counts_bound, phrase_possible);
    if (!matched) return std::unexpected(matched.error());
    std::vector<BoundRow>& bounds = *matched;
    const auto bound_before = [](const RankKeys& a, const RankKeys& b) {
        if (a.phrase != b.phrase) return a.phrase;
        return a.hits > b.hits;
    };
    // Equal bounds keep the index's order, which is the order of the ids.
    // The rows are put in that order a block at a time, as the reading
    // below reaches them: most queries read only the first few hundred of
    // thousands.
    const auto bound_order = [&](const BoundRow& a, const BoundRow& b) {
        if (bound_before(a.bound, b.bound)) return true;
        if (bound_before(b.bound, a.bound)) return false;
        return a.id < b.id;
    };
    std::size_t ordered = 0;
    // Puts bounds[0, end) in their final order.
    const auto order_through = [&](std::size_t end) {
        constexpr std::size_t first_block = 512;
        while (ordered < std::min(end, bounds.size())) {
            const auto from = bounds.begin() + static_cast<std::ptrdiff_t>(ordered);
            const std::size_t block_end = std::min(bounds.size(), std::max(end, 2 * ordered + first_block));
            const auto to = bounds.begin() + static_cast<std::ptrdiff_t>(block_end);
            if (to != bounds.end()) std::nth_element(from, to, bounds.end(), bound_order);
            std::sort(from, to, bound_order);
            ordered = block_end;
        }
    };

    // Rows are read a group of equal bounds at a time; those outside the
    // folder or gone since are dropped. Within a group the names order them.
    std::vector<MatchedRow> candidates;
    std::vector<Keyed> ranked_bounds; // read rows in bound order
    std::size_t next_group = 0;
    const auto read_group = [&]() -> IndexResult<void> {
        std::size_t end = next_group;
        for (; end < bounds.size(); ++end) {
            order_through(end + 1);
            if (bound_before(bounds[next_group].bound, bounds[end].bound) ||
                bound_before(bounds[end].bound, bounds[next_group].bound)) {
                break;
            }
        }
        const std::size_t first = candidates.size();
        // One read transaction for the group: outside one each lookup would
        // take and drop the database's file locks, a few system calls a row.
        auto read = index.with_read_txn([&](Connection& connection) -> IndexResult<void> {
            auto stmt = Statement::prepare(connection, file_row_sql);
            if (!stmt) return std::unexpected(stmt.error());
            for (std::size_t i = next_group; i < end; ++i) {
                if (auto bound = stmt->bind_all(std::array{SqlValue(bounds[i].id)}); !bound) {
                    return std::unexpected(bound.error());
                }
                auto stepped = stmt->step();
                if (!stepped) return std::unexpected(stepped.error());
                if (*stepped) {
                    auto path = stmt->column_text(0);
                    if (!path) return std::unexpected(path.error());
                    auto size = stmt->column_int(1);
                    if (!size) return std::unexpected(size.error());
                    auto modified = stmt->column_double(2);
                    if (!modified) return std::unexpected(modified.error());
                    if (*path >= range.lower && *path < range.upper) {
                        std::string name_key;
                        core::append_natural_key(core::path_file_name(*path), name_key);
                        candidates.push_back(MatchedRow{.id = bounds[i].id,
                                                        .path = std::move(*path),
                                                        .size = *size,
                                                        .modified = *modified,
                                                        .name_key = std::move(name_key)});
                        ranked_bounds.push_back(Keyed{.candidate = candidates.size() - 1, .keys = bounds[i].bound});
                    }
                }
                if (auto reset = stmt->reset(); !reset) return std::unexpected(reset.error());
            }
            return {};
        });
        if (!read) return read;
        next_group = end;
        std::ranges::stable_sort(ranked_bounds.begin() + static_cast<std::ptrdiff_t>(first), ranked_bounds.end(),
                                 [&](const Keyed& a, const Keyed& b) {
                                     return name_order(candidates[a.candidate], candidates[b.candidate]) < 0;
                                 });
        return {};
    };

    // Best first: phrase, then hits, then the name in natural order, then the
    // index's order.
    const auto before = [&](const Keyed& a, const Keyed& b) {
        if (a.keys.phrase != b.keys.phrase) return a.keys.phrase;
        if (a.keys.hits != b.keys.hits) return a.keys.hits > b.keys.hits;
        const MatchedRow& row_a = candidates[a.candidate];
        const MatchedRow& row_b = candidates[b.candidate];
        if (const auto names = name_order(row_a, row_b); names != 0) return names < 0;
        return row_a.id < row_b.id;
    };

    // Texts are read and their exact keys found only while the best bound
    // left could still beat the best row found, in batches that grow; each
    // batch is read in chunks on a few threads, each chunk on a spare
    // connection, so that the reads run beside each other as the scans do.
    const auto worse = [&](const Keyed& a, const Keyed& b) { return before(b, a); };
    std::priority_queue<Keyed, std::vector<Keyed>, decltype(worse)> found(worse);
    std::size_t next_bound = 0;
    // The first batch holds a little more than the rows asked for, as most
    // of the rows read first are shown; later ones start small and double.
    std::size_t batch = std::clamp(limit + limit / 8, body_read_chunk, 16 * body_read_chunk);
    std::size_t next_batch = body_read_chunk;
    const auto evaluate_batch = [&]() -> IndexResult<void> {
        while (ranked_bounds.size() < next_bound + batch && next_group < bounds.size()) {
            if (auto read = read_group(); !read) return read;
        }
        const std::size_t end = std::min(ranked_bounds.size(), next_bound + batch);
        std::vector<std::size_t> picks;
        for (std::size_t i = next_bound; i < end; ++i)
            picks.push_back(ranked_bounds[i].candidate);
        next_bound = end;
        batch = next_batch;
        next_batch *= 2;
        const BodyChunks chunks = body_chunks_for(picks.size(), body_read_chunk);
        std::vector<std::vector<Keyed>> chunk_keys(chunks.count);
        auto read = read_bodies_in_chunks(
            index, std::span<const MatchedRow>(candidates), std::span<const std::size_t>(picks), chunks,
            [&](std::size_t chunk, std::size_t place, const std::string& body) {
                if (auto keys = core::content_match_keys(words, ordered_words, body)) {
                    chunk_keys[chunk].push_back(
                        Keyed{.candidate = picks[place], .keys = {.phrase = keys->phrase, .hits = keys->hits}});
                }
            });
        if (!read) return std::unexpected(std::move(read.error()));
        for (const std::vector<Keyed>& keys : chunk_keys) {
            for (const Keyed& keyed : keys)
                found.push(keyed);
        }
        return {};
    };
    // The next bound in order, reading the next group when the read ones are used up.
    const auto peek_bound = [&]() -> IndexResult<const Keyed*> {
        while (next_bound >= ranked_bounds.size() && next_group < bounds.size()) {
            if (auto read = read_group(); !read) return std::unexpected(read.error());
        }
        return next_bound < ranked_bounds.size() ? &ranked_bounds[next_bound] : nullptr;
    };
    const auto next_best = [&]() -> IndexResult<std::optional<Keyed>> {
        for (;;) {
            auto bound = peek_bound();
            if (!bound) return std::unexpected(bound.error());
            if (*bound == nullptr || (!found.empty() && !before(**bound, found.top()))) break;
            if (auto evaluated = evaluate_batch(); !evaluated) return std::unexpected(evaluated.error());
        }
        if (found.empty()) return std::nullopt;
        Keyed best = found.top();
        found.pop();
        return best;
    };

    // The rows the filter keeps, best first; a row's text is read again for
    // its snippet, and a file rewritten since it was ranked reads as absent
    // and the walk goes on past it. The filter sees the rows one by one in
    // order, as many as could still be kept; their texts are then read and
    // cut on a few threads, each chunk read on a spare connection.
    std::vector<TextMatchRow> kept;
    for (bool more = true; more && kept.size() < limit;) {
        std::vector<std::size_t> picks;
        std::vector<core::Entry> entries;
        while (picks.size() < limit - kept.size()) {
            auto best = next_best();
            if (!best) return std::unexpected(best.error());
            if (!*best) {
                more = false;
                break;
            }
            const MatchedRow& candidate = candidates[(*best)->candidate];
            core::Entry entry = indexed_file_entry(candidate.path, candidate.size, candidate.modified);
            if (!row_filter(entry)) continue;
            picks.push_back((*best)->candidate);
            entries.push_back(std::move(entry));
        }
        std::vector<std::optional<core::ContentMatch>> matches(picks.size());
        auto read = read_bodies_in_chunks(index, std::span<const MatchedRow>(candidates),
                                          std::span<const std::size_t>(picks),
                                          body_chunks_for(picks.size(), body_read_chunk),
                                          [&](std::size_t, std::size_t place, const std::string& body) {
                                              matches[place] = core::content_match_snippets(words, ordered_words, body);
                                          });
        if (!read) return std::unexpected(std::move(read.error()));
        for (std::size_t i = 0; i < picks.size(); ++i) {
            std::optional<core::ContentMatch>& match = matches[i];
            if (!match) continue;
            kept.push_back(TextMatchRow{.entry = std::move(entries[i]),
                                        .snippet = std::move(match->snippet),
                                        .page = keeps_page_for(candidates[picks[i]].path) ? match->page : std::nullopt,
                                        .match_count = match->hits,
                                        .phrase = match->phrase});
        }
    }
    return kept;
}

IndexResult<std::vector<TextMatchRow>> query_text_files(ContentIndex& index, std::string_view folder, std::size_t limit,
                                                        const TextRowFilter& row_filter) {
    FolderRange range = index_folder_key(folder);
    auto candidates =
        read_candidates(index, text_files_sql, {SqlValue(std::move(range.lower)), SqlValue(std::move(range.upper))});
    if (!candidates) return std::unexpected(candidates.error());
    std::ranges::stable_sort(
        *candidates, [](const CandidateRow& a, const CandidateRow& b) { return name_before(a.entry, b.entry); });
    std::vector<TextMatchRow> kept;
    for (const CandidateRow& candidate : *candidates) {
        if (kept.size() >= limit) break;
        if (!row_filter(candidate.entry)) continue;
        auto body = read_body(index, candidate);
        if (!body) return std::unexpected(body.error());
        if (!*body) continue;
        kept.push_back(TextMatchRow{.entry = candidate.entry,
                                    .snippet = core::normalize_extracted_text(**body),
                                    .page = std::nullopt,
                                    .match_count = 0,
                                    .phrase = false});
    }
    return kept;
}

} // namespace

bool keeps_page_for(std::string_view path) {
    if (path.size() < 5) return false;
    const std::string_view tail = path.substr(path.size() - 4);
    // A UTF-8 continuation byte there would make ".pdf" the end of another character.
    if (base::is_continuation_byte(tail[0])) return false;
    constexpr std::string_view pdf = ".pdf";
    for (std::size_t i = 0; i < 4; ++i) {
        if (base::ascii_lower(tail[i]) != pdf[i]) return false;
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

} // namespace vorna::content
