#include "content/index/index_txn.h"

#include <map>

#include "content/index/content_index.h"
#include "content/index/index_paths.h"
#include "content/index/word_suffixes.h"
#include "content/sqlite/statement.h"
#include "core/path/path.h"

namespace vorna::content {

namespace {

SqlValue text_value(std::string_view text) { return SqlValue(std::string(text)); }

bool stamps_equal(FileStamp a, FileStamp b) { return a.size == b.size && a.modified == b.modified; }

}  // namespace

IndexTxn::~IndexTxn() {
    if (connection_.in_transaction()) (void)execute(connection_, "ROLLBACK");
}

IndexResult<void> IndexTxn::commit() { return without_count(execute(connection_, "COMMIT")); }

IndexResult<std::optional<std::int64_t>> IndexTxn::file_id(std::string_view path) {
    return optional_row(query_row<std::int64_t>(connection_, "SELECT id FROM file WHERE path = ?1",
                                                {path_parameter(path)},
                                                [](const Statement& row) { return row.column_int(0); }));
}

IndexResult<void> IndexTxn::write_text(std::int64_t id, std::string_view text,
                                       const std::optional<IndexTokens>& made) {
    if (auto r = sql_execute_id(connection_, "DELETE FROM gram WHERE rowid = ?1", id); !r) return without_count(r);
    if (auto r = delete_suffix_row(connection_, id); !r) return r;
    if (auto r = execute(connection_, "INSERT OR REPLACE INTO body(id, text) VALUES (?1, ?2)",
                         {SqlValue(id), text_value(text)});
        !r) {
        return without_count(r);
    }
    IndexTokens tokens = made ? *made : index_tokens(text);
    if (auto r = execute(connection_, "INSERT INTO gram(rowid, grams) VALUES (?1, ?2)",
                         {SqlValue(id), SqlValue(std::move(tokens.grams))});
        !r) {
        return without_count(r);
    }
    if (auto r = write_suffix_row(connection_, id, std::move(tokens.suffixes)); !r) return r;
    return without_count(sql_execute_id(connection_, "UPDATE file SET has_text = 1 WHERE id = ?1", id));
}

IndexResult<bool> IndexTxn::store_file(std::string_view path, std::optional<FileStamp> prev_stamp,
                                       std::uint8_t expected_pending, FileStamp new_stamp,
                                       const StoreRequest& request) {
    struct Stored {
        std::int64_t id;
        FileStamp stamp;
    };
    auto row = optional_row(query_row<Stored>(
        connection_, "SELECT file.id, file.size, file.modified FROM file WHERE file.path = ?1", {path_parameter(path)},
        [](const Statement& r) -> IndexResult<Stored> {
            auto id = r.column_int(0);
            if (!id) return std::unexpected(id.error());
            auto size = r.column_int(1);
            if (!size) return std::unexpected(size.error());
            auto modified = r.column_double(2);
            if (!modified) return std::unexpected(modified.error());
            return Stored{*id, {*size, *modified}};
        }));
    if (!row) return std::unexpected(row.error());

    const auto store_new = [&]() -> IndexResult<bool> {
        if (auto r = insert_file(path, new_stamp.size, request.text, new_stamp.modified, request.tokens); !r) {
            return std::unexpected(r.error());
        }
        if (auto r = store_side_rows(path, request); !r) return std::unexpected(r.error());
        return true;
    };
    if (!*row) {
        if (request.keep_existing || prev_stamp) return false;
        return store_new();
    }
    const Stored stored = **row;
    if (request.keep_existing && !stamps_equal(stored.stamp, new_stamp)) return false;
    if (!prev_stamp || !stamps_equal(*prev_stamp, stored.stamp)) return false;
    if (!stamps_equal(stored.stamp, new_stamp)) return store_new();

    // Unchanged file: update in place.
    auto in_repage = row_exists_in(stored.id, Queue::Repage);
    if (!in_repage) return std::unexpected(in_repage.error());
    if (*in_repage) return false;
    auto pending_now = row_exists_in(stored.id, Queue::Pending);
    if (!pending_now) return std::unexpected(pending_now.error());
    if (expected_pending != 2 && (expected_pending == 1) != *pending_now) return false;
    auto had_vector = row_exists_in(stored.id, Queue::Vector);
    if (!had_vector) return std::unexpected(had_vector.error());

    bool has_text = false;
    if (request.text) {
        if (auto r = write_text(stored.id, *request.text, request.tokens); !r) return std::unexpected(r.error());
        has_text = true;
    } else {
        auto stored_text = file_has_text(stored.id);
        if (!stored_text) return std::unexpected(stored_text.error());
        has_text = *stored_text;
    }
    if (request.vector) {
        if (auto r = set_vector(path, *request.vector); !r) return std::unexpected(r.error());
    }
    if (request.keep_existing) return true;
    if (request.partial_windows) {
        if (auto r = set_pending(path, true); !r) return std::unexpected(r.error());
        if (!request.window_clears.empty() || !request.fragments.empty()) {
            if (auto r = replace_fragment_windows(stored.id, request); !r) return std::unexpected(r.error());
        }
        return true;
    }
    if (request.queue_pending) {
        if (!*had_vector) {
            if (auto r = set_pending(path, true); !r) return std::unexpected(r.error());
        }
    } else if (expected_pending != 2) {
        // A text still waiting for its vector stays queued.
        const bool waits_for_vector = has_text && !*had_vector && !request.vector;
        if (!waits_for_vector) {
            if (auto r = set_pending(path, false); !r) return std::unexpected(r.error());
        }
    }
    if (!request.fragments.empty()) {
        if (auto r = replace_fragments(path, request.fragments, request.windows); !r) {
            return std::unexpected(r.error());
        }
    } else {
        for (const WindowClear& clear : request.window_clears) {
            if (auto r = execute(connection_, "DELETE FROM fragment WHERE id = ?1 AND kind = ?2",
                                 {SqlValue(stored.id), SqlValue(std::int64_t{clear.kind})});
                !r) {
                return std::unexpected(r.error());
            }
        }
    }
    return true;
}

IndexResult<void> IndexTxn::insert_file(std::string_view path, std::int64_t size,
                                        const std::optional<std::string>& text, double modified,
                                        const std::optional<IndexTokens>& made) {
    if (auto r = remove_file(path); !r) return std::unexpected(r.error());
    if (auto r = execute(connection_, "INSERT INTO file(path, size, modified, has_text) VALUES (?1, ?2, ?3, ?4)",
                         {path_parameter(path), SqlValue(size), SqlValue(modified), SqlValue(std::int64_t{text ? 1 : 0})});
        !r) {
        return without_count(r);
    }
    if (!text) return {};
    const std::int64_t id = connection_.last_insert_rowid();
    if (auto r = execute(connection_, "INSERT INTO body(id, text) VALUES (?1, ?2)", {SqlValue(id), text_value(*text)});
        !r) {
        return without_count(r);
    }
    IndexTokens tokens = made ? *made : index_tokens(*text);
    if (auto r = execute(connection_, "INSERT INTO gram(rowid, grams) VALUES (?1, ?2)",
                         {SqlValue(id), SqlValue(std::move(tokens.grams))});
        !r) {
        return without_count(r);
    }
    return write_suffix_row(connection_, id, std::move(tokens.suffixes));
}

IndexResult<void> IndexTxn::store_side_rows(std::string_view path, const StoreRequest& request) {
    if (request.vector) {
        if (auto r = set_vector(path, *request.vector); !r) return r;
    }
    if (request.queue_pending) {
        if (auto r = set_pending(path, true); !r) return r;
    }
    if (!request.fragments.empty()) return replace_fragments(path, request.fragments, request.windows);
    return {};
}

IndexResult<void> IndexTxn::set_vector(std::string_view path, std::span<const float> vector) {
    auto id = file_id(path);
    if (!id) return std::unexpected(id.error());
    if (!*id) return {};
    return without_count(execute(connection_, "INSERT OR REPLACE INTO vector(id, data) VALUES (?1, ?2)",
                        {SqlValue(**id), SqlValue(encode_vector(vector))}));
}

IndexResult<void> IndexTxn::set_pending(std::string_view path, bool pending) {
    auto id = file_id(path);
    if (!id) return std::unexpected(id.error());
    if (!*id) return {};
    return without_count(sql_execute_id(
        connection_, pending ? "INSERT OR IGNORE INTO pending(id) VALUES (?1)" : "DELETE FROM pending WHERE id = ?1",
        **id));
}

IndexResult<void> IndexTxn::insert_fragment(std::int64_t id, const StoredFragment& fragment,
                                            std::optional<double> window) {
    return without_count(execute(connection_, "INSERT INTO fragment(id, kind, seconds, data, window) VALUES (?1, ?2, ?3, ?4, ?5)",
                        {SqlValue(id), SqlValue(std::int64_t{fragment.kind}), SqlValue(fragment.seconds),
                         SqlValue(encode_vector(fragment.vector)), window ? SqlValue(*window) : SqlValue(SqlNull{})}));
}

IndexResult<void> IndexTxn::replace_fragments(std::string_view path, std::span<const StoredFragment> fragments,
                                              std::span<const double> windows) {
    auto id = file_id(path);
    if (!id) return std::unexpected(id.error());
    if (!*id) return {};
    if (auto r = sql_execute_id(connection_, "DELETE FROM fragment WHERE id = ?1", **id); !r) return without_count(r);
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        const auto window = i < windows.size() ? std::optional<double>(windows[i]) : std::nullopt;
        if (auto r = insert_fragment(**id, fragments[i], window); !r) return r;
    }
    return {};
}

