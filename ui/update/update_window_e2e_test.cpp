// The update window of the real program on a private X server, fed by a
// locally signed feed on the loopback interface: opened from the
// application menu it offers the newer release with its notes and installs
// it; the hourly round prepares a release by itself and announces it. The
// installed packages carry the relaunch probe, which confirms the new start.
#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "core/json/json_reader.h"
#include "core/update/feed_signing.h"
#include "core/update/platform_names.h"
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
    void serve_update(bool auto_check, std::string update_type = "optional") {
        const core::UpdatePlatform platform{.channel = 1};
        auto fixture = core::build_update_fixture(
            {.version = "9.0.0", .update_type = std::move(update_type), .build = 90, .latest_build = 90},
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
                       "VORNA_DEV_UPDATE_INSTALL=" + app->string(),
                       "VORNA_DEV_UPDATE_POLICY_URL=" + *fixture->sources.policy_url};
        write_auto_check(auto_check);
    }
    // The policy that forces build 90, kept from an earlier run's fetch of this feed's policy.
    void cache_forced_policy() {
        auto forced = core::build_update_fixture(
            {.version = "9.0.0", .update_type = "force", .build = 90, .latest_build = 90}, feed.base_url(), "dev",
            temp / "forced-work");
        ASSERT_TRUE(forced) << forced.error().display_text();
        auto policy = core::json::parse_json_value(forced->routes.at("/policy"));
        ASSERT_TRUE(policy);
        std::filesystem::create_directories(temp / "data");
        std::ofstream(temp / "data" / "update-policy.json")
            << core::cached_policy_text({.url = *forced->sources.policy_url, .policy = std::move(*policy)});
    }
    void write_auto_check(bool on) {
        std::filesystem::create_directories(temp / "data");
        std::ofstream(temp / "data" / "update-settings.json")
            << R"({"version": 1, "autoCheck": )" << (on ? "true" : "false") << "}";
    }
    // The new version started by the install worker confirmed its start.
    void expect_new_version_confirmed() {
        EXPECT_TRUE(eventually([&] { return read_text(temp / "probe.log").starts_with("new confirm marker=1"); }))
            << read_text(log_file()) << read_text(temp / "probe.log");
        EXPECT_EQ(read_text(temp / "apps/vorna-dev/bin/probe-mode"), "confirm new") << "the new version was swapped in";
        EXPECT_TRUE(eventually([&] {
            return read_text(temp / "data/update-result.json") ==
                   R"({"phase":"installed","version":"9.0.0","channel":"development"})";
        })) << read_text(temp / "data/update-result.json");
    }

    // An installation whose main executable is the relaunch probe, and a feed
    // offering 9.0.0 whose package carries the probe confirming as the new app.
    void serve_probe_update(bool auto_check) {
        write_auto_check(auto_check);
        const core::UpdatePlatform platform{.channel = 1};
        const core::FeedSigningKey key = core::signing_key_from_seed({4, 2});
        const std::string executable = core::main_executable_path(platform);
        const std::filesystem::path install = temp / "apps/vorna-dev";
        std::filesystem::create_directories(install / "bin");
        std::filesystem::copy_file(VORNA_RELAUNCH_PROBE, install / executable);
        std::ofstream(install / "bin/probe-mode") << "confirm old";

        const std::string feed_url = feed.base_url() + "/update-feed.json";
        const core::UpdateSources sources{.keys = {key.public_text()}, .feed_url = feed_url};
        core::BuildIdentity identity = core::expected_build_identity(VORNA_VERSION, 42, platform, sources);
        identity.version = "9.0.0";
        identity.build = 900;
        auto root = core::write_fake_app(temp / "tree", platform, "9.0.0", identity);
        ASSERT_TRUE(root);
        std::filesystem::copy_file(VORNA_RELAUNCH_PROBE, *root / executable,
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream(*root / "bin/probe-mode") << "confirm new";
        ASSERT_TRUE(core::write_update_package(*root, temp / "package.tar.gz", true));
        const std::string package = read_text(temp / "package.tar.gz");
        const std::string payload =
            R"({"v":1,"app":"vorna","releases":[{"version":"9.0.0","releasedAt":"2026-01-02T03:04:05Z","build":900,"notes":{"en":"Probe notes"},"packages":{"linux-x64":{"url":"pkg.tar.gz","bytes":)" +
            std::to_string(package.size()) + R"(,"sha256":")" + core::sha256_hex(package) + R"("}}}]})";
        feed.set_routes({{"/update-feed.json", core::signed_document(payload, key)}, {"/pkg.tar.gz", package}});
        environment = {"VORNA_DEV_UPDATE_KEYS=" + key.public_text(), "VORNA_DEV_UPDATE_FEED_URL=" + feed_url,
                       "VORNA_DEV_UPDATE_INSTALL=" + install.string(), "VORNA_PROBE_LOG=" + (temp / "probe.log").string()};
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
        const std::optional<DumpNode> button = settled_id("update-dismiss");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->label, label);
        ASSERT_TRUE(press_at(update, *button, "1"));
        EXPECT_TRUE(eventually([&] { return update_windows().empty(); })) << "the update window closes";
    }
    std::optional<DumpNode> find_id(const std::string& id) {
        return find_node([&](const DumpNode& n) { return n.element_id == id; });
    }
    // The node where two dumps in a row agree: the window grows once the notes arrive.
    std::optional<DumpNode> settled_id(const std::string& id) {
        std::optional<DumpNode> node;
        eventually([&] {
            const std::optional<DumpNode> now = find_id(id);
            const bool settled = now && node && now->x == node->x && now->y == node->y;
            node = now;
            if (!settled) std::this_thread::sleep_for(100ms);
            return settled;
        });
        return node;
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

TEST_F(UpdateWindowOnX11, CheckForUpdatesOffersTheLoopbackReleaseWhichItsButtonsDownloadAndInstall) {
    serve_probe_update(false);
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
    EXPECT_TRUE(labelled("Current version " VORNA_VERSION ", New version 9.0.0")) << shown_nodes();
    const std::optional<DumpNode> notes = find_id("update-notes");
    ASSERT_TRUE(notes) << shown_nodes();
    EXPECT_NE(notes->label.find("Probe notes"), std::string::npos) << notes->label;
    const std::optional<DumpNode> primary = settled_id("update-primary");
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->label, "Download Update");
    EXPECT_EQ(read_text(temp / "probe.log"), "") << "nothing installed before the press";
    screenshot(std::stoul(*update), "update-window-offer.png");

    // Downloaded, verified and unpacked; the restart waits for its own button.
    ASSERT_TRUE(press_at(*update, *primary, "1"));
    ASSERT_TRUE(eventually([&] { return labelled("Ready to install") && labelled("Install and Restart"); }))
        << shown_nodes() << read_text(log_file());
    EXPECT_EQ(read_text(temp / "probe.log"), "") << "nothing installed before the second press";
    const std::optional<DumpNode> restart = settled_id("update-primary");
    ASSERT_TRUE(restart);
    // Handed to the worker: the program ends.
    ASSERT_TRUE(press_at(*update, *restart, "1"));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output() << read_text(log_file());
    expect_new_version_confirmed();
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

// The announced update's Install and Restart ends the program; the install
// worker swaps in the new version, which confirms its start.
TEST_F(UpdateWindowOnX11, InstallAndRestartEndsTheProgramAndTheNewVersionConfirmsItsStart) {
    serve_probe_update(true);
    RunningChild program = launch({start.string()}, environment);
    ASSERT_TRUE(window_of(program.pid())) << output();
    const std::optional<std::string> update = update_window();
    ASSERT_TRUE(update) << read_text(log_file());
    ASSERT_TRUE(eventually([&] { return labelled("A New Update Is Available") && labelled("Install and Restart"); }))
        << shown_nodes() << read_text(log_file());
    const std::optional<DumpNode> primary = settled_id("update-primary");
    ASSERT_TRUE(primary);
    ASSERT_TRUE(press_at(*update, *primary, "1"));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output() << read_text(log_file());
    expect_new_version_confirmed();
}

// A policy that forces build 90 on this build: the window opens by itself at
// start with the required title, the explorer window lies under the gate,
// and the window's Quit ends the program.
TEST_F(UpdateWindowOnX11, AForcedPolicyOpensTheWindowByItselfAtStartUnderTheGate) {
    serve_update(false, "force");
    RunningChild program = launch({start.string()}, environment);
    ASSERT_TRUE(window_of(program.pid())) << output();
    const std::optional<std::string> update = update_window();
    ASSERT_TRUE(update) << read_text(log_file());
    EXPECT_NE(xprop(std::stoul(*update), "WM_CLASS").find("net.quorvantelis.vorna.update"), std::string::npos);
    // The window opens on the policy alone; the check it starts then adds the
    // release's notes and its Download Update left of Quit, which keeps the
    // row's end. Quit is pressed once the row holds both.
    ASSERT_TRUE(eventually([&] { return labelled("Update Required") && labelled("Quit") && labelled("Download Update"); }))
        << shown_nodes() << read_text(log_file());
    EXPECT_EQ(xprop(std::stoul(*update), "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"Update Required\"\n");
    EXPECT_TRUE(find_id("update-gate-show")) << "the explorer window is covered";
    screenshot(std::stoul(*update), "update-window-required.png");
    const std::optional<DumpNode> quit = settled_id("update-dismiss");
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->label, "Quit");
    ASSERT_TRUE(press_at(*update, *quit, "1"));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output() << read_text(log_file());
}

// The window manager's close of the update window under the gate ends the program.
TEST_F(UpdateWindowOnX11, ClosingTheRequiredUpdateWindowThroughTheWindowManagerEndsTheProgram) {
    serve_update(false, "force");
    RunningChild program = launch({start.string()}, environment);
    ASSERT_TRUE(window_of(program.pid())) << output();
    const std::optional<std::string> update = update_window();
    ASSERT_TRUE(update) << read_text(log_file());
    ASSERT_TRUE(eventually([&] { return labelled("Update Required"); })) << shown_nodes();
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), std::stoul(*update)));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

