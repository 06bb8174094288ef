// The Wayland client against a small compositor that records every request:
// start-up and its refusals, globals announced and withdrawn later, windows
// from creation through configure and frames to teardown.
#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>
#include <vector>

#include <wayland-client-core.h>

#include "linux/event_loop/event_loop.h"
#include "linux/wayland/client.h"
#include "test_support/temp_folder.h"
#include "test_support/weston.h"
#include "testing/wayland_client_fixture.h"
#include "testing/x11_app.h"

namespace kelv::linux_platform {
namespace {

using vorna::testing::AnnouncedGlobal;
using vorna::testing::TestCompositor;
using vorna::testing::usual_globals;

TEST_F(WaylandClientTest, StartUpRefusals) {
    struct Case {
        std::vector<AnnouncedGlobal> globals;
        std::string error;
    };
    const Case cases[] = {
        {{{"wl_compositor", 5}, {"wl_shm", 1}, {"xdg_wm_base", 5}}, "Wayland compositor does not provide wl_seat"},
        {{{"wl_seat", 4}, {"wl_compositor", 5}}, "wl_seat below required version: 4 < 5"},
        {{{"wl_seat", 7}, {"wl_output", 1}}, "wl_output below required version: 1 < 2"},
        {{{"wl_seat", 7}, {"wl_compositor", 2}, {"wl_shm", 1}, {"xdg_wm_base", 5}},
         "failed to bind required Wayland globals: Wayland compositor does not provide a compatible wl_compositor: "
         "the requested version of the global is not supported"},
        {{{"wl_seat", 7}, {"wl_compositor", 5}, {"xdg_wm_base", 5}},
         "failed to bind required Wayland globals: Wayland compositor does not provide wl_shm: the requested "
         "global was not found in the registry"},
    };
    for (const auto& c : cases) {
        start_compositor(c.globals);
        auto client = connect();
        ASSERT_FALSE(client) << c.error;
        EXPECT_EQ(client.error().chain(), c.error);
        compositor_.reset();
    }
}

TEST_F(WaylandClientTest, BindsEveryGlobalInTableOrderWithCappedVersions) {
    // Announced in the reverse of the binding order, each at a high version.
    std::vector<AnnouncedGlobal> globals{{"wl_seat", 7}};
    const auto specs = wayland_global_specs();
    for (auto spec = specs.rbegin(); spec != specs.rend(); ++spec) {
        globals.push_back({spec->interface->name, 9});
    }
    start_compositor(globals);
    auto client = connect();
    ASSERT_TRUE(client) << client.error().chain();
    sync(*client);
    auto binds = compositor_->requests_named("wl_registry.bind");
    ASSERT_EQ(binds.size(), specs.size() + 1);
    for (std::size_t index = 0; index < specs.size(); ++index) {
        const auto& spec = specs[index];
        const auto name = specs.size() - index + 1; // registry names count from 1, the seat first
        EXPECT_EQ(binds[index + 1], "wl_registry.bind " + std::to_string(name) + " \"" + spec.interface->name +
                                        "\" " + std::to_string(bound_version(spec, 9)));
    }
    EXPECT_NE((*client)->globals().system_bell, nullptr);
    EXPECT_NE((*client)->globals().layer_shell, nullptr);
}

TEST_F(WaylandClientTest, StartsWithoutOptionalGlobalsAndUsesTheLastSeat) {
    auto globals = usual_globals();
    globals.push_back({"wl_seat", 9});
    start_compositor(globals);
    auto client = connect();
    ASSERT_TRUE(client) << client.error().chain();
    const auto& bound = (*client)->globals();
    EXPECT_NE(bound.compositor, nullptr);
    EXPECT_EQ(bound.activation, nullptr);
    EXPECT_EQ(bound.decoration_manager, nullptr);
    EXPECT_EQ(bound.layer_shell, nullptr);
    EXPECT_EQ(bound.system_bell, nullptr);
    EXPECT_EQ(compositor_->requests_named("wl_registry.bind 4 \"wl_seat\"").size(), 1u);
    EXPECT_EQ(compositor_->requests_named("wl_registry.bind 6 \"wl_seat\"").size(), 1u);
    EXPECT_EQ((*client)->seat_version(), std::min<std::uint32_t>(9, wl_seat_interface.version));
}

TEST_F(WaylandClientTest, OutputsAnnouncedAndWithdrawnLater) {
    start_compositor(usual_globals());
    auto client = connect();
    ASSERT_TRUE(client);
    sync(*client);
    EXPECT_TRUE((*client)->displays().empty()); // no done event yet

    const auto old_output = compositor_->announce({"wl_output", 1});
    const auto v2_output = compositor_->announce({"wl_output", 2});
    const auto v4_output = compositor_->announce({"wl_output", 6});
    sync(*client);
    EXPECT_TRUE(compositor_->requests_named("wl_registry.bind " + std::to_string(old_output)).empty());
    EXPECT_EQ(compositor_->requests_named("wl_registry.bind " + std::to_string(v4_output)).front(),
              "wl_registry.bind " + std::to_string(v4_output) + " \"wl_output\" 4");

    compositor_->run([&] {
        for (auto* output : compositor_->objects("wl_output")) {
            wl_output_send_geometry(output, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "make", "model", 0);
            wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT, 2560, 1440, 59951);
            wl_output_send_scale(output, 2);
            wl_output_send_done(output);
        }
    });
    sync(*client);
    auto displays = (*client)->displays();
    ASSERT_EQ(displays.size(), 3u); // the start-up output and the two new ones
    EXPECT_EQ(displays.back()->bounds().size, (kelv::Size{1280, 720}));
    EXPECT_EQ((*client)->primary_display(), nullptr) << "Wayland names no primary output";
    // A window on no output yet: with several outputs its display is unknown, with one it is that one.
    auto window = open(**client, {.bounds = {{0, 0}, {400, 300}}});
    EXPECT_EQ(window->display(), nullptr);

