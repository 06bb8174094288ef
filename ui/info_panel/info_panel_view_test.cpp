// The Info panel in a real window on the kelv test platform: the command
// bar's Info button, selections of real files, the folder count arriving
// from the background, permissions, its buttons, and the cloud row with a
// provider installed for the test.
#include "ui/info_panel/info_panel_view.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "kelv/window/window.h"
#include "platform/desktop/cloud_provider.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/menus/open_menus.h"
#include "ui/sheets/quick_look_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using vorna::testing::TempFolder;

class InfoPanelTest : public ::testing::Test {
  protected:
    TempFolder temp;
    std::filesystem::path work = temp.make_folder("work");
    ExplorerHarness h{temp / "data"};

    // A window tall enough for the whole one-item body; like every window,
    // it starts with the panel shown.
    kelv::Entity<ExplorerView> open_tall() {
        kelv::Entity<ExplorerView> view = h.t.app().new_entity<ExplorerView>(
            [&](ExplorerView::Cx& cx) { return ExplorerView::make({.folder = work.string()}, h.services, cx); });
        h.last_window = h.t.open_view({1000, 1100}, view);
        h.t.run_until_parked();
        return view;
    }
    bool shown(std::string_view id) { return h.t.bounds_of(h.last_window, id).has_value(); }
    // The accessible labels of the nodes whose element id starts with the prefix, in tree order.
    std::vector<std::string> labels(std::string_view prefix) {
        std::vector<std::string> out;
        for (const kelv::AccessibilityNode& node : h.t.window(h.last_window).accessibility_tree().nodes) {
            if (node.element_id.starts_with(prefix)) out.push_back(node.label);
        }
        return out;
    }
    std::string label(std::string_view id) {
        for (const kelv::AccessibilityNode& node : h.t.window(h.last_window).accessibility_tree().nodes) {
            if (node.element_id == id) return node.label;
        }
        return "<no " + std::string(id) + ">";
    }
    void select(const kelv::Entity<ExplorerView>& view, std::initializer_list<std::string_view> names) {
        bool first = true;
        for (std::string_view name : names) {
            const std::vector<std::string> rows = h.row_names(view);
            const auto at = std::ranges::find(rows, name);
            ASSERT_NE(at, rows.end()) << name;
            h.dispatch(view,
                       core::ScreenCommand::SelectRow{static_cast<std::uint64_t>(at - rows.begin()), false, !first});
            first = false;
        }
    }
};

TEST_F(InfoPanelTest, TheInfoButtonShowsThePanelAndItsCloseButtonHidesIt) {
    temp.write_file("work/a.txt", "a");
    auto view = open_tall();
    EXPECT_TRUE(shown("inspector")) << "a new window shows the panel";
    h.t.click_id(h.last_window, "cmd:info");
    EXPECT_FALSE(shown("inspector")) << "hidden: not even an empty column";
    h.t.click_id(h.last_window, "cmd:info");
    EXPECT_TRUE(shown("inspector"));
    EXPECT_TRUE(shown("empty")) << "nothing selected";
    EXPECT_EQ(h.t.bounds_of(h.last_window, "inspector")->size.width, 300);

    select(view, {"a.txt"});
    h.t.click_id(h.last_window, "disclosure");
    EXPECT_FALSE(labels("more").empty()) << "More Info opened";
    h.t.click_id(h.last_window, "inspector-close");
    EXPECT_FALSE(shown("inspector"));
    EXPECT_FALSE(h.read(view).info_panel_visible);
    h.t.click_id(h.last_window, "cmd:info");
    EXPECT_FALSE(labels("more").empty()) << "the disclosure kept its state";
}

