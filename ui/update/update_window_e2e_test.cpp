// The update window of the real program on a private X server, fed by a
// locally signed feed on the loopback interface: opened from the
// application menu it offers the newer release with its notes, and its
// primary button downloads and prepares the package with live progress.
#include <gtest/gtest.h>

#include "core/update/update_fixture.h"
#include "core/update/update_records.h"
#include "platform/update/loopback_feed_server.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

class UpdateWindowOnX11 : public ExplorerOnX11 {
  protected:
    platform::LoopbackFeedServer feed = *platform::LoopbackFeedServer::start();
    std::vector<std::string> environment;

    // A development install of this build at a folder of the test, and a
    // feed offering 9.0.0 signed with the test key.
    void serve_update(bool auto_check) {
        const core::UpdatePlatform platform{.channel = 1};
        auto fixture = core::build_update_fixture({.version = "9.0.0", .build = 90, .latest_build = 90},
                                                  feed.base_url(), "dev", temp / "work");
        ASSERT_TRUE(fixture) << fixture.error().display_text();
        feed.set_routes(fixture->routes);
        const core::BuildIdentity identity =
            core::expected_build_identity(VORNA_VERSION, 42, platform, fixture->sources);
        auto app = core::write_fake_app(temp / "apps", platform, VORNA_VERSION, identity);
        ASSERT_TRUE(app) << app.error().display_text();
        std::string keys;
        for (const std::string& key : fixture->sources.keys) keys += (keys.empty() ? "" : ",") + key;
        environment = {"VORNA_DEV_UPDATE_KEYS=" + keys, "VORNA_DEV_UPDATE_FEED_URL=" + *fixture->sources.feed_url,
                       "VORNA_DEV_UPDATE_INSTALL=" + app->string()};
        std::filesystem::create_directories(temp / "data");
        std::ofstream(temp / "data" / "update-settings.json")
            << R"({"version": 1, "autoCheck": )" << (auto_check ? "true" : "false") << "}";
    }

    // The mapped update windows, one id a line.
    std::string update_windows() {
        return run_child({"xdotool", "search", "--onlyvisible", "--classname", "net.quorvantelis.vorna.update"},
                         {.extra_environment = {"DISPLAY=" + server->display()}})
            .out;
    }
    std::optional<std::string> update_window() {
        std::optional<std::string> found;
        eventually([&] {
            const std::string ids = update_windows();
            if (ids.empty()) return false;
            found = ids.substr(0, ids.find('\n'));
            return true;
        });
        return found;
    }
    // Presses the dismiss button and waits for the window to go.
    void dismiss(const std::string& update, const std::string& label) {
        const std::optional<DumpNode> button = find_id("update-dismiss");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->label, label);
        ASSERT_TRUE(press_at(update, *button, "1"));
        EXPECT_TRUE(eventually([&] { return update_windows().empty(); })) << "the update window closes";
    }
    std::optional<DumpNode> find_id(const std::string& id) {
        return find_node([&](const DumpNode& n) { return n.element_id == id; });
    }
    std::string shown_nodes() {
        std::string text;
        for (const DumpNode& n : latest_nodes())
            if (n.element_id.starts_with("update") || n.role == "heading")
                text += n.element_id + " [" + n.role + "] " + n.label + "\n";
        return text;
    }
    bool labelled(const std::string& label) {
        return std::ranges::any_of(latest_nodes(), [&](const DumpNode& n) { return n.label == label; });
    }
};

TEST_F(UpdateWindowOnX11, CheckForUpdatesOffersTheLoopbackReleaseAndItsButtonPreparesIt) {
    serve_update(false);
    RunningChild program = launch({start.string()}, environment);
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string explorer = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", explorer}));
    click_node(explorer, [](const DumpNode& n) { return n.element_id == "app-menu"; });
    click_node(explorer, [](const DumpNode& n) { return n.element_id == "dropdown:app:checkUpdates"; });

    const std::optional<std::string> update = update_window();
    ASSERT_TRUE(update) << output();
    EXPECT_NE(xprop(std::stoul(*update), "WM_CLASS").find("net.quorvantelis.vorna.update"), std::string::npos);
    ASSERT_TRUE(eventually([&] { return labelled("Vorna 9.0.0 update available"); }))
        << shown_nodes() << read_text(log_file());
    EXPECT_TRUE(labelled("Current version 1.1.9, New version 9.0.0")) << shown_nodes();
    const std::optional<DumpNode> notes = find_id("update-notes");
    ASSERT_TRUE(notes) << shown_nodes();
    EXPECT_NE(notes->label.find("Vorna 9.0.0 test notes"), std::string::npos) << notes->label;
    EXPECT_GT(notes->height, 20);
    const std::optional<DumpNode> primary = find_id("update-primary");
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->label, "Install Update");
    screenshot(std::stoul(*update), "update-window-offer.png");

    ASSERT_TRUE(press_at(*update, *primary, "1"));
    ASSERT_TRUE(eventually([&] { return labelled("Ready to install") && labelled("Install and Restart"); }))
        << shown_nodes() << read_text(log_file());
    screenshot(std::stoul(*update), "update-window-ready.png");
    bool unpacked = false;
    for (const auto& entry : std::filesystem::directory_iterator(temp / "apps")) {
        if (entry.path().filename().string().starts_with(".vorna-update-"))
            unpacked = std::filesystem::exists(entry.path() / "vorna-dev-9.0.0-linux-x64" / "vorna-build.json");
    }
    EXPECT_TRUE(unpacked) << "the package lies unpacked beside the app";

    dismiss(*update, "Close");

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

// With automatic checks on, the first hourly round finds the release,
// prepares it and announces it by itself.
TEST_F(UpdateWindowOnX11, TheFirstHourlyRoundPreparesTheReleaseAndAnnouncesIt) {
    serve_update(true);
    RunningChild program = launch({start.string()}, environment);
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::optional<std::string> update = update_window();
    ASSERT_TRUE(update) << read_text(log_file());
    ASSERT_TRUE(eventually([&] { return labelled("A New Update Is Available") && labelled("Install and Restart"); }))
        << shown_nodes();
    EXPECT_EQ(xprop(std::stoul(*update), "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"A New Update Is Available\"\n");
    screenshot(std::stoul(*update), "update-window-announced.png");
    dismiss(*update, "Later");

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

} // namespace
} // namespace vorna::ui