    compositor_->clear_requests();
    compositor_->withdraw(v2_output);
    compositor_->withdraw(v4_output);
    sync(*client);
    EXPECT_EQ((*client)->displays().size(), 1u);
    ASSERT_NE(window->display(), nullptr);
    EXPECT_EQ(window->display()->id(), (*client)->displays().front()->id());
    // Version 2 has no release request; version 4 sends it.
    EXPECT_EQ(compositor_->requests_named("wl_output.release").size(), 1u);
}

// Two outputs side by side in the compositor's space: a plain one and one of scale 2
// whose mode is 2880 x 1620 device pixels. The window's display is the entered output
// with the largest scale, its size in the window's own (here fractional) scale.
TEST_F(WaylandClientTest, TheWindowsDisplayFollowsTheOutputsItEnters) {
    auto globals = usual_globals();
    globals.push_back({"wl_output", 4});
    globals.push_back({"wp_fractional_scale_manager_v1", 1});
    globals.push_back({"wp_viewporter", 1});
    start_compositor(globals);
    auto client = connect();
    ASSERT_TRUE(client);
    sync(*client);
    wl_resource* plain = nullptr;
    wl_resource* doubled = nullptr;
    compositor_->run([&] {
        plain = compositor_->objects("wl_output").at(0);
        doubled = compositor_->objects("wl_output").at(1);
        wl_output_send_geometry(plain, 0, 0, 500, 300, WL_OUTPUT_SUBPIXEL_UNKNOWN, "make", "plain", 0);
        wl_output_send_mode(plain, WL_OUTPUT_MODE_CURRENT, 1920, 1080, 60000);
        wl_output_send_done(plain);
        wl_output_send_geometry(doubled, 1920, 0, 600, 340, WL_OUTPUT_SUBPIXEL_UNKNOWN, "make", "doubled", 0);
        wl_output_send_mode(doubled, WL_OUTPUT_MODE_CURRENT, 2880, 1620, 60000);
        wl_output_send_scale(doubled, 2);
        wl_output_send_done(doubled);
    });
    sync(*client);
    auto window = open(**client, {.bounds = {{0, 0}, {400, 300}}});
    int changes = 0;
    window->on_display_change([&] { ++changes; });
    auto surface_event = [&](auto send, wl_resource* output) {
        compositor_->run([&] { send(compositor_->objects("wl_surface").back(), output); });
        sync(*client);
    };
    auto preferred_scale = [&](std::uint32_t scale) {
        compositor_->run([&] { wp_fractional_scale_v1_send_preferred_scale(compositor_->last("wp_fractional_scale_v1"), scale); });
        sync(*client);
    };
    const kelv::Bounds on_plain{{0, 0}, {1920, 1080}};

    surface_event(wl_surface_send_enter, plain);
    EXPECT_EQ(changes, 1);
    ASSERT_NE(window->display(), nullptr);
    EXPECT_EQ(window->display()->bounds(), on_plain);

    surface_event(wl_surface_send_enter, doubled);
    EXPECT_EQ(changes, 2);
    preferred_scale(180); // 1.5: the compositor scales the window's buffer down on the scale-2 output
    EXPECT_EQ(changes, 2) << "a new scale alone does not move the window";
    // The origin stays in the compositor's space; the mode is divided by the window's scale.
    EXPECT_EQ(window->display()->bounds(), (kelv::Bounds{{1920, 0}, {1920, 1080}}));
    EXPECT_EQ((*client)->displays().back()->bounds().size, (kelv::Size{1440, 810})) << "no window: the output's scale";

    surface_event(wl_surface_send_leave, doubled);
    EXPECT_EQ(changes, 3);
    preferred_scale(120);
    EXPECT_EQ(window->display()->bounds(), on_plain);
    surface_event(wl_surface_send_leave, doubled); // not entered any more
    EXPECT_EQ(changes, 3);

    surface_event(wl_surface_send_leave, plain);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(window->display(), nullptr) << "on no output, with two outputs known";
}

TEST_F(WaylandClientTest, AReboundSeatReplacesTheReleasedOne) {
    start_compositor(usual_globals());
    auto client = connect();
    ASSERT_TRUE(client);
    auto* first = (*client)->seat();
    compositor_->announce({"wl_seat", 4}); // too old: logged, the seat stays
    sync(*client);
    EXPECT_EQ((*client)->seat(), first);

    compositor_->clear_requests();
    compositor_->announce({"wl_seat", 8});
    sync(*client);
    EXPECT_NE((*client)->seat(), first);
    EXPECT_EQ(compositor_->requests_named("wl_seat.release").size(), 1u);
    EXPECT_EQ(compositor_->requests_named("wl_registry.bind").size(), 1u);
}

struct FrameCounter {
    int requested = 0;
    std::vector<std::uint8_t> pixels;
};

// A framework stand-in: every frame request paints the window's whole content one
// colour (premultiplied B G R A bytes).
void draw_on_request(WaylandWindow& window, FrameCounter& counter,
                     std::array<std::uint8_t, 4> color = {0x80, 0x80, 0x80, 0x80}) {
    window.on_request_frame([&window, &counter, color](kelv::FrameRequestOptions) {
        ++counter.requested;
        const auto [width, height] = drawable_size(window.content_size(), window.scale_factor());
        counter.pixels.resize(static_cast<std::size_t>(width) * height * 4);
        for (std::size_t at = 0; at < counter.pixels.size(); at += 4) {
            std::copy(color.begin(), color.end(), counter.pixels.begin() + static_cast<std::ptrdiff_t>(at));
        }
        window.draw(kelv::FrameBuffer{width, height, width * 4, counter.pixels.data()});
    });
}


TEST_F(WaylandClientTest, NormalWindowFromCreationToPacedFrames) {
    auto globals = usual_globals();
    globals.push_back({"zxdg_decoration_manager_v1", 1});
    globals.push_back({"wp_viewporter", 1});
    start_compositor(globals);
    auto client = connect();
    ASSERT_TRUE(client);
    sync(*client);
    compositor_->clear_requests();

    kelv::WindowParams params;
    params.bounds = {{0, 0}, {400, 300}};
    params.title = "Vorna";
    params.app_id = "vorna-explorer";
    auto window = open(**client, params);
    FrameCounter counter;
    draw_on_request(*window, counter);
    sync(*client);
    EXPECT_EQ(compositor_->requests(),
              (std::vector<std::string>{"wl_compositor.create_surface", "xdg_wm_base.get_xdg_surface @wl_surface",
                                        "xdg_surface.get_toplevel",
                                        "zxdg_decoration_manager_v1.get_toplevel_decoration @xdg_toplevel",
                                        "wp_viewporter.get_viewport @wl_surface", "xdg_toplevel.set_title \"Vorna\"",
                                        "xdg_toplevel.set_app_id \"vorna-explorer\"",
                                        "xdg_toplevel.set_max_size 16384 16384", "wl_surface.commit"
}));
    EXPECT_EQ(counter.requested, 0); // nothing is drawn before the first configure

    window->set_client_inset(10);
    compositor_->clear_requests();
    compositor_->run([&] { compositor_->configure_toplevel(800, 600, {}, 7); });
    sync(*client);
    EXPECT_EQ(window->content_size(), (kelv::Size{820, 620}));
    EXPECT_EQ(window->inner_window_bounds().bounds, (kelv::Bounds{{10, 10}, {800, 600}}));
    auto requests = compositor_->requests();
    EXPECT_TRUE(contains(requests, "xdg_surface.ack_configure 7"));
    EXPECT_TRUE(contains(requests, "xdg_surface.set_window_geometry 10 10 800 600"));
    EXPECT_TRUE(contains(requests, "wp_viewport.set_destination 820 620"));
    EXPECT_TRUE(contains(requests, "wl_surface.attach @wl_buffer 0 0"));
    EXPECT_TRUE(contains(requests, "wl_surface.damage_buffer 0 0 820 620"));
    EXPECT_EQ(counter.requested, 1);
    EXPECT_EQ(window->state()->frame_state_value, FrameState::waiting_callback);

    // The next frame runs on the compositor's frame callback; with nothing to redraw the window idles.
    compositor_->run([&] { EXPECT_EQ(compositor_->answer_frame_callbacks(), 1); });
    sync(*client);
    EXPECT_EQ(counter.requested, 2);

    // A second configure toggles maximized without changing the size.
    int state_changes = 0;
    window->on_window_state_change([&] { ++state_changes; });
    compositor_->run([&] { compositor_->configure_toplevel(0, 0, {XDG_TOPLEVEL_STATE_MAXIMIZED}, 8); });
    sync(*client);
    EXPECT_TRUE(window->is_maximized());
    EXPECT_EQ(window->inner_window_bounds(), window->window_bounds()); // no inset around a maximized window
    EXPECT_EQ(state_changes, 1);
    EXPECT_EQ(window->window_decorations().tiling, (kelv::Tiling{true, true, true, true}));
}

TEST_F(WaylandClientTest, TilingThrottledResizesAndSuspensionOnTheWire) {
    start_compositor(usual_globals());
    auto client = connect();
    ASSERT_TRUE(client);
    auto window = open(**client, {.bounds = {{0, 0}, {400, 300}}});
    FrameCounter counter;
    draw_on_request(*window, counter);
    window->set_client_inset(10);
    std::vector<bool> occlusion;
    window->on_occlusion_change([&](bool occluded) { occlusion.push_back(occluded); });
    compositor_->run([&] { compositor_->configure_toplevel(0, 0, {}, 1); });
    sync(*client);

    // Tiled left and top: the inset stays outside the two other edges only.
    compositor_->clear_requests();
    compositor_->run([&] {
        compositor_->configure_toplevel(800, 600, {XDG_TOPLEVEL_STATE_TILED_LEFT, XDG_TOPLEVEL_STATE_TILED_TOP}, 2);
    });
    sync(*client);
    EXPECT_EQ(window->content_size(), (kelv::Size{810, 610}));
    EXPECT_TRUE(contains(compositor_->requests(), "xdg_surface.set_window_geometry 0 0 800 600"));

    // Two resizing configures before the next frame: the second is only acknowledged.
    compositor_->clear_requests();
    compositor_->run([&] {
        compositor_->configure_toplevel(900, 700, {XDG_TOPLEVEL_STATE_RESIZING}, 3);
        compositor_->configure_toplevel(1000, 800, {XDG_TOPLEVEL_STATE_RESIZING}, 4);
    });
    sync(*client);
    EXPECT_EQ(window->content_size(), (kelv::Size{920, 720}));
    EXPECT_EQ(compositor_->requests_named("xdg_surface."),
              (std::vector<std::string>{"xdg_surface.ack_configure 3", "xdg_surface.set_window_geometry 10 10 900 700",
                                        "xdg_surface.ack_configure 4"}));

    const std::uint32_t suspended = 9; // newer than the installed protocol header
    compositor_->run([&] { compositor_->configure_toplevel(0, 0, {suspended}, 5); });
    sync(*client);
    EXPECT_TRUE(window->is_occluded());
    compositor_->run([&] { compositor_->configure_toplevel(0, 0, {}, 6); });
    sync(*client);
    EXPECT_EQ(occlusion, (std::vector<bool>{true, false}));
}

TEST_F(WaylandClientTest, RedrawWhileIdleGoesThroughTheFramePing) {
    start_compositor(usual_globals());
    auto client = connect();
    ASSERT_TRUE(client);
    auto window = open(**client, {.bounds = {{0, 0}, {200, 100}}});
    int requested = 0;
    window->on_request_frame([&](kelv::FrameRequestOptions) { ++requested; }); // draws nothing
    compositor_->run([&] { compositor_->configure_toplevel(0, 0, {}, 1); });
    sync(*client);
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(window->state()->frame_state_value, FrameState::idle);

    window->set_client_inset(4); // a redraw request
    EXPECT_EQ(window->state()->frame_state_value, FrameState::waiting_ping);
    ASSERT_TRUE(loop_->dispatch(std::chrono::milliseconds(1000)));
    EXPECT_EQ(requested, 2);
}

TEST_F(WaylandClientTest, DialogBlocksItsParentUntilDropped) {
    auto globals = usual_globals();
    globals.push_back({"xdg_wm_dialog_v1", 1});
    start_compositor(globals);
    auto client = connect();
    ASSERT_TRUE(client);
    auto parent = open(**client, {.bounds = {{0, 0}, {400, 300}}});
    int inputs = 0;
    parent->on_input([&](kelv::InputEvent) {
        ++inputs;
        return kelv::DispatchEventResult{};
    });
    compositor_->clear_requests();
    auto dialog = (*client)->open_window(kelv::WindowId{2}, {.bounds = {{0, 0}, {200, 100}},
                                                              .kind = kelv::WindowKind::dialog,
                                                              .parent = kelv::WindowId{1}});
    ASSERT_TRUE(dialog);
    sync(*client);
    auto requests = compositor_->requests();
    EXPECT_TRUE(contains(requests, "xdg_toplevel.set_parent @xdg_toplevel"));
    EXPECT_TRUE(contains(requests, "xdg_wm_dialog_v1.get_xdg_dialog @xdg_toplevel"));
    EXPECT_TRUE(contains(requests, "xdg_dialog_v1.set_modal"));

    parent->state()->handle_input(kelv::KeyDownEvent{});
    EXPECT_EQ(inputs, 0);
    dialog->reset();
    parent->state()->handle_input(kelv::KeyDownEvent{});
    EXPECT_EQ(inputs, 1);
}

TEST_F(WaylandClientTest, ADialogWithoutANamedParentBelongsToTheKeyboardFocusedWindow) {
    start_compositor(usual_globals());
    auto client = connect();
    ASSERT_TRUE(client);
    auto other = (*client)->open_window(kelv::WindowId{1}, {.bounds = {{0, 0}, {400, 300}}});
    auto focused = (*client)->open_window(kelv::WindowId{2}, {.bounds = {{0, 0}, {400, 300}}});
    ASSERT_TRUE(other && focused);
    compositor_->run([&] { wl_seat_send_capabilities(compositor_->last("wl_seat"), WL_SEAT_CAPABILITY_KEYBOARD); });
    sync(*client);
    compositor_->run([&] { compositor_->send_keyboard_enter(1); }); // the newest surface: window 2
    sync(*client);
    auto state_of = [](auto& window) { return static_cast<WaylandWindow&>(**window).state(); };

    // A named parent comes first; without one, or naming none of ours, the focused window is the parent.
    struct Case {
        std::optional<kelv::WindowId> named;
        kelv::WindowId parent;
    };
    for (const Case c : {Case{kelv::WindowId{1}, kelv::WindowId{1}}, Case{std::nullopt, kelv::WindowId{2}},
                         Case{kelv::WindowId{9}, kelv::WindowId{2}}}) {
        auto dialog = (*client)->open_window(kelv::WindowId{3}, {.bounds = {{0, 0}, {200, 100}},
                                                                  .kind = kelv::WindowKind::dialog,
                                                                  .parent = c.named});
        ASSERT_TRUE(dialog);
        const auto parent = state_of(dialog)->parent.lock();
        ASSERT_TRUE(parent);
        EXPECT_EQ(parent->handle, c.parent);
        EXPECT_TRUE(parent->children.contains(state_of(dialog)->surface_id));
    }
    // A popup never falls back: it must name its parent.
    auto popup = (*client)->open_window(kelv::WindowId{4}, {.kind = kelv::WindowKind::anchored_popup});
    ASSERT_FALSE(popup);
    EXPECT_EQ(popup.error().message, "popup parent window not found");
}

TEST_F(WaylandClientTest, CloseRunsChildrenFirstAndOnlyOnce) {
    start_compositor(usual_globals());
    auto client = connect();
    ASSERT_TRUE(client);
    auto parent = open(**client, {.bounds = {{0, 0}, {400, 300}}});
    auto dialog = (*client)->open_window(kelv::WindowId{2}, {.bounds = {{0, 0}, {200, 100}},
                                                              .kind = kelv::WindowKind::dialog,
                                                              .parent = kelv::WindowId{1}});
    ASSERT_TRUE(dialog);
    std::vector<std::string> closed;
    (*dialog)->on_close([&] { closed.push_back("dialog"); });
    parent->on_close([&] { closed.push_back("parent"); });
    bool allow = false;
    parent->on_should_close([&] { return allow; });

    compositor_->run([&] { xdg_toplevel_send_close(compositor_->objects("xdg_toplevel").front()); });
    sync(*client);
    EXPECT_TRUE(closed.empty()); // the window said no

    allow = true;
    compositor_->run([&] { xdg_toplevel_send_close(compositor_->objects("xdg_toplevel").front()); });
    sync(*client);
    compositor_->run([&] { xdg_toplevel_send_close(compositor_->objects("xdg_toplevel").front()); });
    sync(*client);
    EXPECT_EQ(closed, (std::vector<std::string>{"dialog", "parent"}));
}

TEST_F(WaylandClientTest, BlurredBackgroundThroughTheBackgroundEffectProtocol) {
    auto globals = usual_globals();
    globals.push_back({"ext_background_effect_manager_v1", 1});
    globals.push_back({"org_kde_kwin_blur_manager", 1}); // the background effect protocol is preferred
    start_compositor(globals);
    auto client = connect();
    ASSERT_TRUE(client);
    auto window = open(**client, {.bounds = {{0, 0}, {400, 300}}});
    compositor_->run([&] { compositor_->configure_toplevel(0, 0, {}, 1); });
    sync(*client);
    compositor_->clear_requests();

    window->set_background_appearance(kelv::WindowBackgroundAppearance::blurred);
    sync(*client);
    EXPECT_EQ(compositor_->requests_named("ext_background_effect_manager_v1.get_background_effect").size(), 1u);
    EXPECT_EQ(compositor_->requests_named("ext_background_effect_surface_v1.set_blur_region @wl_region").size(), 1u);
    EXPECT_TRUE(contains(compositor_->requests(), "wl_region.add 0 0 400 300"));
    EXPECT_TRUE(compositor_->requests_named("org_kde_kwin_blur").empty());

    // Rounded corners reshape the blurred area; the same radii again change nothing.
    compositor_->clear_requests();
    window->set_corner_radii({2, 2, 0, 0});
    sync(*client);
    EXPECT_EQ(compositor_->requests_named("ext_background_effect_surface_v1.set_blur_region").size(), 1u);
    EXPECT_TRUE(contains(compositor_->requests(), "wl_region.add 0 2 400 298")); // below the two rounded rows
    EXPECT_FALSE(contains(compositor_->requests(), "wl_region.add 0 0 400 300"));
    EXPECT_TRUE(window->state()->needs_redraw);
    // Once drawn, neither the same value nor the same radii ask for anything.
    window->state()->needs_redraw = false;
    window->state()->frame_state_value = FrameState::idle;
    compositor_->clear_requests();
    window->set_background_appearance(kelv::WindowBackgroundAppearance::blurred);
    window->set_corner_radii({2, 2, 0, 0});
    sync(*client);
    EXPECT_TRUE(compositor_->requests().empty());
    EXPECT_FALSE(window->state()->needs_redraw);
    EXPECT_EQ(window->state()->frame_state_value, FrameState::idle);

    compositor_->clear_requests();
    window->set_background_appearance(kelv::WindowBackgroundAppearance::opaque);
    sync(*client);
    EXPECT_EQ(compositor_->requests_named("ext_background_effect_surface_v1.destroy").size(), 1u);
    // Client-drawn decorations leave nothing opaque.
    EXPECT_TRUE(contains(compositor_->requests(), "wl_surface.set_opaque_region null"));
}

TEST_F(WaylandClientTest, WindowHeldPastTheClientsTeardownReleasesItsOwnObjects) {
    start_compositor(usual_globals());
    auto client = connect();
    ASSERT_TRUE(client);
    auto window = open(**client, {.bounds = {{0, 0}, {400, 300}}});
    sync(*client);
    EXPECT_TRUE((*client)->has_open_windows());
    compositor_->clear_requests();
    // Kept here only to watch what reaches the compositor after the window goes.
    auto connection = (*client)->connection();

    client->reset(); // the platform lets go of the client; a task still holds the window
    EXPECT_EQ(loop_->source_count(), 0u);
    // The client's own objects (its cursor surface among them) are gone by now.
    ASSERT_GE(wl_display_roundtrip(connection->display()), 0);
    compositor_->clear_requests();
    window.reset();
    ASSERT_GE(wl_display_roundtrip(connection->display()), 0);
    auto requests = compositor_->requests();
    auto at = [&](std::string_view line) { return std::ranges::find(requests, line) - requests.begin(); };
    ASSERT_TRUE(contains(requests, "wl_surface.destroy"));
    EXPECT_LT(at("xdg_toplevel.destroy"), at("xdg_surface.destroy"));
    EXPECT_LT(at("xdg_surface.destroy"), at("wl_surface.destroy"));
}

} // namespace
} // namespace kelv::linux_platform

