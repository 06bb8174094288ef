#include "core/workspace/saved_workspaces.h"

#include <cstdlib>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "core/store/json_store.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using vorna::testing::read_file;
class SavedWorkspacesFileTest : public vorna::testing::TempFolderTest {};

Location folder(std::string path) { return Location{Location::Folder{std::move(path)}}; }

SavedPane pane_of(std::vector<Location> tabs, std::uint64_t active = 0) {
    return SavedPane{.tabs = std::move(tabs), .active = active};
}

SavedWorkspace entry(std::uint64_t id, std::string name, std::vector<SavedPane> panes,
                     PaneLayout layout = PaneLayout::single, std::uint64_t active_pane = 0) {
    return SavedWorkspace{
        .id = id, .name = std::move(name), .layout = layout, .panes = std::move(panes), .active_pane = active_pane};
}

TEST(SavedWorkspacesJson, ReadsEveryAcceptedFormOfALocationAndLayout) {
    const auto store = json::from_json_slice<SavedWorkspaces>(R"({"unknown": [1], "items": [
        {"id": 1, "name": "A", "layout": {"grid": null}, "extra": {}, "active_pane": 0, "panes": [
            {"tabs": [{"value": "/x", "type": "folder"}, {"type": "recent", "value": null}, {"type": "shared"},
                      ["trash", null], ["tag", "red"]], "active": 4}]},
        [2, "B", "rows2", [[[["folder", "/y"]], 0]], 0]]})");
    ASSERT_TRUE(store) << store.error().text();
    EXPECT_EQ(store->next_id, 0u);
    ASSERT_EQ(store->items.size(), 2u);
    EXPECT_EQ(store->items[0].layout, PaneLayout::grid);
    EXPECT_EQ(store->items[0].panes[0].tabs,
              (std::vector<Location>{folder("/x"), Location{Location::Recent{}}, Location{Location::Shared{}},
                                     Location{Location::Trash{}}, Location{Location::Tag{"red"}}}));
    EXPECT_EQ(store->items[1], entry(2, "B", {pane_of({folder("/y")})}, PaneLayout::rows2));

    const auto bare = json::from_json_slice<SavedWorkspaces>("[[], 7]");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->next_id, 7u);
}

TEST(SavedWorkspacesJson, RefusesDocumentsThatBreakTheRules) {
    const std::string valid_pane = R"({"tabs": [{"type": "trash"}], "active": 0})";
    const auto with_pane = [&](std::string pane) {
        return R"({"items": [{"id": 1, "name": "A", "layout": "single", "panes": [)" + pane +
               R"(], "active_pane": 0}]})";
    };
    struct Case {
        std::string document;
        std::string error;
    };
    const Case cases[] = {
        {"", "EOF"},
        {with_pane(R"({"tabs": [{"type": "recent", "value": "x"}], "active": 0})"), "invalid type"},
        {with_pane(R"({"tabs": [{"type": "folder"}], "active": 0})"), "missing field `value`"},
        {with_pane(R"({"tabs": [{"value": "/x"}], "active": 0})"), "missing field `type`"},
        {with_pane(R"({"tabs": [{"type": "Folder", "value": "/x"}], "active": 0})"),
         "unknown variant `Folder`, expected one of `folder`, `recent`, `shared`, `trash`, `tag`"},
        {with_pane(R"({"tabs": [{"type": "tag", "type": "tag", "value": "x"}], "active": 0})"),
         "duplicate field `type`"},
        {with_pane(R"({"tabs": [["trash"]], "active": 0})"), "invalid length 1"},
        {with_pane(R"({"tabs": [], "active": -1})"), "invalid value"},
        {with_pane(R"({"tabs": [], "active": 1.5})"), "invalid type"},
        {with_pane(R"({"tabs": []})"), "missing field `active`"},
        {R"({"items": [{"name": "A", "layout": "single", "panes": [)" + valid_pane + R"(], "active_pane": 0}]})",
         "missing field `id`"},
        {R"({"items": [{"id": 1, "name": "A", "layout": "triple", "panes": [], "active_pane": 0}]})",
         "unknown variant `triple`"},
        {R"({"items": [], "items": []})", "duplicate field `items`"},
        {"[[], 1, 2]", "invalid length 3"},
        {"{} x", "trailing"},
    };
    for (const Case& c : cases) {
        const auto read = json::from_json_slice<SavedWorkspaces>(c.document);
        ASSERT_FALSE(read) << c.document;
        EXPECT_NE(read.error().text().find(c.error), std::string::npos) << c.document << "\n" << read.error().text();
    }
}

TEST(SavedWorkspaces, SanitizeDropsBrokenEntriesAndFitsTheRest) {
    SavedWorkspaces store{.next_id = 3};
    const SavedPane one = pane_of({folder("/a")});
    store.items = {
        entry(1, " \u3000 ", {one}),
        entry(2, "five", {one, one, one, one, one}),
        entry(3, "none", {}),
        entry(4, "hole", {one, pane_of({})}),
        entry(5, "grid of three", {one, one, one}, PaneLayout::grid),
        entry(6, "rows of two", {one, pane_of({folder("/b"), folder("/c")}, 5)}, PaneLayout::rows4, 9),
    };
    const SavedWorkspaces clean = SavedWorkspaces::sanitize(store);
    EXPECT_EQ(clean.names(), (std::vector<std::string>{"grid of three", "rows of two"}));
    EXPECT_EQ(clean.items[0].layout, PaneLayout::columns3);
    EXPECT_EQ(clean.items[1].layout, PaneLayout::rows2);
    EXPECT_EQ(clean.items[1].active_pane, 1u);
    EXPECT_EQ(clean.items[1].panes[1].active, 1u);
    EXPECT_EQ(clean.next_id, 3u);
}

