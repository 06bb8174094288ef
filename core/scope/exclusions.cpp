#include "core/scope/exclusions.h"

#include <cstdlib>

#include "base/utf8.h"
#include "core/naming/unicode.h"
#include "core/scope/path_forms.h"
#include "core/scope/path_resolution.h"
#include "core/scope/real_scope.h"

namespace vorna::core {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The single-backtrack wildcard match: "*" takes any run of characters, the
// empty run included; every other character matches itself exactly.
bool component_matches(std::u32string_view pattern, std::u32string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::u32string_view::npos;
    std::size_t star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            star_text = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star == std::u32string_view::npos) {
            return false;
        } else {
            p = star + 1;
            t = ++star_text;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

bool strictly_below(std::string_view folder, std::string_view base) {
    const std::optional<std::string> rest = strip_base_prefix(folder, base);
    return rest && !rest->empty();
}

bool at_or_below(std::string_view path, std::string_view folder) { return strip_base_prefix(path, folder).has_value(); }

} // namespace

std::u32string nfc_chars(std::string_view text) {
    std::u32string out;
    for (char32_t c : to_code_points(nfc_text(text))) out.push_back(c);
    return out;
}

bool is_exclusion_pattern(std::string_view entry) {
    if (entry.empty() || entry.front() == '/') return false;
    if (entry.size() == 1) return true;
    const bool drive = is_ascii_letter(entry[0]) && entry[1] == ':';
    const bool unc = entry[0] == '\\' && entry[1] == '\\';
    return !drive && !unc;
}

ExcludeRules ExcludeRules::compile(std::span<const std::string> entries) {
    ExcludeRules compiled;
    for (const std::string& entry : entries) {
        if (!is_exclusion_pattern(entry)) continue;
        Rule rule;
        std::size_t start = 0;
        while (start <= entry.size()) {
            const std::size_t end = std::min(entry.find_first_of("/\\", start), entry.size());
            if (end > start) rule.push_back(nfc_chars(std::string_view(entry).substr(start, end - start)));
            start = end + 1;
        }
        if (!rule.empty()) compiled.rules_.push_back(std::move(rule));
    }
    return compiled;
}

bool match_component_windows(const ExcludeRules& rules, std::span<const std::string> components) {
    std::vector<std::u32string> chars;
    chars.reserve(components.size());
    for (const std::string& component : components) chars.push_back(nfc_chars(component));
    for (const ExcludeRules::Rule& rule : rules.rules_) {
        const std::size_t w = rule.size();
        for (std::size_t start = 0; start + w <= chars.size(); ++start) {
            bool all = true;
            for (std::size_t i = 0; i < w && all; ++i) all = component_matches(rule[i], chars[start + i]);
            if (all) return true;
        }
    }
    return false;
}

bool ExcludeRules::is_excluded(std::string_view root, std::string_view path) const {
    if (rules_.empty()) return false;
    const std::size_t below = path_components(root).size();
    const std::vector<std::string> components = path_components(path);
    if (below >= components.size()) return false;
    return match_component_windows(*this, std::span(components).subspan(below));
}

bool ExcludeRules::excludes_parents(std::string_view root, std::string_view path) const {
    if (rules_.empty()) return false;
    const std::size_t below = path_components(root).size();
    const std::vector<std::string> components = path_components(path);
    if (components.size() < below + 2) return false;
    return match_component_windows(*this, std::span(components).subspan(below, components.size() - below - 1));
}

bool ExcludeRules::excludes_child(std::size_t root_components, std::span<const std::string> folder_components,
                                  std::string_view name) const {
    if (rules_.empty()) return false;
    const std::size_t count = folder_components.size() + 1;
    if (root_components >= count) return false;
    const std::u32string last = nfc_chars(name);
    // The folder's own components from its last one back, as a rule asks for them.
    std::vector<std::u32string> before;
    for (const Rule& rule : rules_) {
        const std::size_t w = rule.size();
        if (w > count - root_components || !component_matches(rule.back(), last)) continue;
        bool all = true;
        for (std::size_t i = 1; i < w && all; ++i) {
            while (before.size() < i) before.push_back(nfc_chars(folder_components[count - 2 - before.size()]));
            all = component_matches(rule[w - 1 - i], before[i - 1]);
        }
        if (all) return true;
    }
    return false;
}

SearchExclusions SearchExclusions::compile(std::span<const std::string> entries) {
    SearchExclusions exclusions;
    for (const std::string& entry : entries) {
        // An empty folder entry would hold every path and leave nothing to find.
        if (!entry.empty() && !is_exclusion_pattern(entry)) exclusions.folders.push_back(entry);
    }
    exclusions.rules = ExcludeRules::compile(entries);
    return exclusions;
}

ExclusionFilter::ExclusionFilter(std::string root_folder, std::vector<std::string> nested_folders,
                                 std::vector<std::string> mount_points, PathCheck excluded_check,
                                 PathCheck blocked_check)
    : root(std::move(root_folder)), nested(std::move(nested_folders)), mounts(std::move(mount_points)),
      excluded(std::move(excluded_check)), blocked(std::move(blocked_check)) {}

void ExclusionFilter::compute_real_root() {
    real_root_ = Computing{};
    std::optional<ExclusionVerdict> stopped_by;
    const RealScope remote = RealScope::standard(mounts);
    const AllowsFolder allows = [&](std::string_view folder) {
        const std::string text = base::utf8_lossy(folder);
        if (excluded(text)) stopped_by = ExclusionVerdict::Excluded;
        else if (blocked(text)) stopped_by = ExclusionVerdict::Blocked;
        return !stopped_by;
    };
    const StopsAt stops = [&](std::string_view path) {
        const std::string text = base::utf8_lossy(path);
        for (const std::string& mount : mounts) {
            if (path_within_root(text, mount, remote)) {
                stopped_by = ExclusionVerdict::Skipped;
                return true;
            }
        }
        return false;
    };
    const auto resolved = resolve_path_stepwise(root, allows, stops);
    if (stopped_by) {
        real_root_ = *stopped_by;
    } else if (resolved && *resolved && base::utf8_lossy(**resolved) != root) {
        real_root_ = base::utf8_lossy(**resolved);
    } else {
        real_root_ = NoRealRoot{};
    }
}

ExclusionVerdict ExclusionFilter::verdict(std::string_view path) {
    if (excluded(path)) return ExclusionVerdict::Excluded;
    if (std::holds_alternative<Computing>(real_root_)) std::abort(); // a check reached back into its own filter
    if (std::holds_alternative<NotComputed>(real_root_)) compute_real_root();
    if (const auto* recorded = std::get_if<ExclusionVerdict>(&real_root_)) return *recorded;

    const std::string* real = std::get_if<std::string>(&real_root_);
    std::optional<std::string> alternative;
    if (real) {
        alternative = rebase_path(path, root, *real);
        if (alternative && *alternative == path) alternative.reset();
    }
    if (alternative && excluded(*alternative)) return ExclusionVerdict::Excluded;
    for (const std::string& folder : nested)
        if (strictly_below(folder, root) && at_or_below(path, folder)) return ExclusionVerdict::Skipped;
    if (real) {
        for (const std::string& folder : nested) {
            if (!strictly_below(folder, *real)) continue;
            if (at_or_below(path, folder) || (alternative && at_or_below(*alternative, folder)))
                return ExclusionVerdict::Skipped;
        }
    }
    if (blocked(path)) return ExclusionVerdict::Blocked;
    if (alternative && blocked(*alternative)) return ExclusionVerdict::Blocked;
    return ExclusionVerdict::Included;
}

} // namespace vorna::core
