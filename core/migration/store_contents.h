// The bytes of each store the legacy import creates, built from the legacy
// data alone (an existing store is never read or merged): pretty JSON in the
// store's own form, or plain text for the used tags.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/migration/legacy_data.h"
#include "core/migration/snapshot_adoption.h"

namespace vorna::core {

// settings.json: the legacy shortcuts (a missing one without a key and on),
// the categories (all on when missing), the default search sites, the
// system language and theme.
ImportContent settings_content(const LegacyData& data);

// One store of a single legacy section.
struct StoreTarget {
    SnapshotSection section;
    std::string_view target; // below the data folder
    // The content; none when the data does not hold the section.
    std::optional<ImportContent> (*build)(const LegacyData& data);
};

// The nine stores in the order the import writes them: launcher history,
// quick links, favourites, sidebar, explorer shortcuts, view state, tags,
// used tags, index settings.
std::span<const StoreTarget> store_targets();

} // namespace vorna::core
