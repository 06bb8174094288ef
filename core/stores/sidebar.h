// sidebar.json: the sidebar's width and its collapsed sections.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/json/json_record.h"
#include "core/store/store_error.h"

namespace vorna::core {

inline constexpr std::string_view sidebar_save_failed_text = "사이드바 설정을 저장하지 못함: ";

inline constexpr float default_sidebar_width = 224.0F;
inline constexpr float min_sidebar_width = 180.0F;
inline constexpr float max_sidebar_width = 300.0F;

struct SidebarSettings {
    float width = default_sidebar_width;
    std::string collapsed; // section names in sorted order, joined with ","
    bool operator==(const SidebarSettings&) const = default;
};

inline auto json_form(json::Of<SidebarSettings>) {
    return json::record<SidebarSettings>("struct SidebarSettings",
                                         json::field("width", &SidebarSettings::width, json::record_default),
                                         json::field("collapsed", &SidebarSettings::collapsed, json::record_default));
}

// The record, or its defaults when the file is missing or does not read.
SidebarSettings load_sidebar_settings(const std::filesystem::path& path);
// Writes the file whole under the store's lock; an unreadable file there is
// set aside first. A change of what is stored reads and writes in one locked
// step: `change_store_keeping_unreadable`.
std::expected<void, StoreError> write_sidebar_settings(const std::filesystem::path& path,
                                                       const SidebarSettings& settings);

// The width a window works with: 180 to 300, and 224 for a width that is not
// a finite number.
float clamp_sidebar_width(float width);
// The collapsed section names; empty names are dropped.
std::set<std::string> split_collapsed_sections(std::string_view collapsed);
std::string join_collapsed_sections(const std::set<std::string>& sections);

// What one window changed since it last saved: its width when it was set,
// and each section it opened or closed with whether it is now collapsed.
struct SidebarChanges {
    std::optional<float> width;
    std::map<std::string, bool> sections;
    bool empty() const { return !width && sections.empty(); }
};

// Applies one window's changes to the stored record in one locked
// read-modify-write, so that what other windows saved meanwhile (a width, a
// section they collapsed) is kept. A failure is also printed on standard
// error ("사이드바 설정을 저장하지 못함: " and the error).
std::expected<SidebarSettings, StoreError> save_sidebar_changes(const std::filesystem::path& path,
                                                                const SidebarChanges& changes);

} // namespace vorna::core
