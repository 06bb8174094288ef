// Dragging rows in an explorer window on the kelv test platform over real
// folders: where a drop goes (folder row, tab, pane, a Trash pane), what a
// drag carries and shows, and the drag on out of the window.
#include <gtest/gtest.h>

#include "base/log.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/drag_items.h"
#include "ui/explorer/explorer_test_harness.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using vorna::testing::TempFolder;

class DragItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) temp.write_file(std::string("here/") + name, name);
        temp.make_folder("here/box");
        temp.make_folder("elsewhere");
    }
    std::string at(const std::string& name) const { return (temp.path() / "here" / name).string(); }
    std::vector<std::string> names_in(const std::filesystem::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::ranges::sort(names);
        return names;
    }
    // A point on the name of the row showing `name` in the focused pane (a
    // details row may be wider than its pane).
    kelv::Point row_centre(ExplorerHarness& h, const kelv::Entity<ExplorerView>& view, const std::string& name) {
        const std::vector<std::string> names = h.row_names(view);
        const auto found = std::ranges::find(names, name);
        EXPECT_NE(found, names.end()) << name;
        const auto bounds = h.t.bounds_of(h.last_window, "row:" + std::to_string(found - names.begin()));
        EXPECT_TRUE(bounds) << name;
        return bounds ? kelv::Point{bounds->origin.x + 40, bounds->center().y} : kelv::Point{};
    }
    kelv::Point centre_of(ExplorerHarness& h, const std::string& id) {
        const auto bounds = h.t.bounds_of(h.last_window, id);
        EXPECT_TRUE(bounds) << id;
        return bounds ? bounds->center() : kelv::Point{};
    }

    TempFolder temp;
    std::filesystem::path here = temp.path() / "here";
};

TEST_F(DragItemsTest, ARowDropsOnTheFolderUnderThePointerAndTheInnerTargetWins) {
    ExplorerHarness h(temp.path() / "data");
    auto view = h.open(here.string());
    // Onto a folder row: the row takes it, not the pane around it.
    h.t.drag(h.last_window, row_centre(h, view, "a.txt"), row_centre(h, view, "box"));
    h.t.run_until_parked();
    EXPECT_EQ(names_in(here / "box"), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(names_in(here), (std::vector<std::string>{"b.txt", "box", "c.txt"})) << "same device: a move";

    // Onto a file row: the pane's folder, where the item already is: nothing.
    h.t.drag(h.last_window, row_centre(h, view, "b.txt"), row_centre(h, view, "c.txt"));
    h.t.run_until_parked();
    EXPECT_EQ(names_in(here), (std::vector<std::string>{"b.txt", "box", "c.txt"}));

    // Onto a tab showing another folder.
    h.dispatch(view, {core::ScreenCommand::NewTab{}});
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{(temp.path() / "elsewhere").string()}}}});
    const std::uint64_t other_tab = h.read(view).screen.workspace.panes[0].tabs.back().id;
    h.dispatch(view, {core::ScreenCommand::ActivateTab{.pane = 0, .tab = 0}});
    h.t.drag(h.last_window, row_centre(h, view, "c.txt"), centre_of(h, "tab:" + std::to_string(other_tab)));
    h.t.run_until_parked();
    EXPECT_EQ(names_in(temp.path() / "elsewhere"), (std::vector<std::string>{"c.txt"}));
}

TEST_F(DragItemsTest, FilesFromAnotherProgramDroppedOnAFolderRowAreCopiedThere) {
    temp.write_file("elsewhere/outside.txt", "from outside");
    ExplorerHarness h(temp.path() / "data");
    auto view = h.open(here.string());
    const kelv::Point box = row_centre(h, view, "box");
    kelv::TestPlatformWindow& window = h.t.platform_window(h.last_window);
    window.simulate_input(kelv::FileDropEvent{kelv::FileDropEvent::Entered{box, {temp.path() / "elsewhere" / "outside.txt"}}});
    window.simulate_input(kelv::FileDropEvent{kelv::FileDropEvent::Submitted{box}});
    h.t.run_until_parked();
    EXPECT_EQ(names_in(here / "box"), (std::vector<std::string>{"outside.txt"}));
    EXPECT_EQ(names_in(temp.path() / "elsewhere"), (std::vector<std::string>{"outside.txt"})) << "copied, not moved";
}

