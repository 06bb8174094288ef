// The previous-install marker of previous-install.json: which kinds of data
// were already taken over from a previous install, and what the last run did.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vorna::core {

enum class PreviousInstallItem : std::uint8_t { quick_links = 0, favorites = 1, index = 2, permissions = 3 };

std::string_view previous_install_item_name(PreviousInstallItem item);
std::optional<PreviousInstallItem> previous_install_item_from_name(std::string_view name);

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

} // namespace vorna::core
