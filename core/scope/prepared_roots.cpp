#include "core/scope/prepared_roots.h"

#include <algorithm>

#include "base/ascii.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"
#include "core/scope/path_forms.h"

namespace vorna::core {

namespace {

using base::ascii_lower;

// `path_within` of two POSIX texts already collapsed, the base without its
// trailing "/"; with `fold` ASCII letter case does not count (the base is
// lowered already).
bool collapsed_within(std::string_view path, std::string_view base, bool fold) {
    const auto same = [fold](std::string_view a, std::string_view b) {
        if (!fold) return a == b;
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == y; });
    };
    if (same(without_trailing_slashes(path), base)) return true;
    return path.size() > base.size() && same(path.substr(0, base.size()), base) && path[base.size()] == '/';
}

// The first `pieces` pieces of a path split at "/", joined again: a prefix of it.
std::string_view leading_pieces(std::string_view path, std::size_t pieces) {
    std::size_t end = 0;
    for (std::size_t seen = 0; seen < pieces; ++seen) {
        end = path.find('/', seen == 0 ? 0 : end + 1);
        if (end == std::string_view::npos) return path;
    }
    return path.substr(0, end);
}

// No run of "/" anywhere: one pass, since a walk asks this of every path.
bool has_single_slashes(std::string_view path) {
    bool after_slash = false;
    for (const char c : path) {
        const bool slash = c == '/';
        if (slash && after_slash) return false;
        after_slash = slash;
    }
    return true;
}

} // namespace

ComparedPath::ComparedPath(std::string_view path) : given_(path), posix_(!is_windows_style_path(path)) {
    const bool compared_already =
        posix_ && (path.size() <= 1 || path.back() != '/') && has_single_slashes(path);
    if (compared_already) {
        compared_ = path;
    } else {
        owned_ = trimmed_native_path(path);
        compared_ = owned_;
    }
}

PreparedRoots::PreparedRoots(std::span<const std::string> roots) {
    roots_.reserve(roots.size());
    for (const std::string& text : roots) {
        Root root{.text = text, .compared = trimmed_native_path(text)};
        root.posix = !is_windows_style_path(text);
        root.plain = root.posix && is_ascii(text);
        root.trimmed = std::string(without_trailing_slashes(root.compared));
        if (root.plain) root.folded = ascii_lower(root.trimmed);
        if (root.posix) root.any_case = std::string(without_trailing_slashes(fold_path_case(text)));
        root.pieces = path_piece_count(root.compared);
        roots_.push_back(std::move(root));
    }
}

bool PreparedRoots::hold_exactly(const ComparedPath& path) const {
    return std::ranges::any_of(roots_, [&](const Root& root) {
        if (!root.posix || !path.posix()) return path_within(path.given(), root.text);
        return collapsed_within(path.compared(), root.trimmed, false);
    });
}

bool PreparedRoots::hold_by(const ComparedPath& path, const SameEntry& same) const {
    return std::ranges::any_of(roots_, [&](const Root& root) { return holds_by(root, path, same); });
}

bool PreparedRoots::clear_of(std::string_view folder) const {
    if (roots_.empty()) return true;
    if (!folder.starts_with('/')) return false;
    // Letters fold piece by piece, so the folded folder and a folded root
    // stand in the same relation as the pieces they fold from. An ASCII
    // folder in the compared form folds by lowering each letter, done here
    // as it is compared.
    const bool lowered_in_place = is_ascii(folder) && ComparedPath(folder).compared() == folder;
    const std::string folded = lowered_in_place ? std::string() : fold_path_case(folder);
    std::string_view path = lowered_in_place ? folder : std::string_view(folded);
    path = without_trailing_slashes(path);
    return std::ranges::none_of(roots_, [&](const Root& root) {
        // A drive-letter or UNC root holds no path that starts with "/".
        if (!root.posix) return false;
        const std::string_view base = root.any_case;
        std::size_t same = 0;
        const std::size_t shorter = std::min(path.size(), base.size());
        while (same < shorter && (lowered_in_place ? ascii_lower(path[same]) : path[same]) == base[same]) ++same;
        // One lies at or below the other when it begins with all of it and
        // goes on, if at all, with a separator.
        if (same == base.size()) return path.size() == same || path[same] == '/';
        if (same == path.size()) return base[same] == '/';
        return false;
    });
}

bool PreparedRoots::holds_by(const Root& root, const ComparedPath& path, const SameEntry& same) const {
    if (!root.plain || !path.posix()) return path_within_root_by(path.given(), root.text, same);
    const std::string_view p = path.compared();
    if (collapsed_within(p, root.trimmed, false)) return true;
    if (p.size() < root.compared.size() && is_ascii(p)) return false;
    // An ASCII start folds to its lower case whatever follows it, so a path
    // whose start differs from the folded root there cannot fold under it.
    const std::string_view start = p.substr(0, root.folded.size());
    if (start.size() == root.folded.size() && is_ascii(start) && !collapsed_within(start, root.folded, true))
        return false;
    // Letters fold piece by piece and no piece folds into a separator, so
    // only as many leading pieces as the root has can place the path under it.
    std::string_view leading = leading_pieces(p, root.pieces);
    if (leading.empty()) leading = "/";
    const bool folded_within = is_ascii(leading) ? collapsed_within(leading, root.folded, true)
                                                 : path_within(fold_path_case(leading), root.folded);
    return folded_within && same(leading, root.compared);
}

} // namespace vorna::core