namespace kelv::linux_platform {
namespace {

using vorna::testing::AnnouncedGlobal;
using vorna::testing::usual_globals;

// Requests from the first one that starts with `first` on.
std::vector<std::string> requests_from(const std::vector<std::string>& requests, std::string_view first) {
    auto at = std::ranges::find_if(requests, [&](const std::string& line) { return line.starts_with(first); });
    return {at, requests.end()};
}

// The requests about a window's surface and roles, without those of its buffers.
std::vector<std::string> role_requests(const std::vector<std::string>& requests) {
    std::vector<std::string> found;
    for (const auto& line : requests) {
        if (!line.starts_with("wl_buffer") && !line.starts_with("wl_shm_pool")) {
            found.push_back(line);
        }
    }
    return found;
}

class WaylandPopupTest : public WaylandClientTest {
protected:
    void start(std::vector<AnnouncedGlobal> globals) {
        start_compositor(std::move(globals));
        auto connected = connect();
        ASSERT_TRUE(connected) << connected.error().chain();
        client_ = *connected;
    }
    // A drawn window 800 by 600 with a client inset of 10, as the framework opens its main window.
    void open_parent() {
        parent_ = open(*client_, {.bounds = {{0, 0}, {800, 600}}});
        draw_on_request(*parent_, parent_frames_);
        parent_->set_client_inset(10);
        compositor_->run([&] { compositor_->configure_toplevel(0, 0, {}, 1); });
        sync(client_);
    }
    std::expected<std::unique_ptr<WaylandWindow>, kelv::Error> open_popup(kelv::WindowParams params) {
        params.kind = kelv::WindowKind::anchored_popup;
        params.parent = params.parent.value_or(kelv::WindowId{1});
        auto window = client_->open_window(kelv::WindowId{2}, std::move(params));
        if (!window) {
            return std::unexpected(window.error());
        }
        return std::unique_ptr<WaylandWindow>(static_cast<WaylandWindow*>(window->release()));
    }