IndexResult<void> IndexTxn::replace_fragment_windows(std::int64_t id, const StoreRequest& request) {
    for (const WindowClear& clear : request.window_clears) {
        if (auto r = execute(connection_, "DELETE FROM fragment WHERE id = ?1 AND kind = ?2 AND window = ?3",
                             {SqlValue(id), SqlValue(std::int64_t{clear.kind}), SqlValue(clear.window)});
            !r) {
            return without_count(r);
        }
    }
    for (std::size_t i = 0; i < request.fragments.size(); ++i) {
        const auto window = i < request.windows.size() ? std::optional<double>(request.windows[i]) : std::nullopt;
        if (auto r = insert_fragment(id, request.fragments[i], window); !r) return r;
    }
    return {};
}

IndexResult<bool> IndexTxn::row_exists_in(std::int64_t id, Queue table) {
    // Only these fixed table names are ever put into the statement.
    const char* sql = table == Queue::Repage    ? "SELECT EXISTS(SELECT 1 FROM repage WHERE id = ?1)"
                      : table == Queue::Pending ? "SELECT EXISTS(SELECT 1 FROM pending WHERE id = ?1)"
                                                : "SELECT EXISTS(SELECT 1 FROM vector WHERE id = ?1)";
    return query_row<bool>(connection_, sql, {SqlValue(id)}, [](const Statement& row) -> IndexResult<bool> {
        return row.column_bool(0);
    });
}

