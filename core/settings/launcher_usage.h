// The usage records of the launcher history: how often and when an item was
// chosen and after which queries, in the program's own form (Use) and in the
// earlier macOS application's form (MacUse), and a remembered search.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vorna::core {

// Query text to count, ordered by the bytes of the text.
using QueryCounts = std::map<std::string, std::uint32_t>;

struct Use {
    std::uint32_t count = 0;
    double last = 0;  // seconds since 1970-01-01 UTC
    QueryCounts queries;
    friend bool operator==(const Use&, const Use&) = default;
};

struct MacUse {
    std::uint32_t count = 0;
    std::optional<double> last;  // seconds since 2001-01-01 UTC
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
    bool content = false;  // a content search rather than a name search
    friend bool operator==(const Search&, const Search&) = default;
};

} // namespace vorna::core