    std::shared_ptr<WaylandClient> client_;
    std::unique_ptr<WaylandWindow> parent_;
    FrameCounter parent_frames_;
};

TEST_F(WaylandPopupTest, AnchoredPopupOverAnInsetParentFromCreationToDismissal) {
    start(usual_globals());
    open_parent();
    compositor_->clear_requests();

    const kelv::PopupPlacement placement{.anchor_rect = {{50, 40}, {0, 0}}, .constraint_adjustment = 0xff,
                                         .anchor = 8, .gravity = 8};
    auto popup = open_popup({.bounds = {{0, 0}, {200, 100}}, .title = "ignored", .popup_placement = placement});
    ASSERT_TRUE(popup) << popup.error().chain();
    sync(client_);
    // Placed against the parent's window geometry (10, 10, 780, 580): the anchor moves by the inset.
    EXPECT_EQ(compositor_->requests(),
              (std::vector<std::string>{"wl_compositor.create_surface", "xdg_wm_base.create_positioner",
                                        "xdg_positioner.set_size 200 100", "xdg_positioner.set_anchor_rect 40 30 1 1",
                                        "xdg_positioner.set_anchor 8", "xdg_positioner.set_gravity 8",
                                        "xdg_positioner.set_constraint_adjustment 63", "xdg_positioner.set_offset 0 0",
                                        "xdg_wm_base.get_xdg_surface @wl_surface",
                                        "xdg_surface.get_popup @xdg_surface @xdg_positioner",
                                        "xdg_positioner.destroy", "wl_surface.commit"}));

    // The popup's configure sizes it and starts its frames; its geometry has no inset.
    FrameCounter frames;
    draw_on_request(**popup, frames);
    compositor_->clear_requests();
    compositor_->run([&] {
        xdg_popup_send_configure(compositor_->last("xdg_popup"), 60, 70, 220, 90);
        xdg_surface_send_configure(compositor_->last("xdg_surface"), 4);
    });
    sync(client_);
    EXPECT_EQ((*popup)->content_size(), (kelv::Size{220, 90}));
    auto requests = compositor_->requests();
    EXPECT_TRUE(contains(requests, "xdg_surface.ack_configure 4"));
    EXPECT_TRUE(contains(requests, "xdg_surface.set_window_geometry 0 0 220 90"));
    EXPECT_EQ(frames.requested, 1);

    // A resize re-places the popup; the compositor's configure brings the size.
    compositor_->clear_requests();
    (*popup)->resize({300, 120});
    (*popup)->resize({310, 130});
    sync(client_);
    EXPECT_EQ((*popup)->content_size(), (kelv::Size{220, 90}));
    EXPECT_EQ(compositor_->requests_named("xdg_popup.reposition"),
              (std::vector<std::string>{"xdg_popup.reposition @xdg_positioner 0",
                                        "xdg_popup.reposition @xdg_positioner 1"}));
    EXPECT_TRUE(contains(compositor_->requests(), "xdg_positioner.set_size 310 130"));

    // Dismissed by the compositor: the popup closes; its parent does not.
    int popup_closed = 0, parent_closed = 0;
    (*popup)->on_close([&] { ++popup_closed; });
    parent_->on_close([&] { ++parent_closed; });
    compositor_->run([&] { xdg_popup_send_popup_done(compositor_->last("xdg_popup")); });
    sync(client_);
    EXPECT_EQ(popup_closed, 1);
    EXPECT_EQ(parent_closed, 0);

    compositor_->clear_requests();
    popup->reset();
    sync(client_);
    EXPECT_EQ(role_requests(compositor_->requests()),
              (std::vector<std::string>{"xdg_popup.destroy", "xdg_surface.destroy", "wl_surface.destroy"}));
    EXPECT_TRUE(parent_->state()->children.empty());
}

TEST_F(WaylandPopupTest, PopupsThatCannotBeMadeOrMoved) {
    // xdg_wm_base 2 has popups but no reposition.
    start({{"wl_compositor", 5}, {"wl_shm", 1}, {"xdg_wm_base", 2}, {"wl_seat", 7}});
    EXPECT_EQ(open_popup({.bounds = {{0, 0}, {10, 10}}}).error().message, "popup parent window not found");
    auto layer = client_->open_window(kelv::WindowId{3}, {.kind = kelv::WindowKind::layer_shell});
    EXPECT_EQ(layer.error().message, "Compositor doesn't support zwlr_layer_shell_v1");

    open_parent();
    EXPECT_EQ(open_popup({.bounds = {{0, 0}, {10, 10}}, .parent = kelv::WindowId{7}}).error().message,
              "popup parent window not found");
    auto popup = open_popup({.bounds = {{0, 0}, {100, 50}}});
    ASSERT_TRUE(popup);
    sync(client_);
    compositor_->clear_requests();
    (*popup)->resize({200, 100}); // before its first frame: nothing either way
    FrameCounter frames;
    draw_on_request(**popup, frames);
    compositor_->run([&] {
        xdg_popup_send_configure(compositor_->last("xdg_popup"), 0, 0, 100, 50);
        xdg_surface_send_configure(compositor_->last("xdg_surface"), 2);
    });
    sync(client_);
    (*popup)->resize({200, 100});
    sync(client_);
    EXPECT_TRUE(compositor_->requests_named("xdg_popup.reposition").empty());
    EXPECT_TRUE(compositor_->requests_named("xdg_wm_base.create_positioner").empty());
}

TEST_F(WaylandPopupTest, LayerShellWindowFromCreationToClosed) {
    auto globals = usual_globals();
    globals.push_back({"zwlr_layer_shell_v1", 5});
    start(globals);
    compositor_->clear_requests();
    kelv::LayerShellOptions options{.namespace_name = "panel", .layer = 2, .anchor = 0x15, // a stray high bit
                                    .exclusive_zone = 30.7f, .exclusive_edge = kelv::layer_anchor_top,
                                    .margin = std::array{1.9f, 2.0f, -3.0f, 4.0f}, .keyboard_interactivity = 2};
    auto window = open(*client_, {.bounds = {{0, 0}, {-5, 40}}, .title = "not for layers",
                                  .kind = kelv::WindowKind::layer_shell, .app_id = "vorna", .layer_shell = options});
    sync(client_);
    EXPECT_EQ(compositor_->requests(),
              (std::vector<std::string>{"wl_compositor.create_surface",
                                        "zwlr_layer_shell_v1.get_layer_surface @wl_surface null 2 \"panel\"",
                                        "zwlr_layer_surface_v1.set_size 0 40", "zwlr_layer_surface_v1.set_anchor 5",
                                        "zwlr_layer_surface_v1.set_keyboard_interactivity 2",
                                        "zwlr_layer_surface_v1.set_margin 1 2 -3 4",
                                        "zwlr_layer_surface_v1.set_exclusive_zone 30",
                                        "zwlr_layer_surface_v1.set_exclusive_edge 1", "wl_surface.commit"}));

    FrameCounter frames;
    draw_on_request(*window, frames);
    compositor_->clear_requests();
    compositor_->run([&] { zwlr_layer_surface_v1_send_configure(compositor_->last("zwlr_layer_surface_v1"), 9, 1920, 40); });
    sync(client_);
    EXPECT_EQ(window->content_size(), (kelv::Size{1920, 40}));
    auto requests = compositor_->requests();
    EXPECT_TRUE(contains(requests, "zwlr_layer_surface_v1.ack_configure 9"));
    EXPECT_TRUE(contains(requests, "zwlr_layer_surface_v1.set_size 1920 40"));
    EXPECT_TRUE(compositor_->requests_named("xdg_").empty());
    EXPECT_EQ(frames.requested, 1);

    // An anchored popup over it goes through the layer surface.
    compositor_->clear_requests();
    auto popup = client_->open_window(kelv::WindowId{2}, {.bounds = {{0, 0}, {100, 100}},
                                                          .kind = kelv::WindowKind::anchored_popup,
                                                          .parent = kelv::WindowId{1}});
    ASSERT_TRUE(popup) << popup.error().chain();
    sync(client_);
    EXPECT_EQ(requests_from(compositor_->requests(), "xdg_wm_base.get_xdg_surface"),
              (std::vector<std::string>{"xdg_wm_base.get_xdg_surface @wl_surface",
                                        "xdg_surface.get_popup null @xdg_positioner",
                                        "zwlr_layer_surface_v1.get_popup @xdg_popup", "xdg_positioner.destroy",
                                        "wl_surface.commit"}));
    popup->reset();

    int closed = 0;
    window->on_close([&] { ++closed; });
    compositor_->run([&] { zwlr_layer_surface_v1_send_closed(compositor_->last("zwlr_layer_surface_v1")); });
    sync(client_);
    EXPECT_EQ(closed, 1);
    compositor_->clear_requests();
    window.reset();
    sync(client_);
    EXPECT_EQ(role_requests(compositor_->requests()),
              (std::vector<std::string>{"zwlr_layer_surface_v1.destroy", "wl_surface.destroy"}));
}

TEST_F(WaylandPopupTest, AnExclusiveEdgeOutsideTheAnchorIsLoggedAndNotSent) {
    auto globals = usual_globals();
    globals.push_back({"zwlr_layer_shell_v1", 5});
    start(globals);
    struct Case {
        std::uint8_t edge;
        const char* line;
    };
    const Case cases[] = {
        {kelv::layer_anchor_right, "WARN kelv_linux::linux::wayland::window ignoring exclusive edge Anchor(RIGHT): "
                                   "must be a single edge of the surface anchor Anchor(TOP | LEFT)"},
        {kelv::layer_anchor_top | kelv::layer_anchor_left,
         "WARN kelv_linux::linux::wayland::window ignoring exclusive edge Anchor(TOP | LEFT): must be a single edge "
         "of the surface anchor Anchor(TOP | LEFT)"},
    };
    for (const auto& c : cases) {
        vorna::testing::LoggedLines logged;
        compositor_->clear_requests();
        auto window = open(*client_, {.kind = kelv::WindowKind::layer_shell,
                                      .layer_shell = kelv::LayerShellOptions{
                                          .anchor = kelv::layer_anchor_top | kelv::layer_anchor_left,
                                          .exclusive_edge = c.edge}});
        sync(client_);
        EXPECT_TRUE(compositor_->requests_named("zwlr_layer_surface_v1.set_exclusive_edge").empty());
        EXPECT_EQ(logged.snapshot_of("kelv_linux::linux::wayland"), std::vector<std::string>{c.line});
    }
}

TEST_F(WaylandPopupTest, ExclusiveZoneAndEdgeOfAnOpenLayerWindow) {
    auto globals = usual_globals();
    globals.push_back({"zwlr_layer_shell_v1", 5});
    start(globals);
    const std::uint8_t anchor = kelv::layer_anchor_top | kelv::layer_anchor_left | kelv::layer_anchor_right;
    auto layer = open(*client_, {.kind = kelv::WindowKind::layer_shell,
                                 .layer_shell = kelv::LayerShellOptions{.anchor = anchor}});
    sync(client_);

    struct ZoneCase {
        float zone;
        const char* sent;
    };
    const ZoneCase zones[] = {{30.7f, "30"}, {-1.5f, "-1"}, {std::nanf(""), "0"}, {1e10f, "2147483647"},
                              {-1e10f, "-2147483648"}};
    for (const auto& c : zones) {
        compositor_->clear_requests();
        layer->set_exclusive_zone(c.zone);
        sync(client_);
        EXPECT_EQ(compositor_->requests(),
                  (std::vector<std::string>{std::string("zwlr_layer_surface_v1.set_exclusive_zone ") + c.sent,
                                            "wl_surface.commit"}))
            << c.zone;
    }

    struct EdgeCase {
        std::uint8_t edge;
        std::vector<std::string> sent;
        std::vector<std::string> logged;
    };
    const std::string warning = "WARN kelv_linux::linux::wayland::window ignoring exclusive edge ";
    const std::string of_anchor = ": must be a single edge of the surface anchor Anchor(TOP | LEFT | RIGHT)";
    const EdgeCase edges[] = {
        {kelv::layer_anchor_top, {"zwlr_layer_surface_v1.set_exclusive_edge 1", "wl_surface.commit"}, {}},
        {kelv::layer_anchor_right, {"zwlr_layer_surface_v1.set_exclusive_edge 8", "wl_surface.commit"}, {}},
        {kelv::layer_anchor_bottom, {}, {warning + "Anchor(BOTTOM)" + of_anchor}},
        {kelv::layer_anchor_top | kelv::layer_anchor_left, {}, {warning + "Anchor(TOP | LEFT)" + of_anchor}},
        {0, {}, {warning + "Anchor(0x0)" + of_anchor}},
    };
    for (const auto& c : edges) {
        vorna::testing::LoggedLines logged;
        compositor_->clear_requests();
        layer->set_exclusive_edge(c.edge);
        sync(client_);
        EXPECT_EQ(compositor_->requests(), c.sent) << int{c.edge};
        EXPECT_EQ(logged.snapshot_of("kelv_linux::linux::wayland"), c.logged) << int{c.edge};
    }

    // An ordinary window has neither.
    open_parent();
    compositor_->clear_requests();
    parent_->set_exclusive_zone(20);
    parent_->set_exclusive_edge(kelv::layer_anchor_top);
    sync(client_);
    EXPECT_TRUE(compositor_->requests().empty());
}

TEST_F(WaylandPopupTest, AnExclusiveEdgeIsNotSentToALayerShellWithoutTheRequest) {
    auto globals = usual_globals();
    globals.push_back({"zwlr_layer_shell_v1", 4});
    start(globals);
    auto layer = open(*client_, {.kind = kelv::WindowKind::layer_shell,
                                 .layer_shell = kelv::LayerShellOptions{.anchor = kelv::layer_anchor_top}});
    sync(client_);
    compositor_->clear_requests();
    layer->set_exclusive_edge(kelv::layer_anchor_top);
    sync(client_); // an unknown request would have ended the connection here
    EXPECT_TRUE(compositor_->requests().empty());
}

TEST_F(WaylandPopupTest, TheBellNamesOnlyAnOrdinaryWindowsSurface) {
    auto globals = usual_globals();
    globals.push_back({"zwlr_layer_shell_v1", 5});
    globals.push_back({"xdg_system_bell_v1", 1});
    start(globals);
    open_parent();
    auto layer = open(*client_, {.kind = kelv::WindowKind::layer_shell});
    sync(client_);
    compositor_->clear_requests();
    parent_->play_bell();
    layer->play_bell();
    sync(client_);
    EXPECT_EQ(compositor_->requests(),
              (std::vector<std::string>{"xdg_system_bell_v1.ring @wl_surface", "xdg_system_bell_v1.ring null"}));
}

TEST_F(WaylandPopupTest, InputRegionNoneEmptyOrRectangles) {
    start(usual_globals());
    open_parent();
    struct Case {
        const char* what;
        std::optional<std::vector<kelv::Bounds>> region;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"none: the whole surface", std::nullopt, {"wl_surface.set_input_region null", "wl_surface.commit"}},
        {"empty: nowhere",
         std::vector<kelv::Bounds>{},
         {"wl_compositor.create_region", "wl_surface.set_input_region @wl_region", "wl_region.destroy",
          "wl_surface.commit"}},
        {"two rectangles",
         std::vector<kelv::Bounds>{{{10.9f, 20}, {100, 50.5f}}, {{-5, std::nanf("")}, {1e10f, 3}}},
         {"wl_compositor.create_region", "wl_region.add 10 20 100 50", "wl_region.add -5 0 2147483647 3",
          "wl_surface.set_input_region @wl_region", "wl_region.destroy", "wl_surface.commit"}},
    };
    for (const auto& c : cases) {
        compositor_->clear_requests();
        parent_->set_input_region(c.region);
        sync(client_);
        EXPECT_EQ(compositor_->requests(), c.sent) << c.what;
    }
}

TEST_F(WaylandPopupTest, ScheduleFrameAsksForAFrameWithoutARedraw) {
    start(usual_globals());
    open_parent(); // drawn: its next frame waits for the compositor's frame callback
    auto& state = *parent_->state();
    ASSERT_EQ(state.frame_state_value, FrameState::waiting_callback);
    parent_->schedule_frame();
    EXPECT_EQ(state.frame_state_value, FrameState::waiting_callback);
    EXPECT_FALSE(state.needs_redraw);

    // Idle: the frame ping runs a frame request that does not force a full render.
    std::vector<kelv::FrameRequestOptions> requests;
    parent_->on_request_frame([&](kelv::FrameRequestOptions options) { requests.push_back(options); });
    compositor_->run([&] { compositor_->answer_frame_callbacks(); });
    sync(client_);
    ASSERT_EQ(state.frame_state_value, FrameState::idle);
    requests.clear();
    parent_->schedule_frame();
    EXPECT_EQ(state.frame_state_value, FrameState::waiting_ping);
    EXPECT_FALSE(state.needs_redraw);
    ASSERT_TRUE(loop_->dispatch(std::chrono::milliseconds(1000)));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].force_render);

    // Asked from inside a frame request that drew nothing: another comes after it.
    parent_->on_request_frame([&](kelv::FrameRequestOptions) { parent_->schedule_frame(); });
    parent_->schedule_frame();
    ASSERT_TRUE(loop_->dispatch(std::chrono::milliseconds(1000)));
    EXPECT_EQ(state.frame_state_value, FrameState::retry_scheduled);
}

