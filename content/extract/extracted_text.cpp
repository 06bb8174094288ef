#include "content/extract/extracted_text.h"

#include "base/utf8.h"
#include "content/extract/fd_read.h"
#include "content/extract/hwp_text.h"
#include "content/extract/package_text.h"
#include "content/extract/pdf_text.h"
#include "content/extract/rtf_text.h"
#include "core/naming/unicode.h"

namespace vorna::content {

namespace {

// The last component of a path, or nothing when the path ends in no
// ordinary name ("..", ".", a bare root, the empty path).
std::optional<std::string_view> final_name(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

// The extension the package and HWP readers get: empty without a dot and
// when the only dot is the first character.
std::string reader_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return core::lower_case(name.substr(dot + 1));
}

} // namespace

std::optional<std::string> finish_extracted_text(std::string text) {
    std::size_t chars = 0;
    std::size_t at = 0;
    bool blank = true;
    while (at < text.size() && chars < body_text_char_limit) {
        char32_t c = 0;
        const std::size_t length = base::decode_utf8(text, at, c);
        const std::size_t step = length == 0 ? base::next_char_boundary(text, at) - at : length;
        if (length == 0 || !core::is_white_space(c)) blank = false;
        at += step == 0 ? 1 : step;
        ++chars;
    }
    if (blank) return std::nullopt;
    text.resize(at);
    return text;
}

std::optional<std::string> extract_text(std::string_view path, base::UniqueFd fd,
                                        const TextDocumentReader& plain_reader) {
    const auto raw_name = final_name(path);
    if (!raw_name) return std::nullopt;
    const std::string name = base::utf8_lossy(*raw_name);
    const std::string extension = reader_extension(name);
    const auto kind = index_kind_of_name(name);
    if (!kind) return std::nullopt;
    switch (*kind) {
    case IndexKind::plain_text:
    case IndexKind::markup:
        if (!plain_reader) return std::nullopt;
        return plain_reader(path, std::move(fd), *kind);
    case IndexKind::rich_text: {
        auto bytes = read_up_to(fd.get(), rtf_read_limit);
        fd.reset();
        if (!bytes) return std::nullopt;
        return finish_extracted_text(rtf_to_text(*bytes));
    }
    case IndexKind::pdf:
        return extract_pdf_text(std::move(fd));
    case IndexKind::package_document:
        if (auto text = extract_package_text(extension, std::move(fd))) return finish_extracted_text(std::move(*text));
        return std::nullopt;
    case IndexKind::hwp_document:
        if (auto text = extract_hwp_text(extension, std::move(fd))) return finish_extracted_text(std::move(*text));
        return std::nullopt;
    case IndexKind::picture:
    case IndexKind::sound:
    case IndexKind::video:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace vorna::content