TEST_F(InfoPanelTest, AFolderShowsItsCountedSizeCountedAgainOnceChanged) {
    temp.write_file("work/box/one.bin", std::string(1000, 'x'));
    temp.write_file("work/box/deep/two.bin", std::string(234, 'y'));
    for (int i = 0; i < 1232; ++i)
        temp.write_file("work/box/many/f" + std::to_string(i), "");
    temp.make_folder("work/box/closed");
    ASSERT_EQ(::chmod((work / "box/closed").c_str(), 0), 0);
    auto view = open_tall();
    select(view, {"box"});
    // The count ran in the background; the row says what it found.
    const std::vector<std::string> rows = labels("prop");
    const auto size_row =
        std::ranges::find_if(rows, [](const std::string& row) { return row.starts_with("Folder Size: "); });
    ASSERT_NE(size_row, rows.end()) << ::testing::PrintToString(rows);
    EXPECT_NE(size_row->find("KB (1,234 files)"), std::string::npos) << *size_row;
    EXPECT_EQ(size_row->ends_with(", some folders could not be read"), ::geteuid() != 0) << *size_row;
    EXPECT_TRUE(shown("permissions")) << "a folder in a folder gets its permissions";

    // A file added changes the folder's time: the next listing counts it again.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    temp.write_file("work/box/added.bin", "z");
    ASSERT_EQ(::utimensat(AT_FDCWD, (work / "box").c_str(), times, 0), 0);
    h.dispatch(view, core::ScreenCommand::Refresh{});
    const std::vector<std::string> again = labels("prop");
    EXPECT_NE(std::ranges::find_if(
                  again, [](const std::string& row) { return row.find("(1,235 files)") != std::string::npos; }),
              again.end())
        << ::testing::PrintToString(again);
    ASSERT_EQ(::chmod((work / "box/closed").c_str(), 0700), 0);
}

TEST_F(InfoPanelTest, PermissionRowsShowTheLevelsAndOpenTheirMenu) {
    const std::filesystem::path notes = temp.write_file("work/notes.txt", "n");
    ASSERT_EQ(::chmod(notes.c_str(), 0640), 0);
    std::filesystem::create_symlink(notes, work / "link.txt");
    auto view = open_tall();
    select(view, {"notes.txt"});
    EXPECT_EQ(label("perm:소유자"), "Owner permission: Read & Write");
    EXPECT_EQ(label("perm:그룹"), "Group permission: Read Only");
    EXPECT_EQ(label("perm:그 밖의 사용자"), "Everyone Else permission: No Access");
    EXPECT_FALSE(shown("permissions-note"));
    h.t.click_id(h.last_window, "perm:그룹");
    ASSERT_TRUE(h.read(view).menus->context_menu.has_value()) << "the group's menu";
    const std::vector<core::ContextMenuItem>& items = h.read(view).menus->context_menu->items;
    const auto write = std::ranges::find_if(
        items, [](const core::ContextMenuItem& entry) { return entry.label.text == "Read & Write"; });
    ASSERT_NE(write, items.end());
    const std::size_t index = static_cast<std::size_t>(write - items.begin());
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        activate_context_menu_item(v, index, h.t.window(h.last_window), cx);
    });
    struct stat status {};
    ASSERT_EQ(::stat(notes.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0660u) << "the group may write now";
    EXPECT_EQ(label("perm:그룹"), "Group permission: Read & Write");

    select(view, {"link.txt"});
    EXPECT_TRUE(shown("inspector-body"));
    EXPECT_FALSE(shown("permissions")) << "a link gets no section";
}

TEST_F(InfoPanelTest, SeveralItemsShowTheirCountSizeAndFirstEight) {
    for (int i = 0; i < 1233; ++i)
        temp.write_file("work/f" + std::to_string(i) + ".txt", std::string(100, 'x'));
    temp.make_folder("work/sub");
    auto view = open_tall();
    select(view, {"f0.txt", "sub"});
    EXPECT_EQ(label("title"), "2 items");
    EXPECT_EQ(label("subtitle"), "100 bytes · 1 folder") << "files with a size add it; folders are counted";
    EXPECT_TRUE(shown("picked:1"));
    EXPECT_FALSE(shown("picked:2"));
    EXPECT_FALSE(shown("more-count"));

    h.t.key(h.last_window, "ctrl-a");
    EXPECT_EQ(label("title"), "1,234 items") << "grouped in every language";
    EXPECT_TRUE(shown("picked:7"));
    EXPECT_FALSE(shown("picked:8"));
    EXPECT_EQ(label("more-count"), "and 1226 more") << "not grouped";
}