TEST_F(WaylandPopupTest, RequestsNamingTheSeatUseTheSeatAnnouncedLast) {
    start(usual_globals());
    open_parent();
    compositor_->run([&] { wl_seat_send_capabilities(compositor_->last("wl_seat"), WL_SEAT_CAPABILITY_POINTER); });
    sync(client_);
    // The compositor announces a new seat; the first is released.
    compositor_->announce({"wl_seat", 7});
    sync(client_);
    compositor_->run([&] { wl_seat_send_capabilities(compositor_->last("wl_seat"), WL_SEAT_CAPABILITY_POINTER); });
    sync(client_);
    compositor_->run([&] {
        auto* pointer = compositor_->last("wl_pointer");
        wl_pointer_send_enter(pointer, 20, compositor_->objects("wl_surface").front(), 0, 0);
        wl_pointer_send_button(pointer, 31, 0, 0x110, WL_POINTER_BUTTON_STATE_PRESSED);
        wl_pointer_send_frame(pointer);
    });
    sync(client_);
    compositor_->clear_requests();

    parent_->start_window_move();
    parent_->start_window_resize(kelv::ResizeEdge::top_left);
    parent_->start_window_resize(kelv::ResizeEdge::bottom_right);
    parent_->show_window_menu({12.9f, -3.5f});
    auto popup = open_popup({.bounds = {{0, 0}, {100, 50}}, .grab = true});
    ASSERT_TRUE(popup);
    sync(client_); // a request naming the released seat would end the connection here
    auto requests = compositor_->requests();
    EXPECT_TRUE(contains(requests, "xdg_toplevel.move @wl_seat 31"));
    EXPECT_TRUE(contains(requests, "xdg_toplevel.resize @wl_seat 31 5"));
    EXPECT_TRUE(contains(requests, "xdg_toplevel.resize @wl_seat 31 10"));
    EXPECT_TRUE(contains(requests, "xdg_toplevel.show_window_menu @wl_seat 31 12 -3"));
    EXPECT_TRUE(contains(requests, "xdg_popup.grab @wl_seat 31"));
    compositor_->run([&] { EXPECT_EQ(compositor_->objects("wl_seat").size(), 1u); });

    // The popup's own role has no move: nothing is sent for it.
    compositor_->clear_requests();
    (*popup)->start_window_move();
    sync(client_);
    EXPECT_TRUE(compositor_->requests().empty());
}

