#include "kelv/window/window.h"

#include <gtest/gtest.h>

#include "kelv/element/media.h"
#include "kelv/testing/test_app.h"

namespace kelv {
namespace {

struct Save : ActionBase<Save> {
    static constexpr std::string_view action_name = "editor::Save";
};
struct Close : ActionBase<Close> {
    static constexpr std::string_view action_name = "editor::Close";
};

TEST(WindowInputTest, MouseDownRunsCaptureOuterFirstThenBubbleInnerFirst) {
    TestApp t;
    std::vector<std::string> log;
    auto listener = [&](std::string name) {
        return [&log, name](const MouseDownEvent&, Window&, App&) { log.push_back(name); };
    };
    bool stop_in_inner = false;
    auto w = t.open_window({200, 200}, [&](Window&, App&) {
        return div()
            .id("outer")
            .size_full()
            .capture_any_mouse_down(listener("outer capture"))
            .on_any_mouse_down(listener("outer bubble"))
            .child(div()
                       .id("inner")
                       .size(100)
                       .capture_any_mouse_down(listener("inner capture"))
                       .on_any_mouse_down([&](const MouseDownEvent&, Window& win, App&) {
                           log.push_back("inner bubble");
                           if (stop_in_inner) win.stop_propagation();
                       }));
    });
    t.mouse_down(w, {50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"outer capture", "inner capture", "inner bubble", "outer bubble"}));
    log.clear();
    stop_in_inner = true;
    t.mouse_down(w, {50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"outer capture", "inner capture", "inner bubble"}));
    log.clear();
    t.mouse_down(w, {150, 150});
    EXPECT_EQ(log, (std::vector<std::string>{"outer capture", "outer bubble"}));
}

TEST(WindowInputTest, OccludingOverlayBlocksWhatLiesBelowAndClicksNeedPressAndReleaseOnOneElement) {
    TestApp t;
    int under = 0, over = 0;
    auto w = t.open_window({200, 200}, [&](Window&, App&) {
        return div()
            .size_full()
            .child(div().id("under").size(100).on_click([&](const ClickEvent&, Window&, App&) { ++under; }))
            .child(div().id("layer").absolute().inset(0).occlude().child(
                div().id("button").absolute().left(150).top(150).size(40).on_click(
                    [&](const ClickEvent&, Window&, App&) { ++over; })));
    });
    t.click(w, {50, 50});
    EXPECT_EQ(under, 0) << "the layer occludes the box below";
    t.click_id(w, "button");
    EXPECT_EQ(over, 1);
    // Press on the button, release elsewhere: no click.
    t.mouse_down(w, {160, 160});
    t.mouse_up(w, {10, 10});
    EXPECT_EQ(over, 1);
    auto hit = t.window(w).hit_test({160, 160});
    ASSERT_EQ(hit.size(), 2u);
    EXPECT_EQ(hit[0]->element_id->text(), "button");
}

TEST(WindowInputTest, AClickIsThePrimaryButtonUnlessTheListenerNamesAnother) {
    TestApp t;
    std::vector<std::string> log;
    auto w = t.open_window({200, 200}, [&](Window&, App&) {
        return div()
            .size_full()
            .child(div().id("plain").size(100).on_click([&](const ClickEvent&, Window&, App&) { log.push_back("plain"); }))
            .child(div()
                       .id("menu")
                       .absolute()
                       .left(100)
                       .top(100)
                       .size(100)
                       .on_click([&](const ClickEvent&, Window&, App&) { log.push_back("menu left"); })
                       .on_click(MouseButton::right, [&](const ClickEvent& e, Window&, App&) {
                           log.push_back(e.up.button == MouseButton::right ? "menu right" : "menu wrong button");
                       }));
    });
    const struct {
        Point at;
        MouseButton button;
        std::vector<std::string> expected;
    } cases[] = {
        {{50, 50}, MouseButton::left, {"plain"}},
        {{50, 50}, MouseButton::right, {}},
        {{50, 50}, MouseButton::middle, {}},
        {{150, 150}, MouseButton::left, {"menu left"}},
        {{150, 150}, MouseButton::right, {"menu right"}},
        {{150, 150}, MouseButton::back, {}},
    };
    for (const auto& c : cases) {
        log.clear();
        t.mouse_down(w, c.at, c.button);
        t.mouse_up(w, c.at, c.button);
        EXPECT_EQ(log, c.expected) << int(c.button) << " at " << c.at.x;
    }
    // A right press and a left release are no click of either button.
    log.clear();
    t.mouse_down(w, {150, 150}, MouseButton::right);
    t.mouse_up(w, {150, 150}, MouseButton::left);
    EXPECT_TRUE(log.empty());
}

