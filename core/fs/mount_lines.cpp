#include "core/fs/mount_lines.h"

#include <array>

#include "base/utf8.h"
#include "core/fs/bounded_read.h"

namespace vorna::core {

namespace {

// Far above any real table; a larger one is treated as unreadable.
constexpr std::size_t mount_table_limit = 64u << 20;

bool is_field_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A mount point without trailing "/", "/" itself kept.
std::string_view mount_text(std::string_view text) {
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    return text;
}

} // namespace

std::expected<std::string, base::OsError> read_mount_table_text(std::string_view table_path) {
    auto text = read_regular_file(table_path, mount_table_limit, FinalLink::follow);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!base::is_valid_utf8(*text))
        return std::unexpected(base::OsError::with_message(base::ErrorKind::InvalidData, "the mount table is not UTF-8 text"));
    return std::move(*text);
}

std::optional<std::string_view> MountTableLines::next() {
    if (rest_.empty()) return std::nullopt;
    const std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

std::optional<MountFields> mount_fields(std::string_view line) {
    std::array<std::string_view, 3> fields;
    std::size_t count = 0;
    std::size_t at = 0;
    while (count < fields.size()) {
        while (at < line.size() && is_field_space(line[at])) ++at;
        if (at == line.size()) break;
        const std::size_t start = at;
        while (at < line.size() && !is_field_space(line[at])) ++at;
        fields[count++] = line.substr(start, at - start);
    }
    if (count < 2) return std::nullopt;
    return MountFields{.mount_point = fields[1], .type = count == 3 ? fields[2] : std::string_view()};
}

std::string decode_mount_field(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && field.size() - i >= 4) {
            const std::string_view code = field.substr(i + 1, 3);
            char decoded = 0;
            if (code == "040") decoded = ' ';
            else if (code == "011") decoded = '\t';
            else if (code == "012") decoded = '\n';
            else if (code == "134") decoded = '\\';
            if (decoded != 0) {
                out.push_back(decoded);
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::optional<std::size_t> mount_prefix_match(std::string_view path, std::string_view mount_point) {
    const std::string_view mount = mount_text(mount_point);
    if (mount.empty()) return std::nullopt;
    if (mount == "/") return path.starts_with('/') ? std::optional<std::size_t>(1) : std::nullopt;
    if (!path.starts_with(mount)) return std::nullopt;
    if (path.size() == mount.size() || path[mount.size()] == '/') return mount.size();
    return std::nullopt;
}

std::optional<std::string> mount_type_at(std::string_view table, std::string_view path) {
    std::optional<std::string> type;
    MountTableLines lines(table);
    while (const auto line = lines.next()) {
        const auto fields = mount_fields(*line);
        if (!fields || fields->type.empty()) continue;
        if (mount_prefix_match(path, decode_mount_field(fields->mount_point))) type = std::string(fields->type);
    }
    return type;
}

} // namespace vorna::core