TEST_F(WaylandClientTest, CompositorGpuProbe) {
    // A fake sysfs entry for the device the compositor names.
    const auto sys = temp_.path() / "sys";
    std::filesystem::create_directories(sys / "dev/char/226:0/device");
    std::ofstream(sys / "dev/char/226:0/device/vendor") << "0x1002\n";
    std::ofstream(sys / "dev/char/226:0/device/device") << "0x73ff\n";
    struct Case {
        const char* what;
        std::optional<std::uint32_t> dmabuf_version;
        bool sends_main_device;
        std::optional<GpuIds> expected;
    };
    const Case cases[] = {
        {"no dmabuf global", std::nullopt, true, std::nullopt},
        {"dmabuf without feedback", 3, true, std::nullopt},
        {"feedback without a main device", 4, false, std::nullopt},
        {"feedback naming the main device", 5, true, GpuIds{0x1002, 0x73ff}},
    };
    for (const auto& c : cases) {
        auto globals = usual_globals();
        if (c.dmabuf_version) {
            globals.push_back({"zwp_linux_dmabuf_v1", *c.dmabuf_version});
        }
        start_compositor(globals);
        compositor_->on_request = [&](const std::string& line, wl_resource* made) {
            if (line == "zwp_linux_dmabuf_v1.get_default_feedback") {
                if (c.sends_main_device) {
                    wl_array device;
                    wl_array_init(&device);
                    *static_cast<dev_t*>(wl_array_add(&device, sizeof(dev_t))) = makedev(226, 0);
                    zwp_linux_dmabuf_feedback_v1_send_main_device(made, &device);
                    wl_array_release(&device);
                }
                zwp_linux_dmabuf_feedback_v1_send_done(made);
            }
        };
        EXPECT_EQ(probe_compositor_gpu(socket_path(), sys), c.expected) << c.what;
        if (c.dmabuf_version >= 4u) {
            EXPECT_EQ(compositor_->requests_named("zwp_linux_dmabuf_v1.get_default_feedback").size(), 1u) << c.what;
            EXPECT_EQ(compositor_->requests_named("wl_registry.bind").back(),
                      "wl_registry.bind 6 \"zwp_linux_dmabuf_v1\" 4");
        }
        compositor_.reset();
    }

    // The client asks at start-up and starts whatever the answer; this machine's sysfs knows no such device.
    start_compositor({{"zwp_linux_dmabuf_v1", 4}, {"wl_compositor", 5}, {"wl_shm", 1}, {"xdg_wm_base", 5},
                      {"wl_seat", 7}});
    auto client = connect();
    ASSERT_TRUE(client) << client.error().chain();
    EXPECT_EQ(compositor_->requests_named("zwp_linux_dmabuf_v1.get_default_feedback").size(), 1u);
    EXPECT_EQ((*client)->compositor_gpu(), std::nullopt);
    EXPECT_EQ((*client)->globals().compositor != nullptr, true);

    // A handed-over socket has no path to ask by, and the environment names another
    // compositor: the client starts on the socket and probes nowhere.
    start_compositor({{"zwp_linux_dmabuf_v1", 4}, {"wl_compositor", 5}, {"wl_shm", 1}, {"xdg_wm_base", 5},
                      {"wl_seat", 7}});
    TestCompositor elsewhere((temp_ / "wayland-other").string(),
                             {{"zwp_linux_dmabuf_v1", 4}, {"wl_compositor", 5}, {"wl_seat", 7}});
    auto socket = connect_wayland_socket(socket_path());
    ASSERT_TRUE(socket);
    kelv::DisplayEnvironment environment;
    environment.wayland_display = (temp_ / "wayland-other").string();
    auto handed = WaylandClient::connect(common_, loop_->handle(), environment,
                                         StartupHandover{.wayland_socket = std::move(*socket)});
    ASSERT_TRUE(handed) << handed.error().chain();
    sync(*handed);
    EXPECT_TRUE(compositor_->requests_named("zwp_linux_dmabuf_v1.get_default_feedback").empty());
    EXPECT_TRUE(elsewhere.requests().empty());
}

} // namespace
} // namespace kelv::linux_platform

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;

