// The content index: one private SQLite file with FTS5 holding the indexed
// files, their texts and bigram rows, vectors, media fragments, work queues
// and meta records. One connection behind one mutex, shared by the indexing
// service (which writes through the write wrappers) and the search (which
// reads). Every operation holds the mutex for its whole duration. Besides
// it, spare connections to the same file let a search run one read on each
// of several threads (`with_reader`).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <thread>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/index/index_records.h"
#include "content/index/index_txn.h"
#include "content/sqlite/connection.h"
#include "content/sqlite/statement.h"

namespace vorna::content {

inline constexpr std::string_view index_private_failed = "색인 저장 위치를 비공개로 만들 수 없습니다. (";
inline constexpr std::string_view index_service_stopped = "색인 서비스가 끝나 기록하지 않습니다.";
inline constexpr std::string_view purge_busy =
    "다른 프로그램이 색인을 읽고 있어 지운 본문을 아직 파일에서 비우지 못했습니다. 나중에 다시 시도합니다.";
inline constexpr int index_busy_timeout_ms = 5000;
inline constexpr std::int64_t repage_try_limit = 3;

class ContentIndex;
using SharedContentIndex = std::shared_ptr<ContentIndex>;

// Opens or creates base_folder/content-index/index.sqlite3 and brings it to
// the current schema.
IndexResult<SharedContentIndex> open_content_index(const std::string& base_folder);

// Whether fragment has its window column (runs on a locked connection).
IndexResult<bool> has_window_column(Connection& connection);

// Runs the purge of removed text on a locked connection.
IndexResult<void> purge_removed(Connection& connection);

class ContentIndex {
public:
    ContentIndex(Connection connection, std::string database_path)
        : connection_(std::move(connection)), database_path_(std::move(database_path)) {}
    ContentIndex(const ContentIndex&) = delete;
    ContentIndex& operator=(const ContentIndex&) = delete;
    // Stops a fill of suffix rows after its current batch.
    ~ContentIndex();

    // Adds the suffix rows of the stored texts that lack them, batch by
    // batch, until none is left or `stop` is asked; true once complete.
    // `open_content_index` runs it on a thread of its own for an index made
    // before those rows existed.
    IndexResult<bool> fill_suffix_rows(std::stop_token stop = {});

    const std::string& database_path() const { return database_path_; }

    // Write wrappers: BEGIN IMMEDIATE, refuse when stopped, run the unit,
    // COMMIT; any failure leaves the database as it was.
    IndexResult<bool> with_write_txn_store(const std::atomic<bool>& stopped, std::string_view path,
                                           std::optional<FileStamp> prev_stamp, std::uint8_t expected_pending,
                                           FileStamp new_stamp, const StoreRequest& request);
    IndexResult<bool> with_write_txn_repage(const std::atomic<bool>& stopped, std::string_view path,
                                            std::uint64_t size, double modified,
                                            const std::optional<std::string>& new_text,
                                            const std::optional<std::vector<float>>& vector, bool embedder_ready);
    // Removes every listed path that lies within no kept folder; the number
    // of paths handed to the removal.
    IndexResult<std::size_t> with_write_txn_roots(const std::atomic<bool>& stopped, std::string_view root,
                                                  std::span<const std::string> further_folders,
                                                  std::span<const std::string> paths);

    // Reads.
    IndexResult<std::optional<std::string>> meta_value(std::string_view key);
    IndexResult<std::vector<std::string>> meta_keys_with_prefix(std::string_view prefix);
    IndexResult<std::optional<FileStamp>> file_stamp(std::string_view path);
    IndexResult<std::map<std::string, FileStamp>> file_stamps_under(std::string_view folder);
    IndexResult<std::pair<std::int64_t, std::int64_t>> index_counts(std::optional<std::string_view> folder);
    // Whether any file below the folder is indexed: what a zero count would
    // say, without counting a large range.
    IndexResult<bool> has_files_under(std::string_view folder);
    IndexResult<bool> is_pending(std::string_view path);
    IndexResult<std::set<std::string>> pending_under(std::string_view folder);
    IndexResult<bool> needs_repage(std::string_view path);
    IndexResult<bool> repage_due(std::string_view path);
    IndexResult<std::map<std::string, std::int64_t>> repage_under(std::string_view folder);
    IndexResult<std::optional<std::string>> body_text(std::string_view path);
    IndexResult<std::set<std::string>> short_text_files_under(std::string_view folder, std::int64_t length);
    IndexResult<std::optional<SqlBlob>> file_vector(std::string_view path);
    IndexResult<std::vector<VectorRow>> vectors_under(std::string_view folder);
    IndexResult<std::vector<FragmentRow>> fragments_under(std::string_view folder);