TEST_F(DragItemsTest, APaneTakesDropsIntoItsFolderAndATrashPaneTakesNothing) {
    ExplorerHarness h(temp.path() / "data");
    auto view = h.open(here.string());
    h.dispatch(view, {core::ScreenCommand::SetLayout{core::PaneLayout::columns2}});
    const std::size_t active = h.read(view).screen.workspace.active_pane;
    const std::size_t other = 1 - active;
    auto show_in_other = [&](core::Location location) {
        h.dispatch(view, {core::ScreenCommand::FocusPane{other}});
        h.dispatch(view, {core::ScreenCommand::Navigate{std::move(location)}});
        h.dispatch(view, {core::ScreenCommand::FocusPane{active}});
    };
    show_in_other(core::Location{core::Location::Folder{(temp.path() / "elsewhere").string()}});
    h.t.drag(h.last_window, row_centre(h, view, "a.txt"), centre_of(h, "pane:" + std::to_string(other)));
    h.t.run_until_parked();
    EXPECT_EQ(names_in(temp.path() / "elsewhere"), (std::vector<std::string>{"a.txt"}));

    show_in_other(core::Location{core::Location::Trash{}});
    h.t.drag(h.last_window, row_centre(h, view, "b.txt"), centre_of(h, "pane:" + std::to_string(other)));
    h.t.run_until_parked();
    EXPECT_EQ(names_in(here), (std::vector<std::string>{"b.txt", "box", "c.txt"})) << "a Trash pane accepts nothing";
    EXPECT_EQ(h.read(view).hub->transfers->snapshot().rows.size(), 1u) << "only the first drop started a transfer";
}

TEST(DroppedPathTexts, BytesThatAreNotUtf8BecomeTheReplacementCharacterInOrder) {
    EXPECT_EQ(dropped_path_texts({"/x/b\xff.txt", "/x/\xc3\xa9", "/x/a"}),
              (std::vector<std::string>{"/x/b\uFFFD.txt", "/x/\u00e9", "/x/a"}));
}

TEST(DragPreviewLabel, OneNameOrTheCount) {
    const struct {
        std::vector<std::string> paths;
        std::string label;
    } cases[] = {
        {{"/home/u/notes.txt"}, "notes.txt"},
        {{"/home/u/a", "/home/u/b", "/home/u/c"}, "3 items"},
        {{}, "0 items"},
    };
    for (const auto& c : cases) EXPECT_EQ(drag_preview_label({c.paths}, core::UiLanguage::English), c.label);
}