// A client of a weston of its own: the real compositor judges what the client
// sends, and a request it finds invalid ends the connection.
class WaylandOnWestonTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = vorna::testing::Weston::start(temp.path(), {.width = 640, .height = 480});
        ASSERT_TRUE(started) << started.error();
        weston = std::move(*started);
        kelv::DisplayEnvironment environment;
        for (const auto& entry : weston->client_environment()) {
            const auto equals = entry.find('=');
            const auto name = entry.substr(0, equals);
            (name == "WAYLAND_DISPLAY" ? environment.wayland_display : environment.xdg_runtime_dir) =
                entry.substr(equals + 1);
        }
        auto created = EventLoop::create();
        ASSERT_TRUE(created);
        loop = std::move(*created);
        auto connected = WaylandClient::connect(nullptr, loop->handle(), environment, StartupHandover{});
        ASSERT_TRUE(connected) << connected.error().chain();
        client = std::move(*connected);
        display = client->connection()->display();
    }
    // Round trips until `done` holds; false when the connection broke.
    bool pump_until(const std::function<bool()>& done) {
        for (int round = 0; round < 300 && !done(); ++round) {
            if (wl_display_roundtrip(display) < 0) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return done();
    }

    vorna::testing::TempFolder temp;
    std::unique_ptr<vorna::testing::Weston> weston;
    std::unique_ptr<EventLoop> loop;
    std::shared_ptr<WaylandClient> client;
    wl_display* display = nullptr;
};

