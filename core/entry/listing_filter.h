#pragma once
// The filter the listing views apply to a list of entries.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/entry/entry.h"

namespace vorna::core {

struct ListingFilter {
    std::string text;
    bool show_hidden = false;
    // Kind selection bits: 1 app, 2 folder, 4 document, 8 pdf, 16 image,
    // 32 video, 64 audio, 128 archive. Consulted only with a filter text.
    std::uint16_t kinds = 0;
};

// The entries that pass, in their order, as pointers into `entries`: a large
// listing is filtered and sorted without copying a record.
std::vector<const Entry*> filter_listing_entries(std::span<const Entry> entries, const ListingFilter& filter);

}  // namespace vorna::core
