// The quick links of quicklinks.json: named shortcuts to a path or address
// taken over from the earlier applications.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

struct QuickLink {
    std::string id;                // the source application's identifier; may be empty
    std::string name;
    std::string target;            // a path or an address
    std::string application_path;  // empty: the default application
    std::string icon = "link";
    friend bool operator==(const QuickLink&, const QuickLink&) = default;
};

struct QuickLinks {
    std::vector<QuickLink> items;
    friend bool operator==(const QuickLinks&, const QuickLinks&) = default;
};

enum class QuickLinkField { id, name, target, application_path, icon };

// The field a member name stands for; none for every other name.
std::optional<QuickLinkField> quick_link_field(std::string_view name);

// Appends each incoming link unless the list (with the links appended before
// it) already holds one with the same non-empty id, or one with the same
// name, target and application path. Returns how many were appended.
std::size_t dedup_quick_link_items(std::vector<QuickLink>& list, std::span<const QuickLink> incoming);

} // namespace vorna::core
