#include "core/archive/xar_reader.h"
#include "core/text/text_ids.h"

#include <array>
#include <limits>

#include "base/base64.h"
#include "base/utf8.h"
#include "core/archive/byte_fields.h"
#include "core/archive/inflate_reader.h"
#include "core/archive/member_data.h"
#include "core/archive/member_time.h"

namespace vorna::core {

namespace {

constexpr std::uint64_t xar_header_length = 28;
constexpr std::uint64_t max_toc = 0x4000000; // 64 MiB
constexpr std::size_t max_open_elements = 256;
constexpr std::size_t max_folder_path = 8192;

FsError bad(TextId text) { return invalid_data_text(text); }

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Position and byte length of the first white-space character, or npos.
std::pair<std::size_t, std::size_t> find_white_space(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = std::max<std::size_t>(1, base::decode_utf8(text, at, code));
        if (is_white_space(code)) return {at, length};
        at += length;
    }
    return {std::string_view::npos, 0};
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        char32_t code = 0;
        const std::size_t length = std::max<std::size_t>(1, base::decode_utf8(text, 0, code));
        if (!is_white_space(code)) break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        const std::size_t start = base::previous_char_boundary(text, text.size());
        char32_t code = 0;
        base::decode_utf8(text, start, code);
        if (!is_white_space(code)) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

std::string_view trim_line_breaks(std::string_view text) {
    const auto first = text.find_first_not_of("\t\n\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of("\t\n\r");
    return text.substr(first, last - first + 1);
}

std::optional<std::uint8_t> small_number(std::string_view text) {
    const auto value = parse_unsigned(text, 10);
    if (!value || *value > 255 || text.find_first_of("abcdefABCDEF") != std::string_view::npos) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

std::optional<std::uint64_t> decimal(std::string_view text) {
    if (text.find_first_of("abcdefABCDEF") != std::string_view::npos) return std::nullopt;
    return parse_unsigned(text, 10);
}

struct MemberState {
    std::optional<std::int64_t> modified;
    std::string name;
    std::string type;
    std::string style;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t size = 0;
    bool has_data = false;
};

// A name whose bytes are not UTF-8 cannot stand in the table as text: the
// writer puts it in as Base64 and says so (enctype="base64"). Such a name is
// its decoded bytes; a text that does not decode stays as written.
std::string name_text(const std::string& text, std::string_view attributes) {
    if (attributes.find("enctype=\"base64\"") == std::string_view::npos) return text;
    return base::decode_base64(text).value_or(text);
}

std::optional<MemberEncoding> encoding_of(std::string_view style) {
    if (style.empty() || style == "application/octet-stream") return MemberEncoding::Stored;
    if (style == "application/zlib" || style == "application/x-gzip") return MemberEncoding::Deflate;
    if (style == "application/x-bzip2") return MemberEncoding::Bzip2;
    if (style == "application/x-xz" || style == "application/x-lzma") return MemberEncoding::Lzma;
    return std::nullopt;
}

class TocScanner {
public:
    TocScanner(std::string_view toc, std::uint64_t heap_start, std::uint64_t file_length)
        : toc_(toc), heap_start_(heap_start), file_length_(file_length) {}

    FsResult<std::vector<LegacyMember>> run() {
        std::size_t at = 0;
        while (true) {
            const std::size_t open = toc_.find('<', at);
            if (open == std::string_view::npos) {
                if (!elements_.empty()) return fs_fail(bad(text::xar_toc_invalid));
                return std::move(members_);
            }
            const std::size_t close = toc_.find('>', open + 1);
            if (close == std::string_view::npos) return fs_fail(bad(text::xar_toc_invalid));
            at = close + 1;
            const std::string_view content = toc_.substr(open + 1, close - open - 1);
            if (content.starts_with('!') || content.starts_with('?')) continue;
            auto step = content.starts_with('/') ? closing_tag(content.substr(1)) : opening_tag(content, at);
            if (!step) return std::unexpected(step.error());
        }
    }

private:
    FsResult<void> closing_tag(std::string_view rest) {
        const std::string_view name = trim_white_space(rest);
        if (elements_.empty() || elements_.back() != name) return fs_fail(bad(text::xar_toc_invalid));
        elements_.pop_back();
        if (name == "file") return finish_member();
        return {};
    }

    FsResult<void> opening_tag(std::string_view content, std::size_t text_start) {
        const bool self_closing = content.ends_with('/');
        while (content.ends_with('/')) content.remove_suffix(1);
        const auto [space, space_length] = find_white_space(content);
        const std::string_view name = content.substr(0, space);
        const std::string_view attributes =
            space == std::string_view::npos ? std::string_view() : content.substr(space + space_length);

        if (name == "file" && self_closing) return {};
        if (name == "encoding" && !elements_.empty() && elements_.back() == "data" && !members_open_.empty()) {
            static constexpr std::string_view key = "style=\"";
            if (const std::size_t found = attributes.find(key); found != std::string_view::npos) {
                std::string_view value = attributes.substr(found + key.size());
                value = value.substr(0, value.find('"'));
                members_open_.back().style = xml_unescape(value);
            }
        }
        if (name == "file") {
            std::string folder;
            if (!members_open_.empty()) {
                const std::string& parent_folder = folder_paths_.empty() ? folder : folder_paths_.back();
                const std::string& parent_name = members_open_.back().name;
                folder = parent_folder.empty() ? parent_name : parent_folder + "/" + parent_name;
            }
            if (folder.size() > max_folder_path) return fs_fail(bad(text::xar_path_too_long));
            folder_paths_.push_back(std::move(folder));
            members_open_.emplace_back();
        }
        if (self_closing) return {};
        if (elements_.size() >= max_open_elements) return fs_fail(bad(text::xar_toc_too_deep));
        elements_.emplace_back(name);
        if (name != "name" && name != "type" && name != "mtime" && name != "offset" && name != "length" &&
            name != "size")
            return {};

        const std::size_t text_end = toc_.find('<', text_start);
        if (text_end == std::string_view::npos) return fs_fail(bad(text::xar_toc_invalid));
        if (members_open_.empty()) return {};
        const std::string text = xml_unescape(trim_line_breaks(toc_.substr(text_start, text_end - text_start)));
        std::string_view enclosing;
        if (elements_.size() >= 2) enclosing = elements_[elements_.size() - 2];
        MemberState& member = members_open_.back();
        if (enclosing == "file") {
            if (name == "name") member.name = name_text(text, attributes);
            else if (name == "type") member.type = text;
            else if (name == "mtime") member.modified = parse_xar_time(text);
        } else if (enclosing == "data") {
            const auto value = decimal(trim_white_space(text));
            if (name == "offset") {
                if (!value) return fs_fail(bad(text::xar_offset_invalid));
                member.offset = *value;
                member.has_data = true;
            } else if (name == "length") {
                if (!value) return fs_fail(bad(text::xar_length_invalid));
                member.length = *value;
            } else if (name == "size") {
                if (!value) return fs_fail(bad(text::xar_size_invalid));
                member.size = *value;
            }
        }
        return {};
    }

    FsResult<void> finish_member() {
        if (members_open_.empty()) return fs_fail(bad(text::xar_toc_invalid));
        MemberState state = std::move(members_open_.back());
        members_open_.pop_back();
        std::string folder;
        if (!folder_paths_.empty()) {
            folder = std::move(folder_paths_.back());
            folder_paths_.pop_back();
        }
        const bool is_dir = state.type == "directory";
        const bool is_file = state.type == "file";
        if (state.offset > std::numeric_limits<std::uint64_t>::max() - heap_start_)
            return fs_fail(bad(text::xar_offset_invalid));
        const std::uint64_t data_offset = heap_start_ + state.offset;
        if (state.has_data && !is_dir &&
            (state.length > std::numeric_limits<std::uint64_t>::max() - data_offset ||
             data_offset + state.length > file_length_))
            return fs_fail(unexpected_eof_text(text::xar_member_cut));
        if (state.name.empty()) return {};
        std::optional<MemberEncoding> encoding = MemberEncoding::Stored;
        if (state.has_data) encoding = encoding_of(state.style);
        if (!encoding) return fs_fail(bad(text::xar_encoding_unsupported));
        if (members_.size() >= max_legacy_members) return fs_fail(bad(text::archive_too_many_members));
        std::string path = folder.empty() ? std::move(state.name) : folder + "/" + state.name;
        members_.push_back(LegacyMember{.modified = state.modified,
                                        .path = std::move(path),
                                        .data_offset = data_offset,
                                        .data_length = state.length,
                                        .size = state.has_data && !is_dir ? state.size : 0,
                                        .is_dir = is_dir,
                                        .is_file = is_file,
                                        .encoding = *encoding});
        return {};
    }

    std::string_view toc_;
    std::uint64_t heap_start_;
    std::uint64_t file_length_;
    std::vector<std::string> elements_;
    std::vector<MemberState> members_open_;
    std::vector<std::string> folder_paths_;
    std::vector<LegacyMember> members_;
};

// The table of contents, inflated with at most one byte more than allowed
// so that an oversized table is noticed without holding it.
FsResult<std::string> inflate_toc(ArchiveSource& source, std::uint64_t offset, std::uint64_t length) {
    SourceRangeReader stored(source, offset, length);
    InflateReader inflate(stored, InflateReader::Framing::Zlib);
    std::string out;
    std::array<std::uint8_t, 32768> output{};
    while (out.size() <= max_toc) {
        auto n = inflate.read(output);
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
        out.append(reinterpret_cast<const char*>(output.data()),
                   std::min<std::size_t>(*n, max_toc + 1 - out.size()));
    }
    if (out.size() > max_toc) return fs_fail(bad(text::xar_toc_too_large));
    return out;
}

} // namespace

FsResult<std::vector<LegacyMember>> read_xar_archive(ArchiveSource& source) {
    const auto length = source.length();
    if (!length) return std::unexpected(length.error());
    std::array<std::uint8_t, xar_header_length> header{};
    if (auto read = read_exact_at(source, 0, header); !read) return std::unexpected(read.error());
    if (header[0] != 'x' || header[1] != 'a' || header[2] != 'r' || header[3] != '!')
        return fs_fail(bad(text::xar_not_an_archive));
    const std::uint64_t header_size = be16(header, 4);
    const std::uint64_t compressed = (std::uint64_t{be32(header, 8)} << 32) | be32(header, 12);
    const std::uint64_t uncompressed = (std::uint64_t{be32(header, 16)} << 32) | be32(header, 20);
    const std::uint64_t toc_end = compressed > std::numeric_limits<std::uint64_t>::max() - header_size
                                      ? std::numeric_limits<std::uint64_t>::max()
                                      : header_size + compressed;
    if (toc_end > *length || header_size < xar_header_length || uncompressed > max_toc)
        return fs_fail(bad(text::xar_header_invalid));
    auto toc = inflate_toc(source, header_size, compressed);
    if (!toc) return std::unexpected(toc.error());
    if (!base::is_valid_utf8(*toc)) return fs_fail(bad(text::xar_toc_invalid));
    return read_xar(*toc, toc_end, *length);
}

FsResult<std::vector<LegacyMember>> read_xar(std::string_view toc, std::uint64_t heap_start,
                                             std::uint64_t file_length) {
    return TocScanner(toc, heap_start, file_length).run();
}

std::string xml_unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t amp = text.find('&', at);
        if (amp == std::string_view::npos) break;
        const std::size_t semicolon = text.find(';', amp + 1);
        if (semicolon == std::string_view::npos) break;
        out.append(text.substr(at, amp - at));
        const std::string_view name = text.substr(amp + 1, semicolon - amp - 1);
        at = semicolon + 1;
        if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "amp") out += '&';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else {
            std::optional<std::uint64_t> number;
            if (name.starts_with("#x")) number = parse_unsigned(name.substr(2), 16);
            else if (name.starts_with('#')) number = decimal(name.substr(1));
            if (number && *number <= 0x10FFFF && (*number < 0xD800 || *number > 0xDFFF))
                base::append_utf8(out, static_cast<char32_t>(*number));
            else
                out.append(text.substr(amp, semicolon + 1 - amp));
        }
    }
    out.append(text.substr(at));
    return out;
}