// A real compositor judges the positioner and the popup's requests: one it
// finds invalid ends the connection.
TEST_F(WaylandOnWestonTest, AnAnchoredPopupIsPlacedAndRepositionedByARealCompositor) {
    auto parent = open(*client, {.bounds = {{0, 0}, {400, 300}}});
    FrameCounter parent_frames, popup_frames;
    draw_on_request(*parent, parent_frames, {0x80, 0x80, 0x80, 0xff});
    ASSERT_TRUE(pump_until([&] { return parent_frames.requested > 0; }));

    const kelv::PopupPlacement placement{.anchor_rect = {{100, 80}, {40, 20}}, .constraint_adjustment = 0x3f,
                                         .anchor = 8, .gravity = 8}; // below and right of the area
    auto opened = client->open_window(kelv::WindowId{2}, {.bounds = {{0, 0}, {120, 80}},
                                                             .kind = kelv::WindowKind::anchored_popup,
                                                             .parent = kelv::WindowId{1},
                                                             .popup_placement = placement});
    ASSERT_TRUE(opened) << opened.error().chain();
    std::unique_ptr<WaylandWindow> popup(static_cast<WaylandWindow*>(opened->release()));
    draw_on_request(*popup, popup_frames, {0xff, 0x00, 0x00, 0xff}); // blue
    ASSERT_TRUE(pump_until([&] { return popup_frames.requested > 0; })) << wl_display_get_error(display);
    EXPECT_EQ(popup->content_size(), (kelv::Size{120, 80}));
    EXPECT_EQ(wl_display_get_error(display), 0);

    // Repositioning came with version 3 of the popup.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(popup->state()->popup)) >= 3) {
        popup->resize({150, 90});
        EXPECT_TRUE(pump_until([&] { return popup->content_size() == kelv::Size{150, 90}; }));
    }
    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS")) {
        for (int round = 0; round < 10; ++round) { // a few frames, so the output shows the last ones
            ASSERT_GE(wl_display_roundtrip(display), 0);
            std::this_thread::sleep_for(20ms);
        }
        auto shot = weston->screenshot(shots);
        EXPECT_TRUE(shot) << shot.error();
    }
    EXPECT_EQ(wl_display_get_error(display), 0);
    popup.reset();
    EXPECT_TRUE(parent->state()->children.empty());
    EXPECT_GE(wl_display_roundtrip(display), 0);
}

// The input region decides where a real compositor delivers the pointer.
TEST_F(WaylandOnWestonTest, ClicksReachAWindowOnlyInsideItsInputRegion) {
    auto window = open(*client, {.bounds = {{0, 0}, {640, 480}}});
    FrameCounter frames;
    draw_on_request(*window, frames, {0x80, 0x80, 0x80, 0xff});
    std::vector<kelv::Point> presses;
    window->on_input([&](kelv::InputEvent event) {
        if (const auto* down = std::get_if<kelv::MouseDownEvent>(&event)) {
            presses.push_back(down->position);
        }
        return kelv::DispatchEventResult{};
    });
    ASSERT_TRUE(pump_until([&] { return frames.requested > 0; }));

    // Each click that must not arrive is followed by one that must, so the order shows what was dropped.
    window->set_input_region(std::vector<kelv::Bounds>{{{0, 0}, {100, 100}}});
    ASSERT_GE(wl_display_roundtrip(display), 0);
    ASSERT_TRUE(weston->click(200, 200));
    ASSERT_TRUE(weston->click(50, 50));
    ASSERT_TRUE(pump_until([&] { return !presses.empty(); }));

    window->set_input_region(std::vector<kelv::Bounds>{}); // nowhere
    ASSERT_GE(wl_display_roundtrip(display), 0);
    ASSERT_TRUE(weston->click(60, 60));
    window->set_input_region(std::nullopt); // the whole window again
    ASSERT_GE(wl_display_roundtrip(display), 0);
    ASSERT_TRUE(weston->click(300, 300));
    ASSERT_TRUE(pump_until([&] { return presses.size() >= 2; }));
    EXPECT_EQ(presses, (std::vector<kelv::Point>{{50, 50}, {300, 300}}));
    EXPECT_EQ(wl_display_get_error(display), 0);
}

} // namespace
} // namespace kelv::linux_platform
