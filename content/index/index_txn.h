// A write transaction on the content index connection. It exists only inside
// one of ContentIndex's write wrappers, which hold the index mutex; when it
// ends with a transaction still open (the unit failed, or COMMIT failed) it
// rolls back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/index/index_records.h"
#include "content/sqlite/connection.h"

namespace vorna::content {

class IndexTxn {
public:
    explicit IndexTxn(Connection& connection) : connection_(connection) {}
    IndexTxn(const IndexTxn&) = delete;
    IndexTxn& operator=(const IndexTxn&) = delete;
    ~IndexTxn();

    Connection& connection() { return connection_; }
    IndexResult<void> commit();

    // Compare-and-store of one extraction result: true when stored, false when
    // the index no longer looks as it did when the work was planned.
    // expected_pending: 0 not pending, 1 pending, 2 not checked.
    IndexResult<bool> store_file(std::string_view path, std::optional<FileStamp> prev_stamp,
                                 std::uint8_t expected_pending, FileStamp new_stamp, const StoreRequest& request);
    // tokens: index_tokens(*text) when made ahead; else made here.
    IndexResult<void> insert_file(std::string_view path, std::int64_t size, const std::optional<std::string>& text,
                                  double modified, const std::optional<IndexTokens>& tokens = std::nullopt);
    IndexResult<void> store_side_rows(std::string_view path, const StoreRequest& request);
    IndexResult<void> set_vector(std::string_view path, std::span<const float> vector);
    IndexResult<void> set_pending(std::string_view path, bool pending);
    IndexResult<void> replace_fragments(std::string_view path, std::span<const StoredFragment> fragments,
                                        std::span<const double> windows);
    IndexResult<void> replace_fragment_windows(std::int64_t id, const StoreRequest& request);
    enum class Queue { Repage, Pending, Vector };
    IndexResult<bool> row_exists_in(std::int64_t id, Queue table);
    // True when the path was indexed.
    IndexResult<bool> remove_file(std::string_view path);
    IndexResult<void> delete_file_rows(std::int64_t id);
    // Deletes the files strictly below folder except those within a keep
    // path; the number deleted.
    IndexResult<std::int64_t> remove_files_under(std::string_view folder, std::span<const std::string> keep);
    IndexResult<std::optional<std::int64_t>> repage_id_if_unchanged(std::string_view path, std::int64_t size,
                                                                     double modified);
    IndexResult<bool> store_repaged_text(std::string_view path, std::int64_t size, std::string_view text,
                                         double modified);
    IndexResult<bool> store_repage_result(std::string_view path, std::uint64_t size, double modified,
                                          const std::optional<std::string>& new_text,
                                          const std::optional<std::vector<float>>& vector, bool embedder_ready);
    IndexResult<std::optional<std::string>> meta_value(std::string_view key);
    IndexResult<bool> file_has_text(std::int64_t id);
    // The recorded roots strictly below root, then the extra paths: the
    // folders whose files a removal under root keeps.
    IndexResult<std::vector<std::string>> collect_root_keys(std::string_view root,
                                                            std::span<const std::string> extra);

private:
    IndexResult<std::optional<std::int64_t>> file_id(std::string_view path);
    IndexResult<void> write_text(std::int64_t id, std::string_view text,
                                 const std::optional<IndexTokens>& tokens = std::nullopt);
    IndexResult<void> insert_fragment(std::int64_t id, const StoredFragment& fragment, std::optional<double> window);

    Connection& connection_;
};

}  // namespace vorna::content