std::optional<std::int64_t> parse_xar_time(std::string_view text) {
    text = trim_white_space(text);
    const std::size_t t = text.find('T');
    if (t == std::string_view::npos) return std::nullopt;
    const std::string_view date = text.substr(0, t);
    std::string_view time = text.substr(t + 1);
    while (time.ends_with('Z')) time.remove_suffix(1);

    auto pieces = [](std::string_view whole, char separator, std::size_t count) {
        std::vector<std::string_view> out;
        while (out.size() < count) {
            const std::size_t end = whole.find(separator);
            out.push_back(whole.substr(0, end));
            if (end == std::string_view::npos) break;
            whole.remove_prefix(end + 1);
        }
        return out;
    };
    const auto date_parts = pieces(date, '-', 3);
    const auto time_parts = pieces(time, ':', 3);
    if (date_parts.size() < 3 || time_parts.size() < 3) return std::nullopt;
    const auto year = decimal(date_parts[0]);
    if (!year || *year > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    std::array<std::uint8_t, 5> fields{};
    const std::string_view texts[5] = {date_parts[1], date_parts[2], time_parts[0], time_parts[1], time_parts[2]};
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string_view piece = i >= 2 ? texts[i].substr(0, texts[i].find('.')) : texts[i];
        const auto value = small_number(piece);
        if (!value) return std::nullopt;
        fields[i] = *value;
    }
    return unix_time_from_civil(static_cast<std::int32_t>(*year), fields[0], fields[1], fields[2], fields[3],
                                fields[4]);
}

} // namespace vorna::core
