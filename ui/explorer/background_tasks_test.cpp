// The listing task's window side: the window's tag map is merged ahead on the
// background executor, and two listings on their way at once both keep their
// tags in it.
#include "ui/explorer/background_tasks.h"

#include <gtest/gtest.h>

#include "core/path/path.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/effects.h"
#include "ui/explorer/explorer_test_harness.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using vorna::testing::TempFolder;

std::vector<std::string> listed_tags(const ExplorerView& view, const std::filesystem::path& file) {
    const auto found = view.effects->listing_tags->find(core::path_key(file.string()));
    return found == view.effects->listing_tags->end() ? std::vector<std::string>{} : found->second;
}

TEST(ListingTask, TwoListingsOnTheirWayAtOnceBothKeepTheirTagsInTheWindowsMap) {
    TempFolder temp;
    temp.make_folder("one");
    temp.make_folder("two");
    const std::filesystem::path a = temp.write_file("one/a.txt", "a");
    const std::filesystem::path b = temp.write_file("two/b.txt", "b");
    ExplorerHarness h(temp / "data");
    ASSERT_TRUE(h.services.tags->set_tags(a.string(), std::vector<std::string>{"Red"}));
    ASSERT_TRUE(h.services.tags->set_tags(b.string(), std::vector<std::string>{"Blue"}));
    // Pane one shows "one", pane two "two".
    const kelv::Entity<ExplorerView> view = h.open((temp / "one").string());
    h.dispatch(view, {core::ScreenCommand::SetLayout{core::PaneLayout::columns2}});
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{(temp / "two").string()}}}});
    h.dispatch(view, {core::ScreenCommand::FocusPane{0}});
    ASSERT_EQ(listed_tags(h.read(view), a), std::vector<std::string>{"Red"});
    ASSERT_EQ(listed_tags(h.read(view), b), std::vector<std::string>{"Blue"});

    // Both folders change; both reloads are asked for before either arrives,
    // so each was merged ahead from the same map.
    ASSERT_TRUE(h.services.tags->set_tags(a.string(), std::vector<std::string>{"Green"}));
    ASSERT_TRUE(h.services.tags->set_tags(b.string(), std::vector<std::string>{"Green", "work"}));
    h.dispatch(view, {core::ScreenCommand::OperationFinished{
                         .select = {}, .folders = {(temp / "one").string(), (temp / "two").string()}, .removed = {}}});
    EXPECT_EQ(listed_tags(h.read(view), a), std::vector<std::string>{"Green"});
    EXPECT_EQ(listed_tags(h.read(view), b), (std::vector<std::string>{"Green", "work"}));
}

} // namespace
} // namespace vorna::ui
