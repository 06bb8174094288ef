// Where the excluded folders really lie. An excluded folder may be a link
// or sit under a mount, and one excluded entry's real place may hide
// another's, so the places are worked out in repeated passes until they no
// longer move. Places found for an entry earlier and no longer found
// (stale) are dropped, unless something still in force leads there.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/scope/real_scope.h"

namespace vorna::content {

// One place an excluded entry (or an earlier place) leads to.
struct LocationPair {
    std::string entry;
    std::string location;
    bool operator==(const LocationPair&) const = default;
};

// The folder's real place, with the other excluded entries and places as stop roots.
using LocationResolver = std::function<core::RootChange(std::string_view folder, std::span<const std::string> others)>;
// Where a walk of the entry ends against the whole list (the entry itself when nowhere else).
using LocationWalker = std::function<std::string(std::string_view entry, std::span<const std::string> list)>;

struct ExclusionLocationInputs {
    std::span<const std::string> exclusions;       // the normalised list in force
    std::span<const std::string> resolved;         // the resolved list in force
    std::span<const LocationPair> locations;       // what the resolver found before
    std::span<const LocationPair> walked;          // what the walks found before
};

struct ExclusionLocations {
    std::vector<std::string> resolved; // still holding the stale places
    std::vector<LocationPair> locations;
    std::vector<LocationPair> walked;
    std::vector<std::string> stale;
};

// Works out the places; keep_going is asked before each question to the resolver.
ExclusionLocations locate_exclusions(const ExclusionLocationInputs& in, const LocationResolver& resolve,
                                     const LocationWalker& walk, const std::function<bool()>& keep_going);

// The result as it is published: stale places dropped, walked pairs kept
// only where both ends are still listed.
void drop_stale_locations(ExclusionLocations& found);

} // namespace vorna::content
