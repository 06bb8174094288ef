#include "core/explorer/location.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

Location folder(std::string path) { return {Location::Folder{std::move(path)}}; }
Location tag(std::string name) { return {Location::Tag{std::move(name)}}; }

TEST(LocationSamePlace, ComparesByKindAndKey) {
    const struct {
        Location a;
        Location b;
        bool same;
    } cases[] = {
        {folder("/home/mina/Data"), folder("/home/mina/Data/"), true},
        {folder("C:\\Data"), folder("c:\\data"), true},
        {folder("/Data"), folder("/data"), false},
        {tag("Work"), tag("work"), true},
        {tag("Work"), tag("Home"), false},
        {tag("Work"), folder("Work"), false},
        {{Location::Recent{}}, {Location::Recent{}}, true},
        {{Location::Shared{}}, {Location::Shared{}}, true},
        {{Location::Trash{}}, {Location::Trash{}}, true},
        {{Location::Trash{}}, {Location::Recent{}}, false},
        {{Location::Shared{}}, folder("/"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Location::same_place(c.a, c.b), c.same) << c.a.place.index() << " vs " << c.b.place.index();
        EXPECT_EQ(Location::same_place(c.b, c.a), c.same);
    }
}

} // namespace
} // namespace vorna::core
