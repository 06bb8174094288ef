// The plain records the content index stores and returns, and the byte form
// of its vectors (consecutive little-endian 32-bit floats, no header).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/index/word_suffixes.h"
#include "content/sqlite/statement.h"
#include "core/entry/entry.h"

namespace vorna::content {

// What a stored vector stands for.
enum class VectorKind : std::uint8_t { Document = 0, Picture = 1, VideoScene = 2, SoundPiece = 3 };

// Values 0 to 3 as they are; anything else as a document vector.
VectorKind vector_kind_from_stored(std::int64_t value);

// A version of a file: equal when both sizes are equal and both times compare
// equal as floating-point numbers (a NaN equals nothing).
struct FileStamp {
    std::int64_t size = 0;
    double modified = 0;
    bool operator==(const FileStamp&) const = default;
};

struct StoredFragment {
    double seconds = 0;
    std::uint8_t kind = 0;  // a VectorKind value
    std::vector<float> vector;
};

struct WindowClear {
    std::uint8_t kind = 0;
    double window = 0;
};

// One extraction result as the batch indexer hands it to the store.
struct StoreRequest {
    std::optional<std::string> text;
    // index_tokens(*text), made ahead on the thread that read the text so
    // that the writer only stores them; made by the store when absent.
    std::optional<IndexTokens> tokens;
    std::optional<std::vector<float>> vector;
    std::vector<StoredFragment> fragments;
    std::vector<WindowClear> window_clears;
    std::vector<double> windows;  // parallel to fragments; missing entries store NULL
    bool queue_pending = false;
    bool partial_windows = false;
    bool keep_existing = false;
};

struct VectorRow {
    std::string path;
    std::vector<float> vector;
    std::int64_t size = 0;
    double modified = 0;
};

struct FragmentRow {
    std::string path;
    VectorKind kind = VectorKind::Document;
    double seconds = 0;
    std::vector<float> vector;
    std::int64_t size = 0;
    double modified = 0;
};

// A file of the text-file listing of a search without words, with the stamp
// its body is read back under.
struct CandidateRow {
    std::int64_t id = 0;
    std::string path;
    std::int64_t size = 0;
    double modified = 0;
    core::Entry entry;
};

// The entry a search shows for a stored file: named from its path, with its
// Korean kind label and the stored size and time (a negative stored size,
// which no file has, reads as 0).
core::Entry indexed_file_entry(std::string_view path, std::int64_t size, double modified);

// A path bound as the index stores it: in native form.
SqlValue path_parameter(std::string_view path);

SqlBlob encode_vector(std::span<const float> vector);
// floor(size / 4) floats; fewer than 4 bytes give an empty vector.
std::vector<float> decode_vector(std::span<const std::uint8_t> bytes);

// Row readers of the vector and fragment range queries.
IndexResult<VectorRow> read_vector_row(const Statement& row);
IndexResult<FragmentRow> read_fragment_row(const Statement& row);
// Columns 0 id, 1 path, 2 size, 3 modified.
IndexResult<CandidateRow> read_candidate_row(const Statement& row);
// Column 0 of the earlier application's roots table: one indexed folder.
IndexResult<std::string> legacy_roots_next(const Statement& row);
// Every folder of the earlier application's roots table, by path; the first
// row error ends the read with it.
IndexResult<std::vector<std::string>> read_legacy_roots(Connection& connection);

}  // namespace vorna::content