TEST(WindowStateListenersTest, HearActivationAppearanceAndShownChangesOnly) {
    TestApp t;
    auto w = t.open_window({200, 200}, [](Window&, App&) { return div().size_full(); });
    std::vector<std::string> heard;
    Window& window = t.window(w);
    window.on_active_changed([&](Window&, bool active) { heard.push_back(active ? "active" : "inactive"); });
    window.on_appearance_changed([&](Window& win) {
        heard.push_back(win.platform_window().appearance() == WindowAppearance::dark ? "dark" : "light");
    });
    window.on_shown_changed([&](Window&, bool shown) { heard.push_back(shown ? "shown" : "minimized"); });

    TestPlatformWindow& platform = t.platform_window(w);
    platform.simulate_active(false);
    platform.simulate_appearance(WindowAppearance::dark);
    platform.simulate_maximized(true);  // a state notification that leaves it shown
    platform.simulate_shown(false);
    platform.simulate_shown(false);
    platform.simulate_shown(true);
    platform.simulate_active(true);
    EXPECT_EQ(heard, (std::vector<std::string>{"inactive", "dark", "minimized", "shown", "active"}));
}

TEST(WindowInputTest, HoverStyleAndCursorFollowThePointer) {
    TestApp t;
    int hover_changes = 0;
    auto w = t.open_window({100, 100}, [&](Window&, App&) {
        return div().size_full().child(div()
                                           .id("b")
                                           .size(50)
                                           .bg(rgb(0x0000ff))
                                           .cursor_pointer()
                                           .hover([](Style& s) { s.background = rgb(0xff0000); })
                                           .on_hover([&](bool, Window&, App&) { ++hover_changes; }));
    });
    auto pixel = [&](int x, int y) {
        auto& win = t.window(w);
        const uint8_t* p = win.frame_pixels().data() + size_t(y) * win.frame_stride() + x * 4;
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    EXPECT_EQ(pixel(10, 10), (std::array<int, 3>{0, 0, 255}));
    t.mouse_move(w, {10, 10});
    EXPECT_EQ(pixel(10, 10), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(t.platform().cursor_style(), CursorStyle::pointing_hand);
    t.mouse_move(w, {80, 80});
    EXPECT_EQ(pixel(10, 10), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(t.platform().cursor_style(), CursorStyle::arrow);
    EXPECT_EQ(hover_changes, 2);
}

TEST(WindowInputTest, KeysRouteThroughContextsToActions) {
    TestApp t;
    t.app().register_action<Save>();
    t.app().register_action<Close>();
    t.app().bind_keys({KeyBinding::make("ctrl-s", Save{}, "Editor"), KeyBinding::make("ctrl-w", Close{}),
                       KeyBinding::make("ctrl-k ctrl-s", Close{}, "Editor")});
    std::vector<std::string> log;
    int app_close = 0;
    t.app().on_action<Close>([&](const Close&, App&) { ++app_close; });
    FocusHandle editor, sidebar;
    auto w = t.open_window({200, 200}, [&](Window&, App&) {
        return div()
            .size_full()
            .key_context("Workspace")
            .on_action<Save>([&](const Save&, Window&, App&) { log.push_back("workspace save"); })
            .child(div()
                       .id("editor")
                       .size(50)
                       .key_context("Editor")
                       .track_focus(editor)
                       .tab_stop(0)
                       .on_action<Save>([&](const Save&, Window&, App&) { log.push_back("editor save"); })
                       .on_key_down([&](const KeyDownEvent& e, Window&, App&) { log.push_back("key " + e.keystroke.key); }))
            .child(div().id("sidebar").size(50).track_focus(sidebar).tab_stop(1));
    });
    t.key(w, "ctrl-s");
    EXPECT_TRUE(log.empty()) << "outside the Editor context ctrl-s is not bound";
    t.click_id(w, "editor");
    EXPECT_TRUE(editor.is_focused(t.window(w)));
    EXPECT_EQ(t.window(w).key_context_path(), (std::vector<std::string>{"Workspace", "Editor"}));
    t.key(w, "ctrl-s");
    t.key(w, "x");
    EXPECT_EQ(log, (std::vector<std::string>{"editor save", "key x"}));
    t.key(w, "ctrl-w");
    EXPECT_EQ(app_close, 1) << "unhandled on the focus path, the app handler runs";
    t.key(w, "ctrl-k");
    EXPECT_EQ(app_close, 1) << "first keystroke of a sequence waits";
    t.key(w, "ctrl-s");
    EXPECT_EQ(app_close, 2);
    t.key(w, "tab");
    EXPECT_TRUE(sidebar.is_focused(t.window(w)));
    t.key(w, "shift-tab");
    EXPECT_TRUE(editor.is_focused(t.window(w)));
    auto built = t.app().build_action("editor::Save");
    ASSERT_TRUE(built.has_value());
    EXPECT_TRUE(t.window(w).dispatch_action(**built));
    EXPECT_EQ(log.back(), "editor save");
    EXPECT_FALSE(t.app().build_action("editor::Missing").has_value());
}

struct FileCard {
    std::string name;
};

TEST(WindowInputTest, DragCarriesATypedPayloadToAMatchingDropTarget) {
    TestApp t;
    std::vector<std::string> dropped;
    std::vector<std::filesystem::path> external;
    auto w = t.open_window({300, 100}, [&](Window&, App&) {
        return div()
            .size_full()
            .child(div().id("source").size(50).on_drag<FileCard>(
                FileCard{"notes.txt"}, [](const FileCard& c, Window&, App&) { return AnyElement(kelv::text(c.name)); }))
            .child(div().id("wrong").size(50).on_drop<int>([&](const int&, Window&, App&) { dropped.push_back("int"); }))
            .child(div()
                       .id("target")
                       .size(50)
                       .drag_over<FileCard>([](Style& s) { s.background = rgb(0x00ff00); })
                       .on_drop<FileCard>([&](const FileCard& c, Window&, App&) { dropped.push_back(c.name); })
                       .on_drop_paths([&](const std::vector<std::filesystem::path>& p, Window&, App&) { external = p; }));
    });
    auto target = *t.bounds_of(w, "target");
    auto wrong = *t.bounds_of(w, "wrong");
    t.drag(w, t.bounds_of(w, "source")->center(), wrong.center());
    EXPECT_TRUE(dropped.empty()) << "a target for another payload type ignores the drop";
    t.mouse_move(w, {10, 10});
    t.mouse_down(w, {10, 10});
    t.mouse_move(w, target.center(), MouseButton::left);
    EXPECT_TRUE(t.window(w).has_active_drag());
    t.mouse_up(w, target.center());
    EXPECT_EQ(dropped, (std::vector<std::string>{"notes.txt"}));
    EXPECT_FALSE(t.window(w).has_active_drag());

    auto& pw = t.platform_window(w);
    pw.simulate_input(FileDropEvent{FileDropEvent::Entered{target.center(), {"/tmp/a.txt"}}});
    pw.simulate_input(FileDropEvent{FileDropEvent::Submitted{target.center()}});
    EXPECT_EQ(external, (std::vector<std::filesystem::path>{"/tmp/a.txt"}));
}

TEST(WindowDragTest, DragMoveListenersFollowThePointerOutsideAndADragOutEndEndsTheDrag) {
    TestApp t;
    std::vector<std::string> log;
    auto w = t.open_window({200, 100}, [&](Window&, App&) {
        return div()
            .id("root")
            .size_full()
            .on_drag_move<FileCard>([&](const FileCard& c, const DragMoveEvent& e, Window&, App&) {
                log.push_back(c.name + " " + std::to_string(int(e.position.x)) + " " +
                              std::to_string(int(e.bounds.size.width)));
            })
            .on_drag_move<int>([&](const int&, const DragMoveEvent&, Window&, App&) { log.push_back("int"); })
            .on_drag_out_ended([&](const DragOutEnded& e, Window&, App&) {
                log.push_back(e.dropped ? (e.copied ? "copied" : "dropped") : "cancelled");
            })
            .child(div().id("source").size(50).on_drag<FileCard>(FileCard{"a"}, [](const FileCard&, Window&, App&) {
                return AnyElement(div().p(4).child(div().size(10).bg(rgb(0xff0000))));
            }));
    });
    t.mouse_move(w, {10, 10});
    t.mouse_down(w, {10, 10});
    t.mouse_move(w, {30, 10}, MouseButton::left);
    t.run_until_parked();
    auto red_at = [&](int x, int y) {
        auto& win = t.window(w);
        const uint8_t* p = win.frame_pixels().data() + size_t(y) * win.frame_stride() + size_t(x) * 4;
        return p[2] == 255 && p[1] == 0 && p[0] == 0;
    };
    EXPECT_TRUE(red_at(38, 18)) << "the preview's inner boxes follow the pointer too";
    EXPECT_FALSE(red_at(8, 8));
    t.mouse_move(w, {250, 10}, MouseButton::left);  // past the right edge
    EXPECT_EQ(log, (std::vector<std::string>{"a 30 200", "a 250 200"})) << "only the payload's own type is told";
    ASSERT_EQ(t.window(w).active_drag()->as<FileCard>()->name, "a");
    t.platform_window(w).simulate_input(DragOutEnded{.dropped = true, .copied = true});
    EXPECT_EQ(log.back(), "copied");
    EXPECT_FALSE(t.window(w).has_active_drag()) << "the other program had the release";
    t.mouse_move(w, {40, 40});
    EXPECT_EQ(log.size(), 3u) << "no drag, no drag moves";
}

TEST(WindowDragTest, FilesDraggedInFromOtherProgramsStyleAndTellTheElementBelow) {
    TestApp t;
    std::vector<std::string> log;
    auto w = t.open_window({200, 100}, [&](Window&, App&) {
        return div().size_full().bg(rgb(0xffffff)).child(
            div()
                .id("folder")
                .size(100)
                .drag_over_paths([](Style& s) { s.background = rgb(0xff0000); })
                .on_drag_paths_hover([&](bool over, Window&, App&) { log.push_back(over ? "over" : "left"); })
                .on_drop_paths([&](const std::vector<std::filesystem::path>& paths, Window&, App&) {
                    log.push_back("drop " + paths.front().string());
                }));
    });
    auto& pw = t.platform_window(w);
    auto red_at = [&](int x, int y) {
        auto& win = t.window(w);
        const uint8_t* p = win.frame_pixels().data() + size_t(y) * win.frame_stride() + size_t(x) * 4;
        return p[2] == 255 && p[1] == 0;
    };
    auto send = [&](FileDropEvent e) {
        pw.simulate_input(std::move(e));
        t.run_until_parked();
    };
    send(FileDropEvent{FileDropEvent::Entered{{50, 50}, {"/tmp/a.txt"}}});
    EXPECT_TRUE(red_at(50, 50));
    send(FileDropEvent{FileDropEvent::Pending{{150, 50}}});
    EXPECT_FALSE(red_at(50, 50));
    send(FileDropEvent{FileDropEvent::Pending{{60, 50}}});
    EXPECT_TRUE(red_at(50, 50));
    send(FileDropEvent{FileDropEvent::Submitted{{60, 50}}});
    EXPECT_FALSE(red_at(50, 50)) << "the style ends with the drag";
    EXPECT_EQ(log, (std::vector<std::string>{"over", "left", "over", "drop /tmp/a.txt", "left"}));

    log.clear();
    send(FileDropEvent{FileDropEvent::Entered{{50, 50}, {"/tmp/b.txt"}}});
    send(FileDropEvent{FileDropEvent::Exited{}});
    EXPECT_FALSE(red_at(50, 50));
    EXPECT_EQ(log, (std::vector<std::string>{"over", "left"}));
    t.mouse_move(w, {50, 50});
    EXPECT_FALSE(red_at(50, 50)) << "a plain hover is no drag";
    EXPECT_EQ(log.size(), 2u);
}

}  // namespace
}  // namespace kelv
