// ar archives: GNU ("//" name table, "/N" references) and BSD ("#1/N" names
// before the data) variants. Symbol tables are skipped.
#include <array>
#include <limits>

#include "core/text/text_ids.h"
#include "core/archive/legacy_archive.h"

namespace vorna::core {

namespace {

constexpr std::uint64_t ar_header_length = 60;
constexpr std::uint64_t max_name_table = 0x4000000; // 64 MiB
constexpr std::uint64_t max_bsd_name = 4096;

std::string_view trim_leading_space(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
        text.remove_prefix(1);
    return text;
}

// A numeric header field: blank means 0, anything unparsable means nothing.
std::optional<std::uint64_t> numeric_field(std::span<const std::uint8_t> field, unsigned base) {
    const std::string value = ar_field_text(field);
    const std::string_view trimmed = trim_leading_space(value);
    if (trimmed.empty()) return 0;
    return parse_unsigned(trimmed, base);
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

void trim_trailing(std::string& text, char c) {
    while (!text.empty() && text.back() == c) text.pop_back();
}

bool is_symbol_table(std::string_view name) {
    return name == "/" || name == "/SYM64/" || name == "__.SYMDEF" || name == "__.SYMDEF_64" ||
           name == "__.SYMDEF SORTED";
}

FsResult<std::string> read_bytes(ArchiveSource& source, std::uint64_t offset, std::uint64_t length) {
    std::string bytes(length, '\0');
    auto read = read_exact_at(source, offset, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()});
    if (!read) return std::unexpected(read.error());
    return bytes;
}

} // namespace

std::string ar_field_text(std::span<const std::uint8_t> field) {
    std::string text(reinterpret_cast<const char*>(field.data()), field.size());
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

FsResult<std::vector<LegacyMember>> read_ar_archive(ArchiveSource& source) {
    const auto length = source.length();
    if (!length) return std::unexpected(length.error());
    const std::uint64_t file_length = *length;

    std::array<std::uint8_t, 8> magic{};
    if (auto read = read_exact_at(source, 0, magic); !read) return std::unexpected(read.error());
    if (std::string_view(reinterpret_cast<const char*>(magic.data()), magic.size()) != "!<arch>\n")
        return fs_fail(invalid_data_text(text::ar_not_an_archive));

    std::vector<LegacyMember> members;
    if (file_length < 8 + ar_header_length) {
        if (file_length == 8) return members;
        return fs_fail(unexpected_eof_text(text::ar_header_cut));
    }

    std::string name_table;
    std::uint64_t header = 8;
    std::uint64_t data = header + ar_header_length;
    while (true) {
        std::array<std::uint8_t, ar_header_length> head{};
        if (auto read = read_exact_at(source, header, head); !read) return std::unexpected(read.error());
        const std::span<const std::uint8_t> fields(head);
        if (head[58] != '`' || head[59] != '\n') return fs_fail(invalid_data_text(text::ar_header_invalid));

        std::string name = ar_field_text(fields.subspan(0, 16));
        std::optional<std::int64_t> modified;
        if (auto time = numeric_field(fields.subspan(16, 12), 10);
            time && *time <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            modified = static_cast<std::int64_t>(*time);
        const auto mode = numeric_field(fields.subspan(40, 8), 8);
        const bool is_file = !(mode && (*mode & 0xF000) == 0xA000);
        auto size = numeric_field(fields.subspan(48, 10), 10);
        if (!size) return fs_fail(invalid_data_text(text::ar_size_invalid));
        if (*size > std::numeric_limits<std::uint64_t>::max() - data) return fs_fail(invalid_data_text(text::ar_size_invalid));
        const std::uint64_t end = data + *size;
        if (end == std::numeric_limits<std::uint64_t>::max() && (*size & 1))
            return fs_fail(invalid_data_text(text::ar_size_invalid));
        const std::uint64_t next = end + (*size & 1);
        if (end > file_length) return fs_fail(unexpected_eof_text(text::ar_member_cut));

        bool skip = false;
        std::uint64_t member_data = data;
        std::uint64_t member_size = *size;
        if (is_symbol_table(name)) {
            skip = true;
        } else if (name == "//") {
            if (*size > max_name_table) return fs_fail(invalid_data_text(text::ar_name_table_too_large));
            auto table = read_bytes(source, data, *size);
            if (!table) return std::unexpected(table.error());
            name_table = std::move(*table);
            skip = true;
        } else if (name.starts_with("#1/")) {
            const auto n = parse_unsigned(std::string_view(name).substr(3), 10);
            if (!n || *n > *size || *n > max_bsd_name) return fs_fail(invalid_data_text(text::ar_name_length_invalid));
            auto long_name = read_bytes(source, data, *n);
            if (!long_name) return std::unexpected(long_name.error());
            name = std::move(*long_name);
            trim_trailing(name, '\0');
            member_data += *n;
            member_size -= *n;
        } else if (name.size() > 1 && name.front() == '/' && all_digits(std::string_view(name).substr(1))) {
            const auto offset = parse_unsigned(std::string_view(name).substr(1), 10);
            if (!offset || *offset > name_table.size()) return fs_fail(invalid_data_text(text::ar_name_offset_invalid));
            std::string_view rest = std::string_view(name_table).substr(*offset);
            rest = rest.substr(0, rest.find('\n'));
            name = std::string(rest);
            trim_trailing(name, '/');
        } else {
            trim_trailing(name, '/');
        }
        if (!skip && (name.empty() || (name.size() >= 9 && name.starts_with("__.SYMDEF")))) skip = true;

        if (!skip) {
            if (members.size() >= max_legacy_members) return fs_fail(invalid_data_text(text::archive_too_many_members));
            members.push_back(LegacyMember{.modified = modified,
                                           .path = std::move(name),
                                           .data_offset = member_data,
                                           .data_length = member_size,
                                           .size = member_size,
                                           .is_dir = false,
                                           .is_file = is_file,
                                           .encoding = MemberEncoding::Stored});
        }

        header = next;
        data = next + ar_header_length;
        if (data <= file_length) continue;
        if (header < file_length) return fs_fail(unexpected_eof_text(text::ar_header_cut));
        return members;
    }
}

} // namespace vorna::core
