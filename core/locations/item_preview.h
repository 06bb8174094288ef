// A short summary of one item for the window's preview: a folder's first
// names, the start of a text file, the kind of another file, or the error met.
// It reads at most one folder listing or one bounded block of one file, so the
// preview never waits for more than that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/os_error.h"
#include "core/entry/file_kind.h"

namespace vorna::core {

inline constexpr std::size_t preview_name_limit = 200;
inline constexpr std::size_t preview_text_limit = 0x20000; // 128 KiB

struct ItemPreview {
    struct SymbolicLink {
        bool operator==(const SymbolicLink&) const = default;
    };
    struct Folder {
        bool truncated = false;
        std::vector<std::string> names; // at most preview_name_limit
        bool operator==(const Folder&) const = default;
    };
    struct Text {
        bool truncated = false;
        std::string text;
        bool operator==(const Text&) const = default;
    };
    struct Kind {
        PreviewKind kind = PreviewKind::None;
        bool operator==(const Kind&) const = default;
    };
    struct Unknown {
        bool operator==(const Unknown&) const = default;
    };
    struct Error {
        base::OsError error;
        bool operator==(const Error&) const = default;
    };
    // Tags 0 to 4 in this order; Error is 255 where the tag is stored.
    std::variant<SymbolicLink, Folder, Text, Kind, Unknown, Error> value;
    bool operator==(const ItemPreview&) const = default;
};

ItemPreview item_preview(std::string_view path);

// Whether the name's extension (ASCII case ignored) is one of md, js, ts,
// txt, csv, log, xml, css, yml, json, html and yaml.
bool is_text_preview_extension(std::string_view name);

} // namespace vorna::core
