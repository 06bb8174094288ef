// Exclusion rules: the user's exclusion list mixes absolute folders with name
// patterns (a name, a relative path of names, names with "*" wildcards).
// The rules match patterns against the components of a path below a root;
// the filter gives one root's verdict on a path, also judging it as written
// under the root's real location on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorna::core {

// The characters of a text in normalisation form C.
std::u32string nfc_chars(std::string_view text);

// Whether an exclusion entry is a name pattern rather than a folder (empty,
// absolute, drive-letter or UNC).
bool is_exclusion_pattern(std::string_view entry);

class ExcludeRules {
public:
    // Each pattern split at "/" and "\", empty pieces dropped.
    static ExcludeRules compile(std::span<const std::string> entries);

    // Some rule matches a run of the path's components below the root, its
    // last component included.
    bool is_excluded(std::string_view root, std::string_view path) const;
    // The same over the folders that hold the item, its own name left out.
    bool excludes_parents(std::string_view root, std::string_view path) const;
    // is_excluded of the item `name` directly in a folder that is_excluded
    // does not match, given the folder's `path_components` (a path written
    // with "/") and the number of the root's: only the runs that end with the
    // name are left to try, and only their components are normalised.
    bool excludes_child(std::size_t root_components, std::span<const std::string> folder_components,
                        std::string_view name) const;
    bool empty() const { return rules_.empty(); }

private:
    using Rule = std::vector<std::u32string>;
    std::vector<Rule> rules_;

    friend bool match_component_windows(const ExcludeRules& rules, std::span<const std::string> components);
};

// Some rule matches w consecutive components at some start.
bool match_component_windows(const ExcludeRules& rules, std::span<const std::string> components);

// The exclusion list as the folder search uses it.
struct SearchExclusions {
    std::vector<std::string> folders; // the absolute entries, in order (empty entries dropped)
    ExcludeRules rules;

    static SearchExclusions compile(std::span<const std::string> entries);
};

// The compiled rules of the content index's own exclusion set.
struct IndexExclusions {
    static bool is_excluded(const ExcludeRules& rules, std::string_view root, std::string_view path) {
        return rules.is_excluded(root, path);
    }
};

enum class ExclusionVerdict : std::uint8_t { Included = 0, Excluded = 1, Skipped = 2, Blocked = 3 };

using PathCheck = std::function<bool(std::string_view path)>;

// One root's verdict on the paths of one run. The root's real location is
// resolved on the first verdict and kept; a filter belongs to one thread.
class ExclusionFilter {
public:
    ExclusionFilter(std::string root, std::vector<std::string> nested, std::vector<std::string> mounts,
                    PathCheck excluded, PathCheck blocked);

    ExclusionVerdict verdict(std::string_view path);
    // The verdict's code.
    std::uint8_t is_excluded(std::string_view path) { return static_cast<std::uint8_t>(verdict(path)); }

    std::string root;
    std::vector<std::string> nested;
    std::vector<std::string> mounts;
    PathCheck excluded;
    PathCheck blocked;

private:
    struct NotComputed {};
    struct Computing {};
    struct NoRealRoot {};
    std::variant<NotComputed, Computing, ExclusionVerdict, NoRealRoot, std::string> real_root_;

    void compute_real_root();
};

} // namespace vorna::core
