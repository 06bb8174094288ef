// The usage records of the launcher history: how often and when an item was
// chosen and after which queries, in the program's own form (Use) and in the
// earlier macOS application's form (MacUse), and a remembered search.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>

#include "core/json/json_record.h"

namespace vorna::core {

// Query text to count, ordered by the bytes of the text.
using QueryCounts = std::map<std::string, std::uint32_t>;

struct Use {
    std::uint32_t count = 0;
    double last = 0; // seconds since 1970-01-01 UTC
    QueryCounts queries;
    friend bool operator==(const Use&, const Use&) = default;
};

struct MacUse {
    std::uint32_t count = 0;
    std::optional<double> last; // seconds since 2001-01-01 UTC
    QueryCounts queries;
    friend bool operator==(const MacUse&, const MacUse&) = default;
};

// Item key to usage record, ordered by the bytes of the key.
using UsageMap = std::map<std::string, Use>;
using MacUsageMap = std::map<std::string, MacUse>;

// Seconds from 1970-01-01 to 2001-01-01.
inline constexpr double mac_epoch_offset = 978307200.0;
// The time given to an entry the macOS history never stamped.
inline constexpr double mac_use_never = -62135769600.0;

Use use_from_mac_use(const MacUse& mac);

// One remembered search of the launcher.
struct Search {
    std::string text;
    bool content = false; // a content search rather than a name search
    friend bool operator==(const Search&, const Search&) = default;
};

inline auto json_form(json::Of<Use>) {
    return json::record<Use>("struct Use", json::field("count", &Use::count), json::field("last", &Use::last),
                             json::field("queries", &Use::queries, json::record_default));
}

inline auto json_form(json::Of<MacUse>) {
    return json::record<MacUse>("struct MacUse", json::field("count", &MacUse::count, 0u),
                                json::field("last", &MacUse::last),
                                json::field("queries", &MacUse::queries, json::record_default));
}

// Written as "text" then "content"; "contentHistory", the name the earlier
// applications used for the switch, is read as "content".
struct SearchForm {
    std::expected<Search, json::JsonError> read(const json::JsonValue& value) const;
    void write(json::JsonWriter& writer, const Search& search) const;
};
inline SearchForm json_form(json::Of<Search>) {
    return {};
}

// A search as the earlier applications' history holds it: there the switch
// is "contentHistory" (the current name is read too), so a record with
// neither is missing "contentHistory".
struct EarlierSearch {
    Search search;
    bool operator==(const EarlierSearch&) const = default;
};
struct EarlierSearchForm {
    std::expected<EarlierSearch, json::JsonError> read(const json::JsonValue& value) const;
    void write(json::JsonWriter& writer, const EarlierSearch& earlier) const;
};
inline EarlierSearchForm json_form(json::Of<EarlierSearch>) {
    return {};
}

// Null as none, otherwise a Search record.
std::expected<std::optional<Search>, json::JsonError> json_read_optional_search(const json::JsonValue& value);

} // namespace vorna::core
