// The reads and queue maintenance of the content index.
#include <sqlite3.h>

#include "content/index/content_index.h"
#include "content/index/index_paths.h"
#include "content/sqlite/statement.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"

namespace vorna::content {

namespace {


IndexResult<bool> exists_row(Connection& connection, std::string_view sql, std::initializer_list<SqlValue> values) {
    return query_row<bool>(connection, sql, values, [](const Statement& row) -> IndexResult<bool> {
        return row.column_bool(0);
    });
}

IndexResult<std::string> first_text(const Statement& row) { return row.column_text(0); }

// Collects the text of column 0 of every row.
IndexResult<std::set<std::string>> path_set(Connection& connection, std::string_view sql,
                                            std::initializer_list<SqlValue> values) {
    std::set<std::string> paths;
    auto walked = for_each_row(connection, sql, values, [&](const Statement& row) -> IndexResult<void> {
        auto path = row.column_text(0);
        if (!path) return std::unexpected(path.error());
        paths.insert(std::move(*path));
        return {};
    });
    if (!walked) return std::unexpected(walked.error());
    return paths;
}

}  // namespace

std::pair<std::string, std::string> index_range_of(std::optional<std::string_view> folder) {
    FolderRange range = folder ? index_folder_key(*folder) : whole_index_range();
    return {std::move(range.lower), std::move(range.upper)};
}

IndexResult<std::vector<std::string>> meta_keys_with_prefix_on(Connection& connection, std::string_view prefix) {
    const auto characters = static_cast<std::int64_t>(core::to_code_points(prefix).size());
    std::vector<std::string> keys;
    auto walked = for_each_row(connection, "SELECT key FROM meta WHERE substr(key, 1, ?2) = ?1",
                               {SqlValue(std::string(prefix)), SqlValue(characters)},
                               [&](const Statement& row) -> IndexResult<void> {
                                   auto key = row.column_text(0);
                                   if (!key) return std::unexpected(key.error());
                                   keys.push_back(key->substr(std::min(prefix.size(), key->size())));
                                   return {};
                               });
    if (!walked) return std::unexpected(walked.error());
    return keys;
}

IndexResult<std::optional<std::string>> ContentIndex::meta_value(std::string_view key) {
    std::lock_guard lock(mutex_);
    return optional_row(query_row<std::string>(connection_, "SELECT value FROM meta WHERE key = ?1",
                                               {SqlValue(std::string(key))}, first_text));
}

IndexResult<std::vector<std::string>> ContentIndex::meta_keys_with_prefix(std::string_view prefix) {
    std::lock_guard lock(mutex_);
    return meta_keys_with_prefix_on(connection_, prefix);
}

IndexResult<std::optional<FileStamp>> ContentIndex::file_stamp(std::string_view path) {
    std::lock_guard lock(mutex_);
    return optional_row(query_row<FileStamp>(connection_, "SELECT size, modified FROM file WHERE path = ?1",
                                             {path_parameter(path)}, [](const Statement& row) -> IndexResult<FileStamp> {
                                                 auto size = row.column_int(0);
                                                 if (!size) return std::unexpected(size.error());
                                                 auto modified = row.column_double(1);
                                                 if (!modified) return std::unexpected(modified.error());
                                                 return FileStamp{*size, *modified};
                                             }));
}

IndexResult<std::map<std::string, FileStamp>> ContentIndex::file_stamps_under(std::string_view folder) {
    std::lock_guard lock(mutex_);
    auto [lower, upper] = index_range_of(folder);
    std::map<std::string, FileStamp> stamps;
    auto walked = for_each_row(connection_, "SELECT path, size, modified FROM file WHERE path >= ?1 AND path < ?2",
                               {SqlValue(lower), SqlValue(upper)}, [&](const Statement& row) -> IndexResult<void> {
                                   auto path = row.column_text(0);
                                   if (!path) return std::unexpected(path.error());
                                   auto size = row.column_int(1);
                                   if (!size) return std::unexpected(size.error());
                                   auto modified = row.column_double(2);
                                   if (!modified) return std::unexpected(modified.error());
                                   stamps[std::move(*path)] = FileStamp{*size, *modified};
                                   return {};
                               });
    if (!walked) return std::unexpected(walked.error());
    return stamps;
}

IndexResult<std::int64_t> count_indexed_files_under(ContentIndex& index, std::optional<std::string_view> folder) {
    auto [lower, upper] = index_range_of(folder);
    return index.with_connection([&](Connection& connection) {
        return query_row<std::int64_t>(connection, "SELECT COUNT(*) FROM file WHERE path >= ?1 AND path < ?2",
                                       {SqlValue(lower), SqlValue(upper)},
                                       [](const Statement& row) { return row.column_int(0); });
    });
}

IndexResult<std::pair<std::int64_t, std::int64_t>> ContentIndex::index_counts(std::optional<std::string_view> folder) {
    std::lock_guard lock(mutex_);
    auto [lower, upper] = index_range_of(folder);
    using Counts = std::pair<std::int64_t, std::int64_t>;
    return query_row<Counts>(
        connection_, "SELECT COUNT(*), COALESCE(SUM(has_text), 0) FROM file WHERE path >= ?1 AND path < ?2",
        {SqlValue(lower), SqlValue(upper)}, [](const Statement& row) -> IndexResult<Counts> {
            auto files = row.column_int(0);
            if (!files) return std::unexpected(files.error());
            auto with_text = row.column_int(1);
            if (!with_text) return std::unexpected(with_text.error());
            return Counts{*files, *with_text};
        });
}

IndexResult<bool> ContentIndex::has_files_under(std::string_view folder) {
    std::lock_guard lock(mutex_);
    auto [lower, upper] = index_range_of(folder);
    return exists_row(connection_, "SELECT EXISTS(SELECT 1 FROM file WHERE path >= ?1 AND path < ?2)",
                      {SqlValue(lower), SqlValue(upper)});
}

IndexResult<bool> ContentIndex::is_pending(std::string_view path) {
    std::lock_guard lock(mutex_);
    return exists_row(connection_,
                      "SELECT EXISTS(SELECT 1 FROM pending JOIN file ON file.id = pending.id WHERE file.path = ?1)",
                      {path_parameter(path)});
}

IndexResult<std::set<std::string>> ContentIndex::pending_under(std::string_view folder) {
    std::lock_guard lock(mutex_);
    auto [lower, upper] = index_range_of(folder);
    return path_set(connection_,
                    "SELECT file.path FROM pending JOIN file ON file.id = pending.id WHERE file.path >= ?1 AND "
                    "file.path < ?2",
                    {SqlValue(lower), SqlValue(upper)});
}

IndexResult<bool> ContentIndex::needs_repage(std::string_view path) {
    std::lock_guard lock(mutex_);
    return exists_row(connection_,
                      "SELECT EXISTS(SELECT 1 FROM repage JOIN file ON file.id = repage.id WHERE file.path = ?1)",
                      {path_parameter(path)});
}

IndexResult<bool> ContentIndex::repage_due(std::string_view path) {
    std::lock_guard lock(mutex_);
    return exists_row(connection_,
                      "SELECT EXISTS(SELECT 1 FROM repage JOIN file ON file.id = repage.id WHERE repage.tries < ?2 "
                      "AND file.path = ?1)",
                      {path_parameter(path), SqlValue(repage_try_limit)});
}

IndexResult<std::map<std::string, std::int64_t>> ContentIndex::repage_under(std::string_view folder) {
    std::lock_guard lock(mutex_);
    auto [lower, upper] = index_range_of(folder);
    std::map<std::string, std::int64_t> tries;
    auto walked = for_each_row(connection_,
                               "SELECT file.path, repage.tries FROM repage JOIN file ON file.id = repage.id\n"
                               "             WHERE file.path >= ?1 AND file.path < ?2",
                               {SqlValue(lower), SqlValue(upper)}, [&](const Statement& row) -> IndexResult<void> {
                                   auto path = row.column_text(0);
                                   if (!path) return std::unexpected(path.error());
                                   auto count = row.column_int(1);
                                   if (!count) return std::unexpected(count.error());
                                   tries[std::move(*path)] = *count;
                                   return {};
                               });
    if (!walked) return std::unexpected(walked.error());
    return tries;
}

IndexResult<std::optional<std::string>> ContentIndex::body_text(std::string_view path) {
    std::lock_guard lock(mutex_);
    return optional_row(query_row<std::string>(
        connection_, "SELECT body.text FROM body JOIN file ON file.id = body.id WHERE file.path = ?1",
        {path_parameter(path)}, first_text));
}

IndexResult<std::set<std::string>> ContentIndex::short_text_files_under(std::string_view folder,
                                                                        std::int64_t length) {
    std::lock_guard lock(mutex_);
    auto [lower, upper] = index_range_of(folder);
    return path_set(connection_,
                    "SELECT file.path FROM body JOIN file ON file.id = body.id\n"
                    "             WHERE file.path >= ?1 AND file.path < ?2 AND length(body.text) < ?3",
                    {SqlValue(lower), SqlValue(upper), SqlValue(length)});
}

IndexResult<std::optional<SqlBlob>> ContentIndex::file_vector(std::string_view path) {
    std::lock_guard lock(mutex_);
    return optional_row(query_row<SqlBlob>(
        connection_, "SELECT vector.data FROM vector JOIN file ON file.id = vector.id WHERE file.path = ?1",
        {path_parameter(path)}, [](const Statement& row) { return row.column_blob(0); }));
}

IndexResult<std::vector<VectorRow>> ContentIndex::vectors_under(std::string_view folder) {
    std::lock_guard lock(mutex_);
    auto [lower, upper] = index_range_of(folder);
    std::vector<VectorRow> rows;
    auto walked = for_each_row(connection_,
                               "SELECT file.path, vector.data, file.size, file.modified FROM vector JOIN file ON "
                               "file.id = vector.id\n"
                               "             WHERE file.path >= ?1 AND file.path < ?2",
                               {SqlValue(lower), SqlValue(upper)}, [&](const Statement& row) -> IndexResult<void> {
                                   auto read = read_vector_row(row);
                                   if (!read) return std::unexpected(read.error());
                                   rows.push_back(std::move(*read));
                                   return {};
                               });
    if (!walked) return std::unexpected(walked.error());
    return rows;
}

IndexResult<std::vector<FragmentRow>> ContentIndex::fragments_under(std::string_view folder) {
    std::lock_guard lock(mutex_);
    auto [lower, upper] = index_range_of(folder);
    std::vector<FragmentRow> rows;
    auto walked = for_each_row(
        connection_,
        "SELECT file.path, fragment.kind, fragment.seconds, fragment.data, file.size, file.modified\n"
        "             FROM fragment JOIN file ON file.id = fragment.id WHERE file.path >= ?1 AND file.path < ?2",
        {SqlValue(lower), SqlValue(upper)}, [&](const Statement& row) -> IndexResult<void> {
            auto read = read_fragment_row(row);
            if (!read) return std::unexpected(read.error());
            rows.push_back(std::move(*read));
            return {};
        });
    if (!walked) return std::unexpected(walked.error());
    return rows;
}

IndexResult<void> ContentIndex::set_meta(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    return without_count(sql_execute_text2(connection_,
                                  "INSERT INTO meta(key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2",
                                  key, value));
}

namespace {

// Runs fixed statements in one transaction; the first failure rolls back.
IndexResult<void> run_in_transaction(Connection& connection, const char* begin,
                                     std::initializer_list<std::string_view> statements) {
    if (auto begun = execute(connection, begin); !begun) return without_count(begun);
    for (std::string_view sql : statements) {
        if (auto r = execute(connection, sql); !r) {
            if (connection.in_transaction()) (void)execute(connection, "ROLLBACK");
            return without_count(r);
        }
    }
    auto committed = execute(connection, "COMMIT");
    if (!committed && connection.in_transaction()) (void)execute(connection, "ROLLBACK");
    return without_count(committed);
}

}  // namespace

IndexResult<void> ContentIndex::reset_vectors() {
    std::lock_guard lock(mutex_);
    return run_in_transaction(connection_, "BEGIN IMMEDIATE",
                              {"DELETE FROM vector", "DELETE FROM fragment", "DELETE FROM pending",
                               "INSERT INTO pending(id) SELECT id FROM file"});
}

IndexResult<void> ContentIndex::requeue_matching() {
    std::lock_guard lock(mutex_);
    static const std::string tail = " SELECT id FROM file WHERE has_text = 1 AND lower(path) LIKE '%.pdf'";
    static const std::string repage = "INSERT OR REPLACE INTO repage(id)" + tail;
    static const std::string pending = "INSERT OR REPLACE INTO pending(id)" + tail;
    return run_in_transaction(connection_, "BEGIN DEFERRED", {repage, pending});
}

std::string like_pattern_for_extension(std::string_view extension) {
    std::string pattern = "%.";
    for (char c : extension) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

IndexResult<void> ContentIndex::queue_pending_matching(std::span<const std::string> extensions) {
    std::lock_guard lock(mutex_);
    for (const std::string& extension : extensions) {
        // The extension is escaped so that "_" and "%" in it match only themselves.
        if (auto r = sql_execute_text(connection_,
                                      "INSERT OR IGNORE INTO pending(id) SELECT id FROM file WHERE lower(path) LIKE ?1 "
                                      "ESCAPE '\\'",
                                      like_pattern_for_extension(extension));
            !r) {
            return without_count(r);
        }
    }
    return {};
}

}  // namespace vorna::content