    // Queue maintenance.
    IndexResult<void> set_meta(std::string_view key, std::string_view value);
    IndexResult<void> reset_vectors();
    IndexResult<void> requeue_matching();
    IndexResult<void> queue_pending_matching(std::span<const std::string> extensions);

    // Deferred purge of removed text.
    IndexResult<void> mark_purge_pending();
    IndexResult<void> purge_if_pending();

    // For callers that run their own statements (the search queries).
    template <typename F>
    auto with_connection(F&& f) {
        std::lock_guard lock(mutex_);
        return f(connection_);
    }

    // A read on a spare connection of its own, beside the main one and other
    // readers (the write-ahead log lets readers run beside each other and a
    // writer). Spare connections open on first use and are kept; where one
    // cannot open, the read runs on the main connection.
    template <typename F>
    auto with_reader(F&& f) {
        std::unique_ptr<Connection> reader = borrow_reader();
        if (!reader) return with_connection(f);
        auto result = f(*reader);
        return_reader(std::move(reader));
        return result;
    }

    // Several reads under one read transaction: one snapshot and one round of
    // file locking for all of them instead of one per statement.
    template <typename F>
    auto with_read_txn(F&& f) -> decltype(f(std::declval<Connection&>())) {
        std::lock_guard lock(mutex_);
        if (auto begun = execute(connection_, "BEGIN DEFERRED"); !begun) return std::unexpected(begun.error());
        auto result = f(connection_);
        if (connection_.in_transaction()) (void)execute(connection_, result ? "COMMIT" : "ROLLBACK");
        return result;
    }

    // Several reads under one read transaction on a spare connection, so
    // that reads on several threads neither wait for each other nor hold
    // the main connection's lock; on the main connection where no spare
    // one can open.
    template <typename F> auto with_reader_txn(F&& f) -> decltype(f(std::declval<Connection&>())) {
        std::unique_ptr<Connection> reader = borrow_reader();
        if (!reader) return with_read_txn(f);
        if (auto begun = execute(*reader, "BEGIN DEFERRED"); !begun) return std::unexpected(begun.error());
        auto result = f(*reader);
        if (reader->in_transaction()) (void)execute(*reader, result ? "COMMIT" : "ROLLBACK");
        return_reader(std::move(reader));
        return result;
    }

    // The steps every write transaction follows, for units of work of their
    // own: unit(IndexTxn&) returns an IndexResult.
    template <typename Unit>
    auto with_write_txn(const std::atomic<bool>& stopped, Unit&& unit) -> decltype(unit(std::declval<IndexTxn&>()));

    // Runs fill_suffix_rows on the index's own thread; once.
    void start_suffix_fill();

private:
    std::unique_ptr<Connection> borrow_reader();
    void return_reader(std::unique_ptr<Connection> reader);

    std::mutex mutex_;
    Connection connection_;
    std::string database_path_;
    std::mutex readers_mutex_;
    std::vector<std::unique_ptr<Connection>> readers_;
    // Last, so that it stops before the connections close.
    std::jthread suffix_fill_;
};

IndexError index_service_stopped_error();

template <typename Unit>
auto ContentIndex::with_write_txn(const std::atomic<bool>& stopped, Unit&& unit)
    -> decltype(unit(std::declval<IndexTxn&>())) {
    std::lock_guard lock(mutex_);
    if (auto begun = execute(connection_, "BEGIN IMMEDIATE"); !begun) return std::unexpected(begun.error());
    IndexTxn txn(connection_);
    // Checked after the write lock is taken, so a refused writer also waits
    // its turn like any other.
    if (stopped.load()) return std::unexpected(index_service_stopped_error());
    auto result = unit(txn);
    if (!result) return result;
    if (auto committed = txn.commit(); !committed) return std::unexpected(committed.error());
    return result;
}

IndexResult<std::int64_t> count_indexed_files_under(ContentIndex& index, std::optional<std::string_view> folder);

// The half-open range "path >= ?1 AND path < ?2" of a folder, or of the whole
// index without one.
std::pair<std::string, std::string> index_range_of(std::optional<std::string_view> folder);

// The read of meta_keys_with_prefix on a locked connection.
IndexResult<std::vector<std::string>> meta_keys_with_prefix_on(Connection& connection, std::string_view prefix);

// The LIKE pattern "%." + extension, with "%", "_" and "\" escaped by "\".
std::string like_pattern_for_extension(std::string_view extension);

}  // namespace vorna::content
