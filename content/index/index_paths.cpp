#include "content/index/index_paths.h"

#include "core/naming/unicode.h"
#include "core/path/path.h"

namespace vorna::content {

namespace {

char separator_of(std::string_view native) { return core::is_windows_style_path(native) ? '\\' : '/'; }

}  // namespace

std::string normalize_index_path(std::string_view path) {
    return core::lower_case(core::nfc_text(core::collapse_separators(core::native_path(path))));
}

bool index_paths_equal(std::string_view a, std::string_view b) {
    return normalize_index_path(a) == normalize_index_path(b);
}

FolderRange index_folder_key(std::string_view folder) {
    std::string key = core::native_path(folder);
    const char sep = separator_of(key);
    while (!key.empty() && key.back() == sep) key.pop_back();
    return FolderRange{.lower = key + sep, .upper = key + static_cast<char>(sep + 1)};
}

FolderRange whole_index_range() { return FolderRange{.lower = "", .upper = "\xF4\x8F\xBF\xBF"}; }

std::vector<std::string> outermost_roots(std::span<const std::string> folders) {
    std::vector<std::string> kept;
    for (const std::string& folder : folders) {
        if (!folder.empty() && !core::path_root_len(folder)) continue;
        bool nested = false;
        for (const std::string& other : folders) {
            // Strictly inside: two spellings of one folder ("/a", "/a/") do not
            // drop each other.
            if (other != folder && core::path_within(folder, other) && !core::path_within(other, folder)) {
                nested = true;
                break;
            }
        }
        if (!nested) kept.push_back(folder);
    }
    return kept;
}

}  // namespace vorna::content
