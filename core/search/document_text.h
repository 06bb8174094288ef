// The text of documents for content search and the content index: how a
// file's text is extracted (chosen by its extension), and the reading of
// plain-text and markup files, bounded in bytes and characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace vorna::core {

enum class TextKind : std::uint8_t {
    PlainText = 0,
    Markup = 1,
    RichText = 2,
    Pdf = 3,
    OfficeDocument = 4,
};

// The extension without its dot, in any letter case; none for an extension
// whose text is not extracted.
std::optional<TextKind> text_kind_of_extension(std::string_view extension);

// Only so much of a file is read, and so much of its text kept, so that a
// huge text file costs no more than a small one.
inline constexpr std::size_t document_read_limit = 192'000;
inline constexpr std::size_t document_char_limit = 64'000;

// The text of a plain-text or markup file: its first 192,000 bytes decoded
// (UTF-16 by its byte-order mark, else UTF-8), markup removed, at most 64,000
// characters. None for any other kind, a read error, or UTF-8 that looks
// binary (a NUL, or 8 or more invalid sequences). `file` is closed on every
// path, before the decoding starts.
std::optional<std::string> read_text_document(std::string_view path, base::UniqueFd file);

// The decoding step on bytes already read; none when they look binary.
std::optional<std::string> decode_document_bytes(std::string_view bytes);

// The text of markup: tags, script and style elements become one space
// each, and five entities are decoded once ("&amp;lt;" gives "&lt;").
std::string strip_markup(std::string_view text);

} // namespace vorna::core
