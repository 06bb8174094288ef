#include "content/index/index_records.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/path/path.h"
#include "core/text/kind_names.h"

namespace vorna::content {

VectorKind vector_kind_from_stored(std::int64_t value) {
    return value >= 0 && value <= 3 ? static_cast<VectorKind>(value) : VectorKind::Document;
}

SqlValue path_parameter(std::string_view path) { return SqlValue(core::native_path(path)); }

SqlBlob encode_vector(std::span<const float> vector) {
    SqlBlob bytes(vector.size() * 4);
    if constexpr (std::endian::native == std::endian::little) {
        if (!vector.empty()) std::memcpy(bytes.data(), vector.data(), bytes.size());
    } else {
        for (std::size_t i = 0; i < vector.size(); ++i) {
            const auto bits = std::bit_cast<std::uint32_t>(vector[i]);
            for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
        }
    }
    return bytes;
}

std::vector<float> decode_vector(std::span<const std::uint8_t> bytes) {
    std::vector<float> vector(bytes.size() / 4);
    for (std::size_t i = 0; i < vector.size(); ++i) {
        std::uint32_t bits = 0;
        for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(bytes[i * 4 + b]) << (8 * b);
        vector[i] = std::bit_cast<float>(bits);
    }
    return vector;
}

IndexResult<VectorRow> read_vector_row(const Statement& row) {
    auto data = row.column_blob(1);
    if (!data) return std::unexpected(data.error());
    auto path = row.column_text(0);
    if (!path) return std::unexpected(path.error());
    auto size = row.column_int(2);
    if (!size) return std::unexpected(size.error());
    auto modified = row.column_double(3);
    if (!modified) return std::unexpected(modified.error());
    return VectorRow{.path = std::move(*path), .vector = decode_vector(*data), .size = *size, .modified = *modified};
}

core::Entry indexed_file_entry(std::string_view path, std::int64_t size, double modified) {
    core::Entry entry = core::Entry::make(path, true);
    entry.kind_label = core::kind_text_id(entry.name(), true);
    entry.size = static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0));
    entry.modified = modified;
    return entry;
}

IndexResult<CandidateRow> read_candidate_row(const Statement& row) {
    auto path = row.column_text(1);
    if (!path) return std::unexpected(path.error());
    auto size = row.column_int(2);
    if (!size) return std::unexpected(size.error());
    auto modified = row.column_double(3);
    if (!modified) return std::unexpected(modified.error());
    auto id = row.column_int(0);
    if (!id) return std::unexpected(id.error());
    core::Entry entry = indexed_file_entry(*path, *size, *modified);
    return CandidateRow{.id = *id, .path = std::move(*path), .size = *size, .modified = *modified,
                        .entry = std::move(entry)};
}

IndexResult<std::string> legacy_roots_next(const Statement& row) { return row.column_text(0); }

IndexResult<std::vector<std::string>> read_legacy_roots(Connection& connection) {
    std::vector<std::string> roots;
    auto walked = for_each_row(connection, "SELECT path FROM roots ORDER BY path", {},
                               [&](const Statement& row) -> IndexResult<void> {
                                   auto path = legacy_roots_next(row);
                                   if (!path) return std::unexpected(path.error());
                                   roots.push_back(std::move(*path));
                                   return {};
                               });
    if (!walked) return std::unexpected(walked.error());
    return roots;
}

IndexResult<FragmentRow> read_fragment_row(const Statement& row) {
    auto data = row.column_blob(3);
    if (!data) return std::unexpected(data.error());
    auto path = row.column_text(0);
    if (!path) return std::unexpected(path.error());
    auto kind = row.column_int(1);
    if (!kind) return std::unexpected(kind.error());
    auto seconds = row.column_double(2);
    if (!seconds) return std::unexpected(seconds.error());
    auto size = row.column_int(4);
    if (!size) return std::unexpected(size.error());
    auto modified = row.column_double(5);
    if (!modified) return std::unexpected(modified.error());
    return FragmentRow{.path = std::move(*path),
                       .kind = vector_kind_from_stored(*kind),
                       .seconds = *seconds,
                       .vector = decode_vector(*data),
                       .size = *size,
                       .modified = *modified};
}

}  // namespace vorna::content
