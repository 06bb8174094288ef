#include "ui/script/drag_probes.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "kelv/testing/test_app.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/drag_items.h"
#include "ui/script/script_access.h"
#include "ui/script/view_step_testing.h"

namespace vorna::ui {
namespace {

TEST(ScriptInput, ReachesTheWindowAsPlatformInputWhileItIsOpen) {
    kelv::TestApp t;
    int presses = 0;
    const kelv::WindowId window = t.open_window({200, 100}, [&](kelv::Window&, kelv::App&) {
        return kelv::div().id("target").size_full().on_mouse_down(
            kelv::MouseButton::left, [&](const kelv::MouseDownEvent&, kelv::Window&, kelv::App&) { ++presses; });
    });
    t.run_until_parked();
    kelv::AsyncApp app(t.app());
    ASSERT_TRUE(dispatch_script_input(app, window, kelv::MouseDownEvent{.position = {10, 10}}).has_value());
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(script_drag_active(app, window), false);

    t.app().close_window(window);
    EXPECT_EQ(dispatch_script_input(app, window, kelv::MouseDownEvent{.position = {10, 10}}).error(),
              "window not found");
    EXPECT_EQ(script_drag_active(app, window).error(), "window not found");
}

class RowProbes : public script_testing::ScriptViewTest {
  protected:
    void SetUp() override {
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            temp.write_file("root/" + std::string(name), "x");
        open();
    }
    // The paths the probe answers, or its failure; the selection afterwards.
    std::pair<std::expected<std::vector<std::string>, std::string>, std::vector<std::string>>
    select(const std::vector<std::string>& names) {
        std::expected<std::vector<std::string>, std::string> paths;
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { paths = select_named_rows(v, names, cx); });
        return {paths, selected_row_names(read())};
    }
    std::string path(std::string_view name) { return root + "/" + std::string(name); }
    std::expected<kelv::Point, std::string> bounds(std::string_view name) {
        return script_row_bounds(read(), h.t.window(h.last_window), h.t.app(), name);
    }
};

TEST_F(RowProbes, NamedRowsAreSelectedInTheOrderOfTheNames) {
    h.dispatch(view, core::ScreenCommand::SelectRow{.index = 3});
    struct Case {
        std::vector<std::string> names;
        std::expected<std::vector<std::string>, std::string> paths;
        std::vector<std::string> selected;
    };
    const std::vector<Case> cases = {
        {{"b.txt"}, std::vector{path("b.txt")}, {"d.txt"}}, // one name leaves the selection alone
        {{"c.txt", "a.txt"}, std::vector{path("c.txt"), path("a.txt")}, {"a.txt", "c.txt"}},
        {{"a.txt", "b.txt", "a.txt"}, std::vector{path("a.txt"), path("b.txt"), path("a.txt")}, {"b.txt"}},
        {{"b.txt", "C.txt"}, std::unexpected(std::string("목록에 C.txt이(가) 없습니다")), {"b.txt"}},
    };
    for (const Case& c : cases) {
        const auto [paths, selected] = select(c.names);
        EXPECT_EQ(paths, c.paths) << c.names.front();
        EXPECT_EQ(selected, c.selected) << c.names.front();
    }
}

TEST_F(RowProbes, SelectingForADragForgetsTheLastDragOut) {
    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) { (void)begin_external_drag(v, {"/nowhere"}); });
    ASSERT_TRUE(read().drag_out->drag_out_state.prepared.has_value());
    (void)select({});
    EXPECT_FALSE(read().drag_out->drag_out_state.prepared.has_value());
}

TEST_F(RowProbes, TheGrabPointIsInsideTheNamedRowWhileItIsInView) {
    const std::expected<kelv::Point, std::string> a = bounds("a.txt");
    const std::expected<kelv::Point, std::string> b = bounds("b.txt");
    ASSERT_TRUE(a) << a.error();
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(a->x, b->x);
    EXPECT_GT(b->y, a->y);
    // A press there takes that row, as a user's press would.
    h.t.mouse_down(h.last_window, *b);
    h.t.mouse_up(h.last_window, *b);
    EXPECT_EQ(selected_row_names(read()), std::vector<std::string>{"b.txt"});

    EXPECT_EQ(bounds("A.txt").error(), "목록에 A.txt이(가) 없습니다");
    h.dispatch(view, core::ScreenCommand::SetViewMode{core::ViewMode::icons});
    EXPECT_EQ(bounds("a.txt").error(), "끌기 단계는 자세히·목록 보기에서만 합니다");
    h.dispatch(view, core::ScreenCommand::SetViewMode{core::ViewMode::list});
    EXPECT_TRUE(bounds("a.txt").has_value()) << bounds("a.txt").error();
}

TEST_F(RowProbes, ARowScrolledOutOfViewIsNamedWithTheListsGeometry) {
    for (int n = 0; n < 100; ++n)
        temp.write_file(fmt::format("root/z{:03}.txt", n), "x");
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        run_context_command(v, core::ContextCommand(core::ContextCommand::Reload), ContextMenuTarget::Background, cx);
    });
    const std::expected<kelv::Point, std::string> last = bounds("z099.txt");
    ASSERT_FALSE(last);
    EXPECT_TRUE(last.error().starts_with("z099.txt 행이 보이지 않습니다(목록 Bounds { origin: Point { x: "))
        << last.error();
    EXPECT_TRUE(last.error().ends_with(", 줄 103)")) << last.error();
}

} // namespace
} // namespace vorna::ui