// A forced policy kept on disk holds the gate from the start: the window
// opens at set-up. The feed's policy now is optional, so the first hourly
// round lifts the gate and could never have opened the window itself; the
// window manager's close then leaves the program running.
TEST_F(UpdateWindowOnX11, APolicyKeptOnDiskOpensTheWindowAtSetUpBeforeAnyRound) {
    serve_update(false);
    cache_forced_policy();
    RunningChild program = launch({start.string()}, environment);
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::optional<std::string> update = update_window();
    ASSERT_TRUE(update) << read_text(log_file());
    EXPECT_TRUE(eventually([&] {
        return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "update-gate-show"; });
    })) << "the feed's own policy lifts the gate";
    EXPECT_TRUE(eventually([&] { return labelled("Vorna 9.0.0 update available"); })) << shown_nodes();
    screenshot(std::stoul(*update), "update-window-cached-gate.png");
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), std::stoul(*update)));
    EXPECT_TRUE(eventually([&] { return update_windows().empty(); })) << "the update window closes";
    // No gate, no quit: the program still answers its menu. (Opening the
    // update window again would start a check the program's end could cut.)
    const std::string explorer = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", explorer}));
    click_node(explorer, [](const DumpNode& n) { return n.element_id == "app-menu"; });
    EXPECT_TRUE(find_id("dropdown:app:checkUpdates")) << "the menu opened";
    ASSERT_TRUE(xdotool({"key", "--window", explorer, "Escape"}));
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

} // namespace
} // namespace vorna::ui
