#include "core/settings/quick_links.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

QuickLink link(std::string id, std::string name, std::string target, std::string app = "") {
    return QuickLink{std::move(id), std::move(name), std::move(target), std::move(app)};
}

TEST(QuickLinks, MergeDropsKnownLinks) {
    std::vector<QuickLink> list{link("1", "Docs", "/home/u/Docs"), link("", "Mail", "https://mail")};
    const std::vector<QuickLink> incoming{
        link("9", "Docs", "/home/u/Docs"),          // new id, same name/target/app: dropped
        link("1", "Other", "/other"),               // same non-empty id: dropped
        link("", "Mail", "https://mail2"),          // empty ids, other target: kept
        link("", "Mail", "https://mail", "/usr/bin/app"),  // other application: kept
        link("7", "Seven", "/seven"),
        link("7", "Seven again", "/seven2"),        // id appended just before: dropped
    };
    EXPECT_EQ(dedup_quick_link_items(list, incoming), 3u);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[2].target, "https://mail2");
    EXPECT_EQ(list[3].application_path, "/usr/bin/app");
    EXPECT_EQ(list[4].name, "Seven");
}

} // namespace
} // namespace vorna::core
