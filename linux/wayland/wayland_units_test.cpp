// The Wayland backend's rules that need no compositor: where the socket is,
// which version each global is bound with, how an output's events make a
// display record and which display a window is on, and what a configure
// does to a window's size and geometry.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <wayland-client-protocol.h>

#include "linux/wayland/blur.h"
#include "linux/wayland/configure.h"
#include "linux/wayland/connection.h"
#include "linux/wayland/globals.h"
#include "linux/wayland/outputs.h"
#include "linux/wayland/positioner.h"

namespace kelv::linux_platform {
namespace {

TEST(WaylandSocketPathTest, FromTheDisplayEnvironment) {
    struct Case {
        std::optional<std::string> display, runtime;
        std::string expected; // a path, or the error message
        bool ok;
    };
    const Case cases[] = {
        {"wayland-1", "/run/user/1000", "/run/user/1000/wayland-1", true},
        {"wayland-1", "/run/user/1000/", "/run/user/1000/wayland-1", true},
        {"wayland-1", "relative/dir", "relative/dir/wayland-1", true}, // not required to be absolute
        {"/tmp/w/sock", std::nullopt, "/tmp/w/sock", true},            // absolute: no runtime folder needed
        {"", "/run/user/1000", "WAYLAND_DISPLAY is not set", false},
        {std::nullopt, "/run/user/1000", "WAYLAND_DISPLAY is not set", false},
        {"wayland-0", std::nullopt, "XDG_RUNTIME_DIR is not set", false},
        {"wayland-0", "", "XDG_RUNTIME_DIR is not set", false},
    };
    for (const auto& c : cases) {
        kelv::DisplayEnvironment environment;
        environment.wayland_display = c.display;
        environment.xdg_runtime_dir = c.runtime;
        auto path = wayland_socket_path(environment);
        ASSERT_EQ(path.has_value(), c.ok) << c.expected;
        EXPECT_EQ(c.ok ? *path : path.error().message, c.expected);
    }
}

TEST(WaylandSocketPathTest, ConnectRefusesPathsTheAddressCannotHold) {
    const std::string long_path = "/" + std::string(106, 'x'); // 107 bytes fit, 108 do not
    auto too_long = connect_wayland_socket(long_path + "y");
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().chain(),
              "failed to connect to Wayland compositor at " + long_path + "y: path must be shorter than SUN_LEN");

    auto with_nul = connect_wayland_socket(std::string("/tmp/a\0b", 8));
    ASSERT_FALSE(with_nul);
    EXPECT_EQ(with_nul.error().causes, std::vector<std::string>{"paths must not contain interior null bytes"});

    auto missing = connect_wayland_socket("/nonexistent-folder/wayland-9");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "failed to connect to Wayland compositor at /nonexistent-folder/wayland-9");
    EXPECT_EQ(missing.error().causes.size(), 1u);
}

const GlobalSpec& spec_named(std::string_view name) {
    for (const auto& spec : wayland_global_specs()) {
        if (name == spec.interface->name) {
            return spec;
        }
    }
    if (name == "wl_seat") {
        return seat_global_spec();
    }
    return output_global_spec();
}

// The version bound is the advertised one, capped by the range asked for and
// by the protocol code installed on this machine.
TEST(WaylandGlobalsTest, VersionCaps) {
    struct Case {
        const char* interface;
        std::uint32_t advertised;
        std::uint32_t bound;
    };
    const auto installed = [](const wl_interface& i) { return static_cast<std::uint32_t>(i.version); };
    const Case cases[] = {
        {"wl_compositor", 7, std::min(6u, installed(wl_compositor_interface))},
        {"wl_compositor", 4, 4},
        {"xdg_wm_base", 7, std::min(6u, 5u)},
        {"wl_data_device_manager", 5, 3},
        {"zwlr_layer_shell_v1", 4, 4},
        {"zwlr_layer_shell_v1", 9, 5},
        {"zwp_pointer_gestures_v1", 2, 2},
        {"zwp_pointer_gestures_v1", 3, 3},
        {"wl_seat", 10, std::min(9u, installed(wl_seat_interface))},
        {"wl_seat", 5, 5},
        {"wl_output", 6, 4},
        {"wl_output", 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bound_version(spec_named(c.interface), c.advertised), c.bound) << c.interface << " " << c.advertised;
    }
}

