// The Wayland client against a small compositor that records every request:
// start-up and its refusals, globals announced and withdrawn later, windows
// from creation through configure and frames to teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <wayland-client-core.h>

#include "linux/event_loop/event_loop.h"
#include "linux/wayland/client.h"
#include "test_support/temp_folder.h"
#include "testing/wayland_client_fixture.h"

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

    compositor_->clear_requests();
    compositor_->withdraw(v2_output);
    compositor_->withdraw(v4_output);
    sync(*client);
    EXPECT_EQ((*client)->displays().size(), 1u);
    // Version 2 has no release request; version 4 sends it.
    EXPECT_EQ(compositor_->requests_named("wl_output.release").size(), 1u);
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

// A framework stand-in: every frame request draws the window's whole content.
void draw_on_request(WaylandWindow& window, FrameCounter& counter) {
    window.on_request_frame([&window, &counter](kelv::FrameRequestOptions) {
        ++counter.requested;
        const auto [width, height] = drawable_size(window.content_size(), window.scale_factor());
        counter.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0x80);
        kelv::FrameBuffer frame{width, height, width * 4, counter.pixels.data()};
        window.draw(frame);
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
    EXPECT_EQ(state_changes, 1);
    EXPECT_EQ(window->window_decorations().tiling, (kelv::Tiling{true, true, true, true}));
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
    window->set_background_appearance(kelv::WindowBackgroundAppearance::blurred);
    sync(*client);
    EXPECT_EQ(compositor_->requests_named("ext_background_effect_manager_v1.get_background_effect").size(), 1u);
    EXPECT_EQ(compositor_->requests_named("ext_background_effect_surface_v1.set_blur_region @wl_region").size(), 2u);
    EXPECT_TRUE(contains(compositor_->requests(), "wl_region.add 0 0 400 300"));
    EXPECT_TRUE(compositor_->requests_named("org_kde_kwin_blur").empty());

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
