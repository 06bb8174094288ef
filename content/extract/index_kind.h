// What the indexer does with a file, decided by its name alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorna::content {

enum class IndexKind : std::uint8_t {
    plain_text = 0,
    markup = 1,
    rich_text = 2,
    pdf = 3,
    package_document = 4,
    hwp_document = 5,
    picture = 6,
    sound = 7,
    video = 8,
};

// The document kinds (0 to 4) of a lower-cased extension: the plain-text and
// source-code extensions, markup, RTF, PDF and the packaged office formats.
std::optional<IndexKind> text_kind_of_extension(std::string_view lower_extension);

// `name` is a file name, not a path. The extension after the last "." (a
// leading dot counts) is lower-cased before it is looked up.
std::optional<IndexKind> index_kind_of_name(std::string_view name);

} // namespace vorna::content