TEST(WaylandGlobalsTest, TableOrderRangesAndRequiredGlobals) {
    std::vector<std::string> names;
    std::vector<std::string> required;
    for (const auto& spec : wayland_global_specs()) {
        names.push_back(spec.interface->name);
        if (!spec.missing_error.empty()) {
            required.push_back(spec.interface->name);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "xdg_activation_v1", "wl_compositor", "wp_cursor_shape_manager_v1", "wl_data_device_manager",
                         "zwp_primary_selection_device_manager_v1", "wl_shm", "xdg_wm_base", "wp_viewporter",
                         "wp_fractional_scale_manager_v1", "zxdg_decoration_manager_v1", "zwlr_layer_shell_v1",
                         "org_kde_kwin_blur_manager", "ext_background_effect_manager_v1", "zwp_text_input_manager_v3",
                         "zwp_pointer_gestures_v1", "xdg_wm_dialog_v1", "xdg_system_bell_v1"}));
    EXPECT_EQ(required, (std::vector<std::string>{"wl_compositor", "wl_shm", "xdg_wm_base"}));
    EXPECT_EQ(spec_named("wl_compositor").minimum, 3u);
    EXPECT_EQ(spec_named("wl_data_device_manager").minimum, 3u);
    EXPECT_EQ(seat_global_spec().minimum, 5u);
    EXPECT_EQ(output_global_spec().minimum, 2u);
}

TEST(WaylandGlobalsTest, TheFirstEntryOfAnInterfaceDecides) {
    const std::vector<GlobalEntry> snapshot{{1, "wl_shm", 1}, {2, "wl_compositor", 2}, {3, "wl_shm", 1},
                                            {4, "wl_compositor", 5}, {5, "wl_data_device_manager", 2}};
    auto shm = find_global(snapshot, spec_named("wl_shm"));
    EXPECT_EQ(shm.first, GlobalLookup::found);
    EXPECT_EQ(shm.second->name, 1u);
    // The first compositor is too old; the later, newer one is never looked at.
    EXPECT_EQ(find_global(snapshot, spec_named("wl_compositor")).first, GlobalLookup::too_old);
    EXPECT_EQ(find_global(snapshot, spec_named("wl_data_device_manager")).first, GlobalLookup::too_old);
    EXPECT_EQ(find_global(snapshot, spec_named("xdg_wm_base")).first, GlobalLookup::not_found);
}

TEST(WaylandOutputTest, EventsMakeTheDisplayRecord) {
    InProgressOutput output;
    EXPECT_FALSE(finish_output(output)); // done before geometry and mode
    apply_output_geometry(output, 1920, 0, 2);
    output.scale = 2;
    apply_output_mode(output, 2, 800, 600, 60000); // preferred, not current: ignored
    EXPECT_FALSE(finish_output(output));
    apply_output_mode(output, 1 | 2, 2560, 1440, 59951);
    output.name = "DP-1";
    auto record = finish_output(output);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bounds, (OutputBounds{1920, 0, 2560, 1440}));
    EXPECT_EQ(record->scale, 2);
    EXPECT_EQ(record->subpixel, 2);
    EXPECT_EQ(record->name, "DP-1");
    ASSERT_TRUE(record->refresh_interval);
    EXPECT_DOUBLE_EQ(record->refresh_interval->count(), 1.0 / 59.951);

    apply_output_geometry(output, 0, 0, 17);       // undefined subpixel keeps the old one
    apply_output_mode(output, 1 | 8, 100, 100, 1); // undefined flag bits: ignored
    apply_output_mode(output, 1, 1280, 800, 0);    // refresh 0: no interval
    record = finish_output(output);
    EXPECT_EQ(record->subpixel, 2);
    EXPECT_EQ(record->bounds, (OutputBounds{0, 0, 1280, 800}));
    EXPECT_FALSE(record->refresh_interval);

    InProgressOutput unscaled;
    apply_output_geometry(unscaled, 0, 0, 0);
    apply_output_mode(unscaled, 1, 1024, 768, 60000);
    EXPECT_EQ(finish_output(unscaled)->scale, 1);
}

TEST(WaylandOutputTest, WindowDisplayIsTheEnteredOutputWithTheLargestScale) {
    auto output = [](std::int32_t scale) {
        WaylandOutput record;
        record.scale = scale;
        return record;
    };
    std::optional<std::pair<int, WaylandOutput>> current;
    std::map<int, WaylandOutput> entered;
    EXPECT_EQ(primary_output_scale(current, entered), 1);
    EXPECT_FALSE(current);

    entered = {{1, output(1)}, {2, output(2)}};
    EXPECT_EQ(primary_output_scale(current, entered), 2);
    EXPECT_EQ(current->first, 2);

    entered.erase(2); // left the scale-2 output
    EXPECT_EQ(primary_output_scale(current, entered), 1);
    EXPECT_EQ(current->first, 1);

    entered[3] = output(1); // a tie keeps the current display
    EXPECT_EQ(primary_output_scale(current, entered), 1);
    EXPECT_EQ(current->first, 1);
}