// The window's pass over the rows, with every row picked and with some.
TEST(InfoSelection, CountsThePickedRowsInRowOrder) {
    std::vector<core::Entry> entries;
    for (int i = 0; i < 12; ++i) {
        core::Entry entry = core::Entry::make("/w/f" + std::to_string(10 + i), i % 4 != 3);
        if (i % 4 == 0) entry.size = 1u << i; // the others have none, or are folders
        entries.push_back(std::move(entry));
    }
    core::View listing; // folders first: f13, f17, f21, then the files by name
    listing.replace_entries(std::move(entries));
    const auto names = [](const InfoSelection& s) {
        std::vector<std::string> out;
        for (const core::Entry& e : s.first) out.emplace_back(e.name());
        return out;
    };

    listing.select_all();
    InfoSelection all = info_selection_of(listing);
    EXPECT_EQ(all.count, 12u);
    EXPECT_EQ(all.folders, 3u);
    EXPECT_EQ(all.file_bytes, 0x111u);
    EXPECT_EQ(all.first_position, 0u);
    EXPECT_EQ(names(all), (std::vector<std::string>{"f13", "f17", "f21", "f10", "f11", "f12", "f14", "f15"}));

    listing.select(0, false, true); // f13 off
    listing.select(3, false, true); // f10 off
    InfoSelection some = info_selection_of(listing);
    EXPECT_EQ(some.count, 10u);
    EXPECT_EQ(some.folders, 2u);
    EXPECT_EQ(some.file_bytes, 0x110u);
    EXPECT_EQ(some.first_position, 1u);
    EXPECT_EQ(names(some), (std::vector<std::string>{"f17", "f21", "f11", "f12", "f14", "f15", "f16", "f18"}));

    // A filter drops rows, and the listing drops their keys from the selection.
    listing.select_all();
    listing.set_filter("f2");
    InfoSelection filtered = info_selection_of(listing);
    EXPECT_EQ(filtered.count, 2u);
    EXPECT_EQ(names(filtered), (std::vector<std::string>{"f21", "f20"}));
}

// A provider that manages the items under one folder and reads them from a map.
class TestCloud final : public core::CloudProvider {
  public:
    explicit TestCloud(std::string root) : root_(std::move(root)) {}
    bool is_available() const override { return true; }
    bool handles(std::string_view path) const override { return path.starts_with(root_); }
    core::CloudStatus status(std::string_view path) const override {
        return path.ends_with("remote.txt") ? core::CloudStatus::offline : core::CloudStatus::local;
    }
    std::expected<void, base::OsError> download(std::string_view) const override { return {}; }
    std::optional<std::string> download_error(std::string_view) const override { return std::nullopt; }

  private:
    std::string root_;
};

TEST_F(InfoPanelTest, TheCloudRowFollowsTheInstalledProvider) {
    temp.write_file("work/remote.txt", "r");
    auto view = open_tall();
    select(view, {"remote.txt"});
    EXPECT_FALSE(shown("inspector-cloud")) << "this platform's provider reads nothing";

    platform::install_cloud_provider(std::make_shared<TestCloud>(work.string()));
    h.update(view, [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
    EXPECT_TRUE(shown("inspector-cloud-action")) << "online only: Download Now";
    // The download is accepted but the item stays online only: 900 checks, 2 s apart.
    h.t.click_id(h.last_window, "inspector-cloud-action");
    EXPECT_FALSE(shown("inspector-cloud-action")) << "downloading";
    for (int i = 0; i < 900 && !h.read(view).sheets->notice; ++i) {
        h.t.advance_clock(std::chrono::seconds(2));
        h.t.run_until_parked();
    }
    EXPECT_EQ(h.read(view).sheets->notice.value_or("<none>"),
              "The download has not finished yet. Try again in a while.");
    EXPECT_TRUE(shown("inspector-cloud-action")) << "online only again";
    h.t.advance_clock(std::chrono::seconds(4));
    h.t.run_until_parked();
    EXPECT_FALSE(h.read(view).sheets->notice.has_value()) << "the notice goes after 4 seconds";
    platform::install_cloud_provider(std::make_shared<platform::UnavailableCloudProvider>());
}

TEST_F(InfoPanelTest, OpenEntersAFolderAndQuickLookShowsTheItem) {
    temp.write_file("work/box/inner.txt", "inside");
    auto view = open_tall();
    select(view, {"box"});
    h.t.click_id(h.last_window, "inspector-quick-look");
    ASSERT_TRUE(h.read(view).sheet && h.read(view).sheet->is<sheet::QuickLook>());
    EXPECT_EQ(labels("quick-look-name"), std::vector<std::string>{"inner.txt"});
    h.t.key(h.last_window, "space");
    EXPECT_FALSE(h.read(view).sheet.has_value()) << "Space closes Quick Look";

    h.t.click_id(h.last_window, "inspector-open");
    EXPECT_EQ(h.location(view), (work / "box").string());
    select(view, {"inner.txt"});
    h.t.click_id(h.last_window, "inspector-quick-look");
    EXPECT_EQ(label("quick-look-text"), "inside");
}

} // namespace
} // namespace vorna::ui
