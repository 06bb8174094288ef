#include "content/index/index_records.h"

#include <bit>
#include <cstring>

#include "core/path/path.h"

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