TEST_F(DragItemsTest, ASelectionDraggedPastTheEdgeGoesOutOnceAndTheOutcomeIsRecorded) {
    std::vector<std::string> logged;
    base::LogSink previous = base::set_log_sink([&](base::LogLevel, std::string_view target, std::string_view line) {
        if (target == "vorna::ui::drag_items") logged.emplace_back(line);
    });
    ExplorerHarness h(temp.path() / "data");
    auto view = h.open(here.string());
    const std::vector<std::string> names = h.row_names(view);
    const auto position = [&](const std::string& name) {
        return static_cast<std::size_t>(std::ranges::find(names, name) - names.begin());
    };
    h.dispatch(view, {core::ScreenCommand::SelectRow{.index = position("a.txt")}});
    h.dispatch(view, {core::ScreenCommand::SelectRow{.index = position("c.txt"), .extend = true}});
    kelv::Window& window = *h.t.app().window(h.last_window);
    auto& platform = h.t.platform_window(h.last_window);

    // Pressing one entry of the selection keeps it: the drag carries all three.
    const kelv::Point b = row_centre(h, view, "b.txt");
    h.t.mouse_move(h.last_window, b);
    h.t.mouse_down(h.last_window, b);
    h.t.mouse_move(h.last_window, {b.x + 20, b.y}, kelv::MouseButton::left);
    ASSERT_TRUE(window.active_drag());
    const std::vector<std::string> all{at("a.txt"), at("b.txt"), at("c.txt")};
    EXPECT_EQ(window.active_drag()->as<DraggedItems>()->paths(), all);
    h.t.mouse_move(h.last_window, {900, b.y}, kelv::MouseButton::left); // the window is 800 wide
    h.t.mouse_move(h.last_window, {950, b.y}, kelv::MouseButton::left);
    EXPECT_EQ(platform.dragged_out(), (std::vector<std::filesystem::path>(all.begin(), all.end())));
    EXPECT_EQ(h.read(view).drag_out->drag_out_generation, 1u) << "one attempt per gesture";
    platform.simulate_input(kelv::DragOutEnded{.dropped = true, .copied = true});
    h.t.run_until_parked();
    const DragOutOutcome dropped{.kind = DragOutOutcome::Kind::Dropped, .copied = true};
    EXPECT_EQ(h.read(view).drag_out->drag_out_state.end, dropped);
    h.t.mouse_up(h.last_window, {950, b.y});

    // A session whose end never comes (the other program died mid-drag)
    // ends with the next press in the window, and the next drag goes out.
    h.t.mouse_move(h.last_window, b);
    h.t.mouse_down(h.last_window, b);
    h.t.mouse_move(h.last_window, {b.x + 20, b.y}, kelv::MouseButton::left);
    h.t.mouse_move(h.last_window, {900, b.y}, kelv::MouseButton::left);
    ASSERT_EQ(h.read(view).drag_out->drag_out_generation, 2u);
    h.t.mouse_up(h.last_window, {900, b.y});
    h.t.mouse_move(h.last_window, b);
    h.t.mouse_down(h.last_window, b);
    h.t.run_until_parked();
    EXPECT_EQ(h.read(view).drag_out->drag_out_state.end, DragOutOutcome{.kind = DragOutOutcome::Kind::Cancelled});
    h.t.mouse_move(h.last_window, {b.x + 20, b.y}, kelv::MouseButton::left);
    h.t.mouse_move(h.last_window, {900, b.y}, kelv::MouseButton::left);
    EXPECT_EQ(h.read(view).drag_out->drag_out_generation, 3u) << "the drag after a lost end goes out again";
    platform.simulate_input(kelv::DragOutEnded{.dropped = true, .copied = true});
    h.t.run_until_parked();
    EXPECT_EQ(h.read(view).drag_out->drag_out_state.end, dropped);
    EXPECT_FALSE(window.has_active_drag());
    EXPECT_NE(std::ranges::find(logged, "다른 앱으로 끌어 내기 세션 끝: Dropped { copied: true }"), logged.end());
    h.t.mouse_up(h.last_window, {950, b.y});

    // Where the system opens no session the drag stays in the window and can still drop there.
    platform.refuse_drag_out();
    h.dispatch(view, {core::ScreenCommand::SelectRow{.index = position("a.txt")}});
    const kelv::Point a = row_centre(h, view, "a.txt");
    h.t.mouse_move(h.last_window, a);
    h.t.mouse_down(h.last_window, a);
    h.t.mouse_move(h.last_window, {a.x + 20, a.y}, kelv::MouseButton::left);
    h.t.mouse_move(h.last_window, {a.x, -5}, kelv::MouseButton::left);
    const DragOutOutcome not_started{.kind = DragOutOutcome::Kind::NotStarted, .text = "이 OS는 앱이 끌기 세션을 열지 않음"};
    EXPECT_EQ(h.read(view).drag_out->drag_out_state.end, not_started);
    EXPECT_EQ(h.read(view).drag_out->drag_out_state.attempt, 4u);
    EXPECT_TRUE(window.has_active_drag());
    const kelv::Point box = row_centre(h, view, "box");
    h.t.mouse_move(h.last_window, box, kelv::MouseButton::left);
    h.t.mouse_up(h.last_window, box);
    h.t.run_until_parked();
    EXPECT_EQ(names_in(here / "box"), (std::vector<std::string>{"a.txt"}));
    base::set_log_sink(std::move(previous));
}

