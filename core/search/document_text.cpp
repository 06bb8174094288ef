#include "core/search/document_text.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "base/ascii.h"
#include "base/utf8.h"
#include "core/naming/extension_kinds.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"

namespace vorna::core {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";
// Text with this many invalid sequences is taken for binary data.
constexpr std::size_t binary_replacement_count = 8;

std::optional<std::string> read_at_most(int fd, std::size_t limit) {
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// UTF-16 after its byte-order mark; a trailing odd byte is dropped and
// unpaired surrogates become U+FFFD.
std::string decode_utf16(std::string_view bytes, bool big_endian) {
    const auto unit_at = [&](std::size_t i) -> char32_t {
        const auto hi = static_cast<unsigned char>(bytes[big_endian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(bytes[big_endian ? i + 1 : i]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    std::string out;
    out.reserve(bytes.size());
    const std::size_t end = bytes.size() & ~std::size_t{1};
    for (std::size_t i = 0; i < end; i += 2) {
        const char32_t unit = unit_at(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 2 < end) {
            const char32_t low = unit_at(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                base::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        base::append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? U'\uFFFD' : unit);
    }
    return out;
}

std::size_t count_of(std::string_view text, std::string_view needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, at)) {
        out.append(text, at, found - at).append(to);
        at = found + from.size();
    }
    out.append(text, at);
    text = std::move(out);
}

// The tag names are ASCII, and no other character lower-cases to an ASCII
// letter followed by what a tag name needs, so ASCII letter case is enough.
std::size_t find_ignoring_case(std::string_view text, std::string_view lower_needle, std::size_t from) {
    const auto same = [](char a, char b) { return base::ascii_lower(a) == b; };
    const auto found = std::ranges::search(text.substr(from), lower_needle, same);
    return found.empty() ? std::string_view::npos : static_cast<std::size_t>(found.begin() - text.begin());
}

std::string first_chars(std::string text, std::size_t limit) {
    std::size_t at = 0;
    for (std::size_t chars = 0; at < text.size() && chars < limit; ++chars) at = base::next_char_boundary(text, at);
    text.resize(at);
    return text;
}

} // namespace

std::optional<TextKind> text_kind_of_extension(std::string_view extension) {
    const ExtensionKinds* row = extension_kinds(lower_case(extension));
    if (row == nullptr) return std::nullopt;
    switch (row->text) {
    case DocumentText::plain_text: return TextKind::PlainText;
    case DocumentText::markup: return TextKind::Markup;
    case DocumentText::rich_text: return TextKind::RichText;
    case DocumentText::pdf: return TextKind::Pdf;
    case DocumentText::office: return TextKind::OfficeDocument;
    case DocumentText::none: break;
    }
    return std::nullopt;
}

std::optional<std::string> decode_document_bytes(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), true);
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::string text = base::utf8_lossy(bytes);
    if (text.find('\0') != std::string::npos) return std::nullopt;
    if (count_of(text, replacement_character) >= binary_replacement_count) return std::nullopt;
    return text;
}

std::string strip_markup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('<', at);
        if (open == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open - at));
        out.push_back(' ');
        const std::string head = ascii_lower(text.substr(open, 8));
        std::size_t close = std::string_view::npos;
        if (head.starts_with("<script") || head.starts_with("<style")) {
            const std::string_view end_tag = head.starts_with("<script") ? "</script" : "</style";
            const std::size_t end = find_ignoring_case(text, end_tag, open);
            if (end != std::string_view::npos) close = text.find('>', end);
        } else {
            close = text.find('>', open + 1);
        }
        if (close == std::string_view::npos) break;
        at = close + 1;
    }
    replace_all(out, "&nbsp;", " ");
    replace_all(out, "&lt;", "<");
    replace_all(out, "&gt;", ">");
    replace_all(out, "&quot;", "\"");
    replace_all(out, "&amp;", "&");
    return out;
}

std::optional<std::string> read_text_document(std::string_view path, base::UniqueFd file) {
    const std::string_view name = path_file_name(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name == "..") return std::nullopt;
    const std::optional<TextKind> kind = text_kind_of_extension(name.substr(dot + 1));
    if (kind != TextKind::PlainText && kind != TextKind::Markup) return std::nullopt;
    const std::optional<std::string> bytes = read_at_most(file.get(), document_read_limit);
    file.reset();
    if (!bytes) return std::nullopt;
    std::optional<std::string> text = decode_document_bytes(*bytes);
    if (!text) return std::nullopt;
    if (kind == TextKind::Markup) text = strip_markup(*text);
    return first_chars(std::move(*text), document_char_limit);
}

} // namespace vorna::core