TEST(SavedWorkspaces, AddGivesFreshIdsAndCleanNames) {
    const ExplorerWorkspace workspace = ExplorerWorkspace::make(folder("/w"));
    SavedWorkspaces store;
    EXPECT_EQ(store.add("  Big \t  project  ", workspace), 0u);
    EXPECT_EQ(store.menu_entries(), (std::vector<std::pair<std::uint64_t, std::string>>{{1, "Big project"}}));
    EXPECT_EQ(store.add("   ", workspace), std::nullopt);
    EXPECT_EQ(store.items.size(), 1u);

    store.add("two", workspace);
    store.add("three", workspace);
    store.remove(3);
    store.remove(42);
    store.add(std::string(80, 'x'), workspace);
    EXPECT_EQ(store.items.back().id, 4u); // ids are never handed out twice
    EXPECT_EQ(store.items.back().name, std::string(60, 'x'));
    EXPECT_EQ(store.next_id, 4u);

    SavedWorkspaces hand_edited{.items = {entry(7, "seven", {pane_of({folder("/a")})})}, .next_id = 0};
    hand_edited.add("next", workspace);
    EXPECT_EQ(hand_edited.items.back().id, 8u);
}

TEST_F(SavedWorkspacesFileTest, SavedWorkspacesFileRoundTripsInItsFixedForm) {
    const auto path = saved_workspaces_path(temp.path());
    const auto missing = load_saved_workspaces(path);
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, SavedWorkspaces{});

    const auto saved = change_saved_workspaces(path, [](SavedWorkspaces& store) {
        store.add("Home", ExplorerWorkspace::make(Location{Location::Recent{}}));
    });
    ASSERT_TRUE(saved);
    EXPECT_EQ(read_file(path), R"({
  "items": [
    {
      "id": 1,
      "name": "Home",
      "layout": "single",
      "panes": [
        {
          "tabs": [
            {
              "type": "recent"
            }
          ],
          "active": 0
        }
      ],
      "active_pane": 0
    }
  ],
  "next_id": 1
})");
    EXPECT_EQ(load_saved_workspaces(path), *saved);

}

TEST_F(SavedWorkspacesFileTest, AnUnreadableFileIsSetAsideAndTheChangeGoesOn) {
    const auto path = saved_workspaces_path(temp.path());
    for (const std::string_view broken : {"{\"items\": 5}", "{\"items\": [], \"next_id\": 2}\n{"}) {
        temp.write_file("explorer/saved-workspaces.json", broken);
        const auto changed = change_saved_workspaces(
            path, [](SavedWorkspaces& store) { store.add("New", ExplorerWorkspace::make(folder("/n"))); });
        ASSERT_TRUE(changed) << changed.error().display_text();
        EXPECT_EQ(changed->names(), std::vector<std::string>{"New"});
        EXPECT_EQ(load_saved_workspaces(path), *changed);
        const auto backup = temp / "explorer" / ".saved-workspaces.json.unreadable";
        EXPECT_EQ(read_file(backup), broken); // the user's bytes, kept
        std::filesystem::remove(backup);
    }
}

// The body of each racing child process; it runs only when the parent test
// starts it.
TEST(SavedWorkspacesChild, AddsEntriesUnderTheStoreLock) {
    const char* store = std::getenv("VORNA_TEST_SAVED_WORKSPACES");
    const char* who = std::getenv("VORNA_TEST_SAVED_WORKSPACES_NAME");
    if (store == nullptr || who == nullptr) GTEST_SKIP() << "runs as a child of TwoProcessesAddConcurrently";
    for (int i = 0; i < 40; ++i) {
        const auto saved = change_saved_workspaces(store, [&](SavedWorkspaces& s) {
            s.add(std::string(who) + " " + std::to_string(i), ExplorerWorkspace::make(folder("/w")));
        });
        ASSERT_TRUE(saved) << saved.error().display_text();
    }
}

TEST_F(SavedWorkspacesFileTest, TwoProcessesAddConcurrentlyWithoutLosingEntries) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto path = saved_workspaces_path(temp.path());
    std::vector<vorna::testing::ChildResult> results(2);
    std::vector<std::thread> children;
    for (int i = 0; i < 2; ++i) {
        children.emplace_back([&, i] {
            results[i] = vorna::testing::run_child(
                {self, "--gtest_filter=SavedWorkspacesChild.AddsEntriesUnderTheStoreLock"},
                {.time_limit = std::chrono::seconds(60),
                 .extra_environment = {"VORNA_TEST_SAVED_WORKSPACES=" + path.string(),
                                       "VORNA_TEST_SAVED_WORKSPACES_NAME=child" + std::to_string(i)}});
        });
    }
    for (auto& child : children) child.join();
    for (const auto& result : results) {
        ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
        ASSERT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
    }

    const auto store = load_saved_workspaces(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->items.size(), 80u);
    EXPECT_EQ(store->next_id, 80u);
    std::set<std::uint64_t> ids;
    std::set<std::string> names;
    for (const SavedWorkspace& item : store->items) {
        ids.insert(item.id);
        names.insert(item.name);
    }
    EXPECT_EQ(ids.size(), 80u);
    EXPECT_EQ(names.size(), 80u);
    EXPECT_EQ(*ids.rbegin(), 80u);
}

} // namespace
} // namespace vorna::core
