#include "core/fs/exact_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "core/fs/c_path.h"
#include "core/fs/read_dir.h"
#include "core/naming/unicode.h"

namespace vorna::core {

namespace {

bool is_ascii_letter_byte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The name with the case of every ASCII letter swapped.
std::string case_swapped(std::string_view name) {
    std::string swapped(name);
    for (char& c : swapped) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return swapped;
}

enum class CaseProbe : std::uint8_t { Exact, Folds, Unknown };

// Whether the folder tells letter case apart, asked of the disk: a listed name
// with its case swapped, which the listing does not hold, must not be found.
// Names without letters cannot fold into another name unless they hold other
// characters than ASCII; a folder of such names is left unknown.
CaseProbe probe_case(std::string_view folder, const std::unordered_set<std::string>& names) {
    bool beyond_ascii = false;
    for (const std::string& name : names) {
        if (!is_ascii(name)) beyond_ascii = true;
        if (!std::ranges::any_of(name, is_ascii_letter_byte)) continue;
        std::string swapped = case_swapped(name);
        if (names.contains(swapped)) continue;
        auto path = c_path(join_child(folder, swapped));
        if (!path) return CaseProbe::Unknown;
        struct stat info {};
        if (::lstat(path->c_str(), &info) == 0) return CaseProbe::Folds;
        return errno == ENOENT ? CaseProbe::Exact : CaseProbe::Unknown;
    }
    return beyond_ascii ? CaseProbe::Unknown : CaseProbe::Exact;
}

} // namespace

std::optional<std::unordered_set<std::string>> read_exact_names(std::string_view folder, std::size_t limit) {
    std::unordered_set<std::string> names;
    // Stops the listing early: past the limit the listing is given up.
    auto listed = visit_dir_entries(folder, [&](int, const char* name) -> FsResult<void> {
        if (names.size() == limit) return message_fail(ErrorKind::Other, "too many entries");
        names.emplace(name);
        return {};
    });
    if (!listed) return std::nullopt;
    if (probe_case(folder, names) != CaseProbe::Exact) return std::nullopt;
    return names;
}

} // namespace vorna::core
