#include "core/scope/mount_table.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "core/fs/bounded_read.h"
#include "core/naming/unicode.h"
#include "core/scope/path_resolution.h"

namespace vorna::core {

namespace {

// Far above any real table; a larger one is treated as unreadable.
constexpr std::size_t mount_table_limit = 64u << 20;

constexpr std::array<std::string_view, 12> remote_types = {
    "9p", "nfs", "afs", "nfs4", "cifs", "smb3", "ceph", "smbfs", "ncpfs", "davfs", "fuse.sshfs", "fuse.rclone",
};

// The first three fields of a line split at runs of Unicode white space;
// fewer when the line has fewer.
std::vector<std::string_view> leading_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    std::size_t field_start = std::string_view::npos;
    while (at < line.size() && fields.size() < 3) {
        char32_t code = static_cast<unsigned char>(line[at]);
        std::size_t length = 1;
        if (code >= 0x80) {
            length = base::decode_utf8(line, at, code);
            if (length == 0) {
                length = 1; // an invalid byte is part of a field
                code = 0xFFFD;
            }
        }
        if (is_white_space(code)) {
            if (field_start != std::string_view::npos) fields.push_back(line.substr(field_start, at - field_start));
            field_start = std::string_view::npos;
        } else if (field_start == std::string_view::npos) {
            field_start = at;
        }
        at += length;
    }
    if (fields.size() < 3 && field_start != std::string_view::npos) fields.push_back(line.substr(field_start));
    return fields;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The kernel's escapes, the backslash last so that nothing is decoded twice.
std::string decode_mount_field(std::string_view field) {
    std::string text(field);
    replace_all(text, "\\040", " ");
    replace_all(text, "\\011", "\t");
    replace_all(text, "\\012", "\n");
    replace_all(text, "\\134", "\\");
    return text;
}

// A mount point without trailing "/", "/" itself kept.
std::string_view mount_text(std::string_view text) {
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> parse_mount_line(std::string_view& table) {
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        std::string_view line = table.substr(0, end);
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::vector<std::string_view> fields = leading_fields(line);
        if (fields.size() < 3) continue;
        if (std::ranges::find(remote_types, fields[2]) == remote_types.end()) continue;
        return decode_mount_field(fields[1]);
    }
    return std::nullopt;
}

std::vector<std::string> mount_points_of_table(std::string_view table) {
    std::vector<std::string> points;
    if (!base::is_valid_utf8(table)) return points;
    while (auto point = parse_mount_line(table)) points.push_back(std::move(*point));
    return points;
}

std::vector<std::string> read_mount_points() {
    auto table = read_regular_file("/proc/self/mounts", mount_table_limit, FinalLink::follow);
    if (!table) return {};
    return mount_points_of_table(*table);
}

std::optional<std::size_t> mount_prefix_match(std::string_view path, std::string_view mount_point) {
    const std::string_view mount = mount_text(mount_point);
    if (mount.empty()) return std::nullopt;
    if (mount == "/") return path.starts_with('/') ? std::optional<std::size_t>(1) : std::nullopt;
    if (!path.starts_with(mount)) return std::nullopt;
    if (path.size() == mount.size() || path[mount.size()] == '/') return mount.size();
    return std::nullopt;
}

std::vector<std::string> mount_for_path(std::string_view folder, std::optional<std::string_view> canonical_folder,
                                        std::span<const std::string> mount_points) {
    std::vector<std::string> found;
    for (const std::string& mount : mount_points) {
        const bool below = mount_prefix_match(mount, folder) ||
                           (canonical_folder && mount_prefix_match(mount, *canonical_folder));
        if (below && std::ranges::find(found, mount) == found.end()) found.push_back(mount);
    }
    return found;
}

std::vector<std::string> mount_of_real_path(std::string_view folder, std::span<const std::string> mount_points) {
    const std::optional<std::string> real = real_path_text(folder);
    return mount_for_path(folder, real ? std::optional<std::string_view>(*real) : std::nullopt, mount_points);
}

} // namespace vorna::core
