// The quick links of quicklinks.json: named shortcuts to a path or address
// taken over from the earlier applications.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"

namespace vorna::core {

// The icon of a quick link whose file names none.
inline constexpr std::string_view default_link_type = "link";

struct QuickLink {
    std::string id; // the source application's identifier; may be empty
    std::string name;
    std::string target;           // a path or an address
    std::string application_path; // empty: the default application
    std::string icon{default_link_type};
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

inline constexpr std::string_view quick_links_file_name = "quicklinks.json";

inline auto json_form(json::Of<QuickLink>) {
    using json::field;
    return json::record<QuickLink>("struct QuickLink", field("id", &QuickLink::id, ""),
                                   field("name", &QuickLink::name, ""), field("target", &QuickLink::target, ""),
                                   field("application_path", &QuickLink::application_path, ""),
                                   field("icon", &QuickLink::icon, std::string(default_link_type)));
}

inline auto json_form(json::Of<QuickLinks>) {
    return json::record<QuickLinks>("struct QuickLinks", json::field("items", &QuickLinks::items));
}

// The links of the file; none when it is missing or does not read (the
// error is dropped). Both names are in use.
std::vector<QuickLink> load_quick_links(const std::filesystem::path& path);
inline std::vector<QuickLink> load_quick_links_or_empty(const std::filesystem::path& path) {
    return load_quick_links(path);
}

} // namespace vorna::core