// A row's payload is settled as its drag starts: a selection changed since
// the last frame is the one carried, and a row whose listing was replaced
// meanwhile goes alone.
TEST_F(DragItemsTest, ADragCarriesTheSelectionAsItStartsNotAsTheLastFrameDrewIt) {
    ExplorerHarness h(temp.path() / "data");
    auto view = h.open(here.string());
    const std::vector<std::string> names = h.row_names(view);
    const auto position = [&](const std::string& name) {
        return static_cast<std::size_t>(std::ranges::find(names, name) - names.begin());
    };
    kelv::Window& window = *h.t.app().window(h.last_window);
    // Changes the window with no frame drawn after it.
    const auto undrawn = [&](core::ScreenCommand command) {
        view.update(h.t.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) { v.dispatch(std::move(command), cx); });
    };
    const auto start_drag_on = [&](const std::string& name, const std::function<void()>& meanwhile) {
        const kelv::Point at = row_centre(h, view, name);
        h.t.mouse_move(h.last_window, at);
        h.t.mouse_down(h.last_window, at);
        meanwhile();
        h.t.mouse_move(h.last_window, {at.x + 20, at.y}, kelv::MouseButton::left);
        EXPECT_TRUE(window.active_drag());
        std::vector<std::string> carried;
        if (window.active_drag()) carried = window.active_drag()->as<DraggedItems>()->paths();
        h.t.mouse_up(h.last_window, {-20, -20}); // outside the window: dropped nowhere
        h.t.run_until_parked();
        return carried;
    };

    h.dispatch(view, {core::ScreenCommand::SelectRow{.index = position("a.txt")}});
    h.dispatch(view, {core::ScreenCommand::SelectRow{.index = position("c.txt"), .extend = true}});
    EXPECT_EQ(start_drag_on("b.txt", [&] { undrawn({core::ScreenCommand::SelectRow{.index = position("c.txt"), .toggle = true}}); }),
              (std::vector<std::string>{at("a.txt"), at("b.txt")}));
    EXPECT_EQ(start_drag_on("b.txt", [&] { undrawn({core::ScreenCommand::SelectRow{.index = position("a.txt")}}); }),
              (std::vector<std::string>{at("b.txt")}))
        << "no longer selected: the row alone";
    EXPECT_EQ(names_in(here), (std::vector<std::string>{"a.txt", "b.txt", "box", "c.txt"}));

    h.dispatch(view, {core::ScreenCommand::SelectRow{.index = position("a.txt")}});
    h.dispatch(view, {core::ScreenCommand::SelectRow{.index = position("c.txt"), .extend = true}});
    EXPECT_EQ(start_drag_on("a.txt", [&] {
                  undrawn({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{(temp.path() / "elsewhere").string()}}}});
              }),
              (std::vector<std::string>{at("a.txt")}))
        << "its listing replaced: the row alone";
    EXPECT_EQ(names_in(here), (std::vector<std::string>{"a.txt", "b.txt", "box", "c.txt"}));
}

TEST_F(DragItemsTest, PreparingADragOutRefusesEmptyAndMissingListsAndNumbersEveryAttempt) {
    std::vector<std::string> logged;
    base::LogSink previous = base::set_log_sink([&](base::LogLevel, std::string_view target, std::string_view line) {
        if (target == "vorna::ui::drag_items") logged.emplace_back(line);
    });
    ExplorerHarness h(temp.path() / "data");
    auto view = h.open(here.string());
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) {
        EXPECT_FALSE(begin_external_drag(v, {}));
        EXPECT_FALSE(begin_external_drag(v, {at("gone.txt")}));
        EXPECT_EQ(begin_external_drag(v, {at("box"), at("box") + "/", at("a.txt")}),
                  (std::vector<std::string>{at("box"), at("a.txt")}));
    });
    const DragOutRecord& record = h.read(view).drag_out->drag_out_state;
    EXPECT_EQ(record.attempt, 3u);
    EXPECT_EQ(record.paths.size(), 3u) << "the record keeps the paths as dragged";
    EXPECT_FALSE(record.end);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_TRUE(logged[1].starts_with("다른 앱으로 끌어 내기 거절: ")) << logged[1];
    base::set_log_sink(std::move(previous));
}

} // namespace
} // namespace vorna::ui
