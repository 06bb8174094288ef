// Working out where excluded folders really lie, over a resolver and a walk
// whose answers each case gives, so that the passes and the stale places
// can be followed exactly.
#include "content/service/exclusion_locations.h"

#include <algorithm>
#include <map>
#include <ostream>

#include <gtest/gtest.h>

namespace vorna::content {
namespace {

using Kind = core::RootChange::Kind;
using Pairs = std::vector<LocationPair>;
using List = std::vector<std::string>;

} // namespace

// Shown in failures as text.
void PrintTo(const LocationPair& pair, std::ostream* out) { *out << pair.entry << " -> " << pair.location; }

namespace {

core::RootChange changed(std::string path) { return {Kind::Changed, std::move(path)}; }

bool lists(std::span<const std::string> others, std::string_view path) {
    return std::ranges::find(others, path) != others.end();
}

struct Case {
    const char* name;
    List exclusions, resolved;
    Pairs locations, walked;
    LocationResolver resolve;
    std::map<std::string, std::string> walks; // entry -> where its walk ends
    // Expected, after the stale places are dropped.
    List want_resolved;
    Pairs want_locations, want_walked;
    List want_stale;
    bool stop = false;
};

TEST(LocateExclusions, PlacesSettleOverPassesAndStalePlacesGo) {
    int flips = 0;
    const std::vector<Case> cases{
        {.name = "a link is led to its target",
         .exclusions = {"/x/link"},
         .resolved = {"/x/link"},
         .resolve = [](std::string_view, auto) { return changed("/data/real"); },
         .walks = {{"/x/link", "/data/real"}},
         .want_resolved = {"/x/link", "/data/real"},
         .want_locations = {{"/x/link", "/data/real"}},
         .want_walked = {{"/x/link", "/data/real"}}},
        {.name = "a re-pointed link leaves its old place, also the one its earlier walk found",
         .exclusions = {"/x/link"},
         .resolved = {"/x/link", "/data/real"},
         .locations = {{"/x/link", "/data/real"}},
         .walked = {{"/x/link", "/data/real"}},
         .resolve = [](std::string_view, auto) { return changed("/data/other"); },
         .walks = {{"/x/link", "/data/other"}},
         .want_resolved = {"/x/link", "/data/other"},
         .want_locations = {{"/x/link", "/data/other"}},
         .want_walked = {{"/x/link", "/data/other"}},
         .want_stale = {"/data/real"}},
        {.name = "a link that leads nowhere now keeps its place",
         .exclusions = {"/x/link"},
         .resolved = {"/x/link", "/data/real"},
         .locations = {{"/x/link", "/data/real"}},
         .walked = {{"/x/link", "/data/real"}},
         .resolve = [](std::string_view, auto) { return core::RootChange{}; },
         .want_resolved = {"/x/link", "/data/real"},
         .want_locations = {{"/x/link", "/data/real"}},
         .want_walked = {{"/x/link", "/data/real"}}},
        {.name = "an old place that is itself excluded by name is not stale",
         .exclusions = {"/x/link", "/data/real"},
         .resolved = {"/x/link", "/data/real"},
         .locations = {{"/x/link", "/data/real"}},
         .resolve = [](std::string_view folder,
                       auto) { return folder == "/x/link" ? changed("/data/other") : core::RootChange{Kind::Same}; },
         .want_resolved = {"/x/link", "/data/real", "/data/other"},
         .want_locations = {{"/x/link", "/data/other"}}},
        {.name = "a place found for one entry moves another's: passes repeat until they agree",
         .exclusions = {"/a", "/b"},
         .resolved = {"/a", "/b"},
         .resolve = [](std::string_view folder, std::span<const std::string> others) {
             if (folder == "/b") return changed("/m");
             return changed(lists(others, "/m") ? "/m/a" : "/n/a");
         },
         // The first pass's "/n/a" never reaches the list.
         .want_resolved = {"/a", "/b", "/m/a", "/m"},
         .want_locations = {{"/a", "/m/a"}, {"/b", "/m"}}},
        {.name = "answers that never settle keep the places known before and every place seen",
         .exclusions = {"/a"},
         .resolved = {"/a", "/old"},
         .locations = {{"/a", "/old"}},
         .resolve = [&flips](std::string_view, auto) { return changed("/p" + std::to_string(flips++ % 2)); },
         .want_resolved = {"/a", "/old", "/p0", "/p1"},
         .want_locations = {{"/a", "/old"}}},
        {.name = "name patterns and nested entries are never resolved",
         .exclusions = {"node_modules", "/a", "/a/b"},
         .resolved = {"node_modules", "/a", "/a/b"},
         .resolve = [](std::string_view folder, auto) {
             EXPECT_EQ(folder, "/a");
             return core::RootChange{Kind::Same};
         },
         .want_resolved = {"node_modules", "/a", "/a/b"}},
        {.name = "a stopped refresh answers nothing and keeps what it knew",
         .exclusions = {"/x/link"},
         .resolved = {"/x/link", "/data/real"},
         .locations = {{"/x/link", "/data/real"}},
         .resolve = [](std::string_view, auto) { return changed("/data/other"); },
         .want_resolved = {"/x/link", "/data/real"},
         .want_locations = {{"/x/link", "/data/real"}},
         .stop = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto walk = [&c](std::string_view entry, std::span<const std::string>) {
            const auto found = c.walks.find(std::string(entry));
            return found == c.walks.end() ? std::string(entry) : found->second;
        };
        ExclusionLocations found = locate_exclusions({c.exclusions, c.resolved, c.locations, c.walked}, c.resolve,
                                                     walk, [&c] { return !c.stop; });
        EXPECT_EQ(found.stale, c.want_stale);
        drop_stale_locations(found);
        EXPECT_EQ(found.resolved, c.want_resolved);
        EXPECT_EQ(found.locations, c.want_locations);
        EXPECT_EQ(found.walked, c.want_walked);
    }
}

} // namespace
} // namespace vorna::content
