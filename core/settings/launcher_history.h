// launcher-history.json: the launcher's usage records, remembered searches
// and hidden suggestions, as the earlier applications kept them and the
// migration carries them over.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json/json_record.h"
#include "core/settings/launcher_usage.h"

namespace vorna::core {

inline constexpr std::string_view launcher_history_file_name = "launcher-history.json";

struct History {
    std::uint32_t version = 1;
    UsageMap uses;
    std::vector<Search> searches;
    std::set<std::string> hidden_suggestions;
    std::optional<std::string> clear_id;
    friend bool operator==(const History&, const History&) = default;
};

// The entries the launcher counts as history: the uses, and the searches by
// name (a content search is not counted).
std::uint64_t history_entry_count(const History& history);

// Written as "version", "uses", "searches" (each "text", "contentHistory"),
// "hiddenSuggestions" and, when set, "clear_id"; every member may be left
// out when read, a search may spell its switch "content" too.
struct HistoryForm {
    std::expected<History, json::JsonError> read(const json::JsonValue& value) const;
    void write(json::JsonWriter& writer, const History& history) const;
};
inline HistoryForm json_form(json::Of<History>) {
    return {};
}

} // namespace vorna::core
