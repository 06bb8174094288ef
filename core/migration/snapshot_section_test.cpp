#include "core/migration/snapshot_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vorna::core {
namespace {

TEST(SnapshotSections, NamesAndFields) {
    auto names = snapshot_section_names();
    ASSERT_EQ(names.size(), snapshot_section_count);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(snapshot_section_by_name(names[i]), static_cast<SnapshotSection>(i));
    EXPECT_EQ(snapshot_section_by_name("Favorites"), std::nullopt);

    struct Case {
        std::string_view name;
        SnapshotField field;
    };
    const Case cases[] = {
        {"contentShortcut", SnapshotField::contentShortcut}, {"indexLive", SnapshotField::indexLive},
        {"workspaces", SnapshotField::workspaces},           {"sidebar", SnapshotField::other},
        {"indexlive", SnapshotField::other},                 {"source", SnapshotField::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(snapshot_field_from_str(c.name), c.field) << c.name;
        std::vector<std::uint8_t> bytes(c.name.size());
        std::memcpy(bytes.data(), c.name.data(), c.name.size());
        EXPECT_EQ(snapshot_field_from_name(bytes), c.field) << c.name;
    }
}

} // namespace
} // namespace vorna::core
