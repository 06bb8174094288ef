#include "core/stores/tag_editing.h"

#include <algorithm>
#include <mutex>

#include "core/naming/fold.h"
#include "core/naming/natural_order.h"
#include "core/stores/tag_names.h"

namespace vorna::core {

namespace {

// Two windows applying changes to one item must not interleave their
// read, write and read-back.
std::mutex& tag_write_lock() {
    static std::mutex lock;
    return lock;
}

bool holds_folded(std::span<const std::string> names, const std::string& folded) {
    return std::ranges::any_of(names, [&](const std::string& name) { return fold_text(name) == folded; });
}

void sort_naturally(std::vector<std::pair<std::string, std::size_t>>& tally) {
    std::ranges::stable_sort(tally, [](const auto& a, const auto& b) { return natural_compare(a.first, b.first) < 0; });
}

} // namespace

std::vector<TagFailure> apply_tag_changes(TagSource& source, std::span<const std::string> paths,
                                          std::span<const std::string> add, std::span<const std::string> remove) {
    std::vector<std::string> adding;
    for (const std::string& name : add) {
        std::string cleaned = clean_tag_name(name);
        if (!cleaned.empty()) adding.push_back(std::move(cleaned));
    }
    std::vector<std::string> removing_folded;
    for (const std::string& name : remove) removing_folded.push_back(fold_text(name));
    const auto removed = [&](const std::string& tag) {
        return std::ranges::find(removing_folded, fold_text(tag)) != removing_folded.end();
    };

    std::vector<TagFailure> failures;
    for (const std::string& path : paths) {
        std::lock_guard lock(tag_write_lock());
        auto current = source.tags_of(path);
        if (!current) {
            failures.push_back({path, current.error().display_text()});
            continue;
        }
        std::vector<std::string> next;
        for (const std::string& tag : *current) {
            if (!removed(tag)) next.push_back(tag);
        }
        for (const std::string& name : adding) {
            if (!holds_folded(next, fold_text(name))) next.push_back(name);
        }
        if (next == *current) continue;
        if (auto written = source.set_tags(path, next); !written) {
            failures.push_back({path, written.error().display_text()});
            continue;
        }
        auto stored = source.tags_of(path);
        if (!stored) {
            failures.push_back({path, stored.error().display_text()});
            continue;
        }
        const bool added_all =
            std::ranges::all_of(adding, [&](const std::string& name) { return holds_folded(*stored, fold_text(name)); });
        const bool removed_all = std::ranges::none_of(*stored, removed);
        if (!added_all || !removed_all) failures.push_back({path, std::string(tags_not_saved_text)});
    }
    return failures;
}

TagTally tags_of_selection(const TagSource& source, std::span<const std::string> paths) {
    std::vector<std::pair<std::string, std::size_t>> tally; // spelling as first met, count
    std::vector<std::string> tally_folded;
    for (const std::string& path : paths) {
        const std::vector<std::string> tags = source.tags_of(path).value_or(std::vector<std::string>{});
        std::vector<std::string> seen;
        for (const std::string& tag : tags) {
            std::string folded = fold_text(tag);
            if (std::ranges::find(seen, folded) != seen.end()) continue;
            seen.push_back(folded);
            if (auto at = std::ranges::find(tally_folded, folded); at != tally_folded.end()) {
                ++tally[static_cast<std::size_t>(at - tally_folded.begin())].second;
            } else {
                tally.emplace_back(tag, 1);
                tally_folded.push_back(std::move(folded));
            }
        }
    }
    sort_naturally(tally);
    TagTally result;
    for (auto& [name, count] : tally) (count == paths.size() ? result.on_all : result.on_some).push_back(std::move(name));
    return result;
}

std::vector<std::string> tag_suggestions(const TagSource& source, std::span<const std::string> first) {
    std::vector<std::string> kept;
    std::vector<std::string> kept_folded;
    const auto offer = [&](const std::string& name) {
        if (name.empty()) return;
        std::string folded = fold_text(name);
        if (std::ranges::find(kept_folded, folded) != kept_folded.end()) return;
        kept.push_back(name);
        kept_folded.push_back(std::move(folded));
    };
    for (const std::string& name : first) offer(name);
    for (const std::string& name : source.known_tags()) offer(name);
    for (const std::string& name : english_color_names()) offer(name);
    return kept;
}

} // namespace vorna::core
