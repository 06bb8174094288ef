#include "core/archive/archive_names.h"

#include <array>
#include <utility>

#include "base/ascii.h"
#include "core/archive/archive_model.h"

namespace vorna::core {

namespace {

// Looked up in this order: the compressed tar forms before plain ".tar".
constexpr std::array<std::pair<std::string_view, ArchiveFormat>, 23> suffixes = {{
    {".tar.gz", 2}, {".tgz", 2},   {".tar.bz2", 3}, {".tbz2", 3}, {".tbz", 3}, {".tar.xz", 4},
    {".txz", 4},    {".tar.zst", 5}, {".tzst", 5},  {".tar.lzma", 6}, {".tlz", 6}, {".tar.z", 7},
    {".taz", 7},    {".tar", 1},   {".zip", 0},     {".zipx", 0}, {".7z", 8},  {".rar", 9},
    {".iso", 10},   {".cpio", 12}, {".xar", 13},    {".ar", 11},  {".a", 11},
}};

using base::ascii_lower;

const std::pair<std::string_view, ArchiveFormat>* matching_suffix(const std::string& name) {
    const std::string lower = ascii_lower(name);
    for (const auto& row : suffixes)
        if (lower.ends_with(row.first)) return &row;
    return nullptr;
}

} // namespace

ArchiveFormat archive_format_of(std::string_view path) {
    const auto name = normal_file_name(path);
    if (!name) return archive_format::none;
    const auto* row = matching_suffix(*name);
    return row ? row->second : archive_format::none;
}

std::string archive_stem(std::string_view path) {
    auto name = normal_file_name(path);
    if (!name) return {};
    // Lower-casing is ASCII only, so the suffix is as many bytes long in the
    // name as written.
    if (const auto* row = matching_suffix(*name)) name->resize(name->size() - row->first.size());
    return *name;
}

std::optional<std::string> sanitize_entry_path(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return std::nullopt;
    std::string result;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." || part.find(':') != std::string_view::npos) return std::nullopt;
        if (!result.empty()) result += '/';
        result += part;
    }
    if (result.empty()) return std::nullopt;
    return result;
}

bool is_safe_item_name(std::string_view name) {
    if (name.find_first_of("/\\") != std::string_view::npos) return false;
    const auto kept = sanitize_entry_path(name);
    return kept && *kept == name;
}

std::optional<std::string> apple_double_target(std::string_view path) {
    if (path.size() > 8 && path.starts_with("__MACOSX/")) path.remove_prefix(9);
    const std::size_t slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!file.starts_with("._") || file.size() <= 2) return std::nullopt;
    std::string target;
    if (slash != std::string_view::npos) {
        target.assign(path.substr(0, slash));
        target += '/';
    }
    target += file.substr(2);
    const auto safe = sanitize_entry_path(target);
    if (!safe || *safe != target) return std::nullopt;
    return target;
}

} // namespace vorna::core
