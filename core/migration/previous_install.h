// The previous-install marker of previous-install.json: which kinds of data
// were already taken over from a previous install, and what the last run did.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/json/unit_variant_form.h"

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
