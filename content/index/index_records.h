// The plain records the content index stores and returns, and the byte form
// of its vectors (consecutive little-endian 32-bit floats, no header).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/sqlite/statement.h"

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

// A path bound as the index stores it: in native form.
SqlValue path_parameter(std::string_view path);

SqlBlob encode_vector(std::span<const float> vector);
// floor(size / 4) floats; fewer than 4 bytes give an empty vector.
std::vector<float> decode_vector(std::span<const std::uint8_t> bytes);

// Row readers of the vector and fragment range queries.
IndexResult<VectorRow> read_vector_row(const Statement& row);
IndexResult<FragmentRow> read_fragment_row(const Statement& row);

}  // namespace vorna::content
