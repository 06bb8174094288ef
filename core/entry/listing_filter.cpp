#include "core/entry/listing_filter.h"

#include <optional>

#include "core/entry/file_kind.h"
#include "core/naming/fold.h"

namespace vorna::core {

std::vector<const Entry*> filter_listing_entries(std::span<const Entry> entries, const ListingFilter& filter) {
    std::vector<const Entry*> passed;
    passed.reserve(entries.size());
    if (filter.text.empty() && filter.show_hidden) {
        for (const Entry& entry : entries) passed.push_back(&entry);
        return passed;
    }
    const std::optional<std::string> kind_words =
        filter.text.empty() ? std::nullopt : kind_filter_names(filter.kinds);
    for (const Entry& entry : entries) {
        if (entry.hidden && !filter.show_hidden) continue;
        if (!filter.text.empty()) {
            const bool text_matches = folded_contains(entry.name(), filter.text) ||
                                      folded_contains(entry.display_name().value_or(entry.name()), filter.text);
            if (!text_matches) continue;
            if (kind_words && !kind_matches(entry.name(), !entry.is_file, *kind_words)) continue;
        }
        passed.push_back(&entry);
    }
    return passed;
}

}  // namespace vorna::core