std::vector<std::uint8_t> states_array(std::initializer_list<std::uint32_t> states) {
    std::vector<std::uint8_t> bytes(states.size() * 4);
    std::memcpy(bytes.data(), std::data(states), bytes.size());
    return bytes;
}

TEST(WaylandConfigureTest, ToplevelStates) {
    struct Case {
        std::int32_t width, height;
        std::vector<std::uint8_t> states;
        PendingConfigure expected;
    };
    const Case cases[] = {
        {0, 600, {}, {}},
        {800, 600, {}, {kelv::Size{800, 600}}},
        {0, 0, states_array({1}), {std::nullopt, {true, true, true, true}, false, true}},
        {0, 0, states_array({2, 4}), {std::nullopt, {true, true, true, true}, true, false}},
        {0, 0, states_array({5, 7}), {std::nullopt, {.top = true, .left = true}}},
        {0, 0, states_array({6, 8, 3, 9, 10, 13, 99}),
         {std::nullopt, {.right = true, .bottom = true}, false, false, true, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pending_from_toplevel(c.width, c.height, c.states), c.expected);
    }
    auto partial = states_array({1});
    partial.push_back(2); // a trailing partial value
    EXPECT_TRUE(pending_from_toplevel(0, 0, partial).maximized);
}

TEST(WaylandConfigureTest, GeometryLeavesTheInsetOutsideUntiledEdges) {
    EXPECT_EQ(geometry_request({820, 620}, {}, 10), (GeometryRect{10, 10, 800, 600}));
    EXPECT_EQ(geometry_request({810, 610}, {.top = true, .left = true}, 10), (GeometryRect{0, 0, 800, 600}));
    EXPECT_EQ(geometry_request({5, 5}, {}, 10), (GeometryRect{10, 10, 1, 1})); // never below 1 by 1
}

TEST(WaylandConfigureTest, SizesAcrossASequenceOfConfigures) {
    ConfigureState state{.content = {400, 300}, .windowed = {400, 300}, .inset = 10};
    auto outcome = take_configure(state, {});
    EXPECT_FALSE(outcome.new_size); // the first configure without a size keeps the requested size

    outcome = take_configure(state, {kelv::Size{800, 600}});
    EXPECT_EQ(outcome.new_size, (kelv::Size{820, 620}));
    EXPECT_TRUE(outcome.size_changed);
    state.content = *outcome.new_size;

    outcome = take_configure(state, {kelv::Size{800, 600}, {.top = true, .left = true}});
    EXPECT_EQ(outcome.new_size, (kelv::Size{810, 610}));
    state.content = *outcome.new_size;

    outcome = take_configure(state, {kelv::Size{1920, 1000}, {true, true, true, true}, false, true});
    EXPECT_TRUE(outcome.maximized_changed);
    EXPECT_EQ(outcome.new_size, (kelv::Size{1920, 1000}));
    state.content = *outcome.new_size;

    // Back from maximized, the compositor proposes 500 by 400: the last windowed size wins.
    outcome = take_configure(state, {kelv::Size{500, 400}});
    EXPECT_TRUE(outcome.maximized_changed);
    EXPECT_EQ(outcome.new_size, (kelv::Size{810, 610}));
    state.content = *outcome.new_size;

    outcome = take_configure(state, {std::nullopt, {}, true});
    EXPECT_TRUE(outcome.fullscreen_changed);
    outcome = take_configure(state, {std::nullopt, {}, false, false, false, true});
    EXPECT_TRUE(outcome.suspended_changed);
    EXPECT_TRUE(outcome.fullscreen_changed);
}

TEST(WaylandConfigureTest, SecondResizeBeforeAFrameIsAcknowledgedEarly) {
    ConfigureState state{.content = {400, 300}, .windowed = {400, 300}};
    auto first = take_configure(state, {kelv::Size{500, 400}, {}, false, false, true});
    EXPECT_FALSE(first.acknowledged_early);
    EXPECT_EQ(first.new_size, (kelv::Size{500, 400}));
    EXPECT_TRUE(state.resize_throttle);
    state.content = *first.new_size;

    auto second = take_configure(state, {kelv::Size{600, 450}, {}, false, false, true});
    EXPECT_TRUE(second.acknowledged_early);
    EXPECT_EQ(state.windowed, (kelv::Size{500, 400})); // not taken

    state.resize_throttle = false; // the next frame
    auto third = take_configure(state, {kelv::Size{600, 450}, {}, false, false, true});
    EXPECT_FALSE(third.acknowledged_early);
}

TEST(WaylandConfigureTest, WholeNumbersForTheProtocol) {
    EXPECT_EQ(drawable_size({201, 101}, 1.5f), (std::pair{302, 152})); // halves away from zero
    EXPECT_EQ(truncate_to_i32(-2.7f), -2);
    EXPECT_EQ(truncate_to_i32(std::nanf("")), 0);
    EXPECT_EQ(truncate_to_i32(1e20f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(truncate_to_u32(-5.0f), 0u);
    EXPECT_EQ(truncate_to_u32(1e20f), std::numeric_limits<std::uint32_t>::max());
}

} // namespace
} // namespace kelv::linux_platform

namespace kelv::linux_platform {
namespace {

TEST(WaylandPositionerTest, AnchorRectangleStaysInsideTheParentGeometry) {
    struct Case {
        kelv::Bounds anchor;
        kelv::Bounds parent; // the parent's window geometry
        kelv::Size popup;
        std::array<std::int32_t, 6> expected; // size w, h, anchor x, y, w, h
    };
    const Case cases[] = {
        {{{50, 40}, {0, 0}}, {{10, 10}, {300, 200}}, {120, 80}, {120, 80, 40, 30, 1, 1}}, // inset 10
        {{{900, 20}, {40, 10}}, {{0, 0}, {300, 200}}, {10, 10}, {10, 10, 299, 20, 1, 10}}, // far right
        {{{-30, -5}, {20, 20}}, {{0, 0}, {300, 200}}, {10, 10}, {10, 10, 0, 0, 1, 15}},    // negative
        {{{5, 5}, {10, 10}}, {{0, 0}, {300, 200}}, {0, 0}, {1, 1, 5, 5, 10, 10}},          // empty popup
        {{{5, 5}, {10, 10}}, {}, {50, 50}, {50, 50, 0, 0, 1, 1}},                           // no parent
    };
    for (const auto& c : cases) {
        const auto v = popup_positioner_values({c.anchor}, c.parent, c.popup.width, c.popup.height);
        EXPECT_EQ((std::array{v.width, v.height, v.anchor_x, v.anchor_y, v.anchor_width, v.anchor_height}), c.expected)
            << c.anchor.origin.x << "," << c.anchor.origin.y;
    }
}

TEST(WaylandPositionerTest, PassesPlacementValuesThrough) {
    PopupPlacement placement{{{0, 0}, {10, 10}}, {3.9f, -2.5f}, 0xff, 8, 2};
    const auto v = popup_positioner_values(placement, {{0, 0}, {100, 100}}, 10, 10);
    EXPECT_EQ(v.constraint_adjustment, 63u);
    EXPECT_EQ(v.anchor, 8u);
    EXPECT_EQ(v.gravity, 2u);
    EXPECT_EQ(v.offset_x, 3);
    EXPECT_EQ(v.offset_y, -2);
}

} // namespace
} // namespace kelv::linux_platform

namespace kelv::linux_platform {
namespace {

TEST(WaylandBlurTest, RoundedRegionRows) {
    const GeometryRect area{0, 0, 20, 10};
    EXPECT_EQ(rounded_blur_rects(area, {0, 0, 0, 0}), (std::vector<GeometryRect>{area}));
    EXPECT_EQ(rounded_blur_rects(area, {2, 2, 2, 2}),
              (std::vector<GeometryRect>{{1, 0, 18, 1}, {0, 1, 20, 1}, {1, 9, 18, 1}, {0, 8, 20, 1}, {0, 2, 20, 6}}));
    // Only the top corners rounded, one of them negative (taken as 0).
    EXPECT_EQ(rounded_blur_rects({10, 5, 20, 10}, {2, -3, 0, 0}),
              (std::vector<GeometryRect>{{11, 5, 19, 1}, {10, 6, 20, 1}, {10, 7, 20, 8}}));
    // Radii are limited to half the height: the bands meet and no middle is left.
    const auto rows = rounded_blur_rects(area, {100, 100, 100, 100});
    EXPECT_EQ(rows.size(), 10u);
    EXPECT_TRUE(std::ranges::all_of(rows, [](const GeometryRect& r) { return r.height == 1 && r.width > 0; }));
}

TEST(WaylandBlurTest, EffectGeometryNeverNegative) {
    EXPECT_EQ(effect_geometry({820, 620}, {}, 10), (GeometryRect{10, 10, 800, 600}));
    EXPECT_EQ(effect_geometry({10, 10}, {}, 10), (GeometryRect{10, 10, 0, 0}));
}

} // namespace
} // namespace kelv::linux_platform
