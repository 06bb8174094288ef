// An arriving listing's rows made off the window thread. When a tab asks
// for a listing, the window notes the settings the rows will be built with
// (`Screen::listing_shape`); the background task that reads the folder then
// filters, sorts and groups the entries into a finished `View` with them.
// The reducer swaps that view in when the tab's settings are still the
// same, and otherwise builds the rows again with the settings of the moment,
// so the result never depends on which way it went.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/entry/entry.h"
#include "core/listing/listing_view.h"

namespace vorna::core {

// The settings of a View that decide its rows.
struct ListingShape {
    ColumnKind sort_key = ColumnKind::name;
    bool ascending = true;
    bool recent_order = false;
    bool show_hidden = false;
    KindSet kinds = 0;
    ViewGrouping grouping = ViewGrouping::None;
    std::string filter; // trimmed
    std::int64_t utc_offset = 0;

    void apply_to(View& view) const;
    friend bool operator==(const ListingShape&, const ListingShape&) = default;
};

// A listing's finished view and the shape it was built with. Once the
// reducer has taken the view, `view` holds the content it replaced, so
// that the last owner of this record frees the old entries wherever it
// runs.
struct BuiltListing {
    ListingShape shape;
    View view;
    // A reload's selection as noted at the request, carried over to `view`.
    std::optional<View::CarriedSelection> carried;
    bool taken = false; // a copy of the command arriving again finds the rows shown already
};

// The rows of `entries` in `shape`, sorted by tags with `tags`; with the
// `image` of the selection of the view they will replace (`Screen::
// listing_selection_image`), what of that selection remains on them;
// `title_keys`, the entries' titles keyed as they were read, serve the sort.
std::shared_ptr<BuiltListing> build_listing(ListingShape shape, std::vector<Entry> entries, TagsByPathKey tags,
                                            const View::SelectionImage* image = nullptr,
                                            std::shared_ptr<const NaturalKeys> title_keys = nullptr);

} // namespace vorna::core
