// A previous install's profile taken over once per item: the marker of
// previous-install.json (which items are done, what the last run did), the
// parsers of the profile's files and the import into the stores.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/json/unit_variant_form.h"
#include "core/settings/quick_links.h"
#include "core/store/store_error.h"

namespace vorna::core {

enum class PreviousInstallItem : std::uint8_t { quick_links = 0, favorites = 1, index = 2, permissions = 3 };

inline auto json_form(json::Of<PreviousInstallItem>) {
    return json::unit_variant_form<PreviousInstallItem>("enum PreviousInstallItem",
                                                  {{"quick_links", PreviousInstallItem::quick_links},
                                                   {"favorites", PreviousInstallItem::favorites},
                                                   {"index", PreviousInstallItem::index},
                                                   {"permissions", PreviousInstallItem::permissions}});
}

struct PreviousInstallReport {
    std::uint64_t quick_links = 0;
    std::uint64_t favorites = 0;
    std::uint64_t index_folders = 0;
    std::uint64_t index_excluded = 0;
    bool full_disk_access_asked = false;
    std::vector<PreviousInstallItem> kept;
    friend bool operator==(const PreviousInstallReport&, const PreviousInstallReport&) = default;
};

struct Marker {
    std::vector<PreviousInstallItem> done;
    PreviousInstallReport report;
    friend bool operator==(const Marker&, const Marker&) = default;
};

inline constexpr std::string_view previous_install_file_name = "previous-install.json";

// QuickLinks, Favorites, Index or Permissions, as log lines show an item.
std::string_view previous_install_item_display_name(PreviousInstallItem item);
// The items as "[QuickLinks, Index]".
std::string previous_install_items_text(std::span<const PreviousInstallItem> items);

// What the start-up step read of a previous install's profile folder.
struct PreviousInstallSource {
    std::vector<QuickLink> quick_links;
    std::vector<std::string> index_roots;
    std::vector<std::string> index_excluded; // folders and name patterns in one list
    std::vector<PreviousInstallItem> unreadable;
    std::vector<std::string> read_sources; // for the log
    std::optional<std::vector<std::string>> favorites;
    bool full_disk_access_asked = false;
    std::optional<bool> index_completion_notification;
};

// The profile's favourites: a JSON array of strings; absolute paths without
// trailing separators, repeats (`path_text_eq`) once.
std::expected<std::vector<std::string>, std::string> parse_legacy_favorites(std::string_view text);
// The profile's quick links, members in either spelling (or positional):
// blank names or targets dropped, ids lower-cased, texts trimmed, icons other
// than the seven known ones "link".
std::expected<std::vector<QuickLink>, std::string> parse_legacy_quick_links(std::string_view text);
struct LegacyIndexLists {
    std::vector<std::string> roots;
    std::vector<std::string> excluded;
    friend bool operator==(const LegacyIndexLists&, const LegacyIndexLists&) = default;
};
// The index folders ("roots", path objects allowed) and exclusions of a JSON text.
std::expected<LegacyIndexLists, std::string> parse_legacy_index_settings(std::string_view text);

// The marker of the data folder; nothing done when it is missing or does not read.
Marker load_previous_install_marker(const std::filesystem::path& data_folder);
// The items not yet done, in item order.
std::vector<PreviousInstallItem> pending_previous_install_items(const std::filesystem::path& data_folder);

// Merges the source into the stores, item by item, and records the items
// finished. An unreadable item, or one whose store does not read, stays
// pending; an existing favourites store is kept. The first write that fails
// ends the import with its error, the marker unchanged.
std::expected<PreviousInstallReport, StoreError> import_previous_install(const std::filesystem::path& data_folder,
                                                                         const PreviousInstallSource& source,
                                                                         std::span<const PreviousInstallItem> items);

inline auto json_form(json::Of<PreviousInstallReport>) {
    using R = PreviousInstallReport;
    using json::field;
    return json::record<R>("struct Report", field("quick_links", &R::quick_links, 0u),
                           field("favorites", &R::favorites, 0u), field("index_folders", &R::index_folders, 0u),
                           field("index_excluded", &R::index_excluded, 0u),
                           field("full_disk_access_asked", &R::full_disk_access_asked, false),
                           field("kept", &R::kept, json::record_default));
}

inline auto json_form(json::Of<Marker>) {
    return json::record<Marker>("struct Marker", json::field("done", &Marker::done, json::record_default),
                                json::field("report", &Marker::report, json::record_default));
}

} // namespace vorna::core