IndexResult<bool> IndexTxn::remove_file(std::string_view path) {
    auto id = file_id(path);
    if (!id) return std::unexpected(id.error());
    if (!*id) return false;
    if (auto r = delete_file_rows(**id); !r) return std::unexpected(r.error());
    return true;
}

IndexResult<void> IndexTxn::delete_file_rows(std::int64_t id) {
    // Before the body goes: the suffix row is dropped by its tokens.
    if (auto r = delete_suffix_row(connection_, id); !r) return r;
    for (const char* sql : {"DELETE FROM gram WHERE rowid = ?1", "DELETE FROM body WHERE id = ?1",
                            "DELETE FROM vector WHERE id = ?1", "DELETE FROM fragment WHERE id = ?1",
                            "DELETE FROM pending WHERE id = ?1", "DELETE FROM repage WHERE id = ?1",
                            "DELETE FROM file WHERE id = ?1"}) {
        if (auto r = sql_execute_id(connection_, sql, id); !r) return without_count(r);
    }
    return {};
}

IndexResult<std::int64_t> IndexTxn::remove_files_under(std::string_view folder, std::span<const std::string> keep) {
    const std::string f = core::native_path(folder);
    const std::string c = core::collapse_separators(f);
    std::map<std::int64_t, std::string> candidates;
    const auto collect = [&](const Statement& row) -> IndexResult<void> {
        auto id = row.column_int(0);
        if (!id) return std::unexpected(id.error());
        auto path = row.column_text(1);
        if (!path) return std::unexpected(path.error());
        candidates[*id] = std::move(*path);
        return {};
    };
    for (const std::string& form : {f, c}) {
        const FolderRange range = index_folder_key(form);
        if (auto r = for_each_row(connection_, "SELECT id, path FROM file WHERE path >= ?1 AND path < ?2",
                                  {SqlValue(range.lower), SqlValue(range.upper)}, collect);
            !r) {
            return std::unexpected(r.error());
        }
    }
    // Stored paths with a doubled separator sort outside the range; find them
    // by the doubled separator itself.
    const bool windows = core::is_windows_style_path(c);
    const char sep = windows ? '\\' : '/';
    const auto trimmed = [sep](std::string_view p) {
        while (!p.empty() && p.back() == sep) p.remove_suffix(1);
        return p;
    };
    const auto doubled = [&](const Statement& row) -> IndexResult<void> {
        auto path = row.column_text(1);
        if (!path) return std::unexpected(path.error());
        if (!core::path_within(*path, c) || trimmed(*path) == trimmed(c)) return {};
        return collect(row);
    };
    const auto found = windows ? for_each_row(connection_, "SELECT id, path FROM file WHERE instr(substr(path, 3), ?1) > 0",
                                              {SqlValue(std::string("\\\\"))}, doubled)
                               : for_each_row(connection_, "SELECT id, path FROM file WHERE instr(path, ?1) > 0",
                                              {SqlValue(std::string("//"))}, doubled);
    if (!found) return std::unexpected(found.error());

    std::int64_t deleted = 0;
    for (const auto& [id, path] : candidates) {
        bool kept = false;
        for (const std::string& keep_path : keep) {
            if (core::path_within(path, keep_path)) {
                kept = true;
                break;
            }
        }
        if (kept) continue;
        if (auto r = delete_file_rows(id); !r) return std::unexpected(r.error());
        ++deleted;
    }
    return deleted;
}

