// Tags given from the window over a real data folder.
#include <gtest/gtest.h>

#include "core/stores/tag_lists.h"
#include "core/stores/tag_store.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;
using Strings = std::vector<std::string>;

TEST(ApplyTags, AGivenTagIsUsedFirstVisibleAgainAndBlankTextDoesNothing) {
    TempFolder temp;
    ScopedEnv home{"HOME", temp.make_folder("home").string()};
    ExplorerHarness h{temp / "data"};
    temp.write_file("data/explorer/tags-hidden.txt", "Trip\nold");
    temp.write_file("data/explorer/tags-used.txt", "Red\nWork");
    const std::string file = temp.write_file("place/a.txt", "a").string();
    auto view = h.open((temp / "place").string());
    EXPECT_EQ(h.read(view).recent_custom_tags, Strings{"Work"}) << "read when the window opens, colours left out";

    bool applied = false;
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { applied = v.apply_tags({file}, " \n trip\r\n", cx); });
    EXPECT_TRUE(applied);
    EXPECT_EQ(core::TagStore::open(temp / "data/explorer/tags.json").tags_of(file), Strings{"trip"});
    EXPECT_EQ(vorna::testing::read_file(temp / "data/explorer/tags-hidden.txt"), "old");
    EXPECT_EQ(vorna::testing::read_file(temp / "data/explorer/tags-used.txt"), "trip\nRed\nWork");
    EXPECT_EQ(h.read(view).recent_custom_tags, (Strings{"trip", "Work"}));

    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { applied = v.apply_tags({file}, " \r\n ", cx); });
    EXPECT_FALSE(applied);
    EXPECT_EQ(vorna::testing::read_file(temp / "data/explorer/tags-used.txt"), "trip\nRed\nWork");
}

} // namespace
} // namespace vorna::ui