IndexResult<std::optional<std::int64_t>> IndexTxn::repage_id_if_unchanged(std::string_view path, std::int64_t size,
                                                                         double modified) {
    return optional_row(query_row<std::int64_t>(
        connection_,
        "SELECT file.id FROM file JOIN repage ON repage.id = file.id\n"
        "                 WHERE file.path = ?1 AND file.size = ?2 AND file.modified = ?3",
        {path_parameter(path), SqlValue(size), SqlValue(modified)}, [](const Statement& row) { return row.column_int(0); }));
}

IndexResult<bool> IndexTxn::store_repaged_text(std::string_view path, std::int64_t size, std::string_view text,
                                               double modified) {
    auto id = repage_id_if_unchanged(path, size, modified);
    if (!id) return std::unexpected(id.error());
    if (!*id) return false;
    if (auto r = write_text(**id, text); !r) return std::unexpected(r.error());
    if (auto r = sql_execute_id(connection_, "DELETE FROM repage WHERE id = ?1", **id); !r) {
        return std::unexpected(r.error());
    }
    return true;
}

IndexResult<bool> IndexTxn::store_repage_result(std::string_view path, std::uint64_t size, double modified,
                                                const std::optional<std::string>& new_text,
                                                const std::optional<std::vector<float>>& vector, bool embedder_ready) {
    const auto signed_size = static_cast<std::int64_t>(size);
    if (new_text) {
        auto stored = store_repaged_text(path, signed_size, *new_text, modified);
        if (!stored) return stored;
        if (*stored && vector && embedder_ready) {
            if (auto r = set_vector(path, *vector); !r) return std::unexpected(r.error());
            if (auto r = set_pending(path, false); !r) return std::unexpected(r.error());
        }
        return stored;
    }
    auto id = repage_id_if_unchanged(path, signed_size, modified);
    if (!id) return std::unexpected(id.error());
    if (!*id) return false;
    if (auto r = sql_execute_id(connection_, "UPDATE repage SET tries = tries + 1 WHERE id = ?1", **id); !r) {
        return std::unexpected(r.error());
    }
    return false;
}

IndexResult<std::optional<std::string>> IndexTxn::meta_value(std::string_view key) {
    return optional_row(query_row<std::string>(connection_, "SELECT value FROM meta WHERE key = ?1", {text_value(key)},
                                               [](const Statement& row) { return row.column_text(0); }));
}

IndexResult<bool> IndexTxn::file_has_text(std::int64_t id) {
    return query_row<bool>(connection_, "SELECT has_text FROM file WHERE id = ?1", {SqlValue(id)},
                           [](const Statement& row) -> IndexResult<bool> {
                               return row.column_bool(0);
                           });
}

IndexResult<std::vector<std::string>> IndexTxn::collect_root_keys(std::string_view root,
                                                                  std::span<const std::string> extra) {
    auto roots = meta_keys_with_prefix_on(connection_, "root:");
    if (!roots) return std::unexpected(roots.error());
    std::vector<std::string> keep;
    for (std::string& path : *roots) {
        if (core::path_within(path, root) && !core::path_within(root, path)) keep.push_back(std::move(path));
    }
    keep.insert(keep.end(), extra.begin(), extra.end());
    return keep;
}

}  // namespace vorna::content
