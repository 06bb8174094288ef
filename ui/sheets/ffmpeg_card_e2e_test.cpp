// The FFmpeg card of the Content Index Settings sheet in the real program on
// a private X server: with no FFmpeg on the machine it offers the download,
// a click gets the build from a loopback server (a silent server first, so
// the card shows its progress and can be cancelled), and once the tools are
// in the card says so and the data folder holds the installed files. A
// search pane offers the same download beside a content search's video hit's
// player, whose player plays once the tools are in; in a build without a
// download source the pane says the video needs FFmpeg and offers nothing.
// (Each case has its own server: a silent one keeps its connection until it stops.)
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/update/model_table.h"
#include "platform/app_env/data_folder.h"
#include "platform/media/ffmpeg_run_copies.h"
#include "test_support/loopback_https_server.h"
#include "test_support/one_processor.h"
#include "testing/ffmpeg_archive_fixture.h"
#include "testing/scripted_explorer.h"
#include "testing/tiny_speech_models.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;
using Fault = vorna::testing::LoopbackHttpsServer::Fault;

// A packed build served by its own loopback server, and the override file
// that points the program at it.
struct ServedFfmpeg {
    vorna::testing::TempFolder packing;
    vorna::testing::FfmpegBuildFiles build;
    std::string archive_name;
    std::string bytes = vorna::testing::pack_ffmpeg_build(packing, build, "tar.xz", archive_name);
    vorna::testing::OwnedFfmpegManifest pinned;
    vorna::testing::LoopbackHttpsServer server;
    fs::path components;

    explicit ServedFfmpeg(Fault fault) {
        vorna::testing::pin_ffmpeg_build(pinned, build, archive_name, bytes);
        server.serve("/" + archive_name, bytes);
        server.set_fault(fault);
        components =
            packing.write_file("components.json", vorna::testing::dev_components_json(pinned.manifest, server.url("/")));
    }
};

class FfmpegCardOnX11 : public ScriptedExplorer {
protected:
    std::string window;
    std::optional<DumpNode> panel;

    RunningChild open_card(const ServedFfmpeg& served) {
        ::chmod((temp / "home").c_str(), 0700);
        RunningChild program = launch({start.string()}, {"VORNA_DEV_COMPONENTS=" + served.components.string(),
                                                         "VORNA_DEV_SYSTEM_TOOLS=" + no_system_tools.string(),
                                                         "CURL_CA_BUNDLE=" + served.server.ca_bundle().string()});
        const std::optional<std::uint32_t> found = window_of(program.pid());
        EXPECT_TRUE(found) << output();
        if (!found) return program;
        window = std::to_string(*found);
        click_node(window, [](const DumpNode& n) { return n.element_id == "search:scope"; });
        click_node(window, [](const DumpNode& n) { return n.role == "menuitem" && n.label == "Content Index Settings"; });
        panel = find_node([](const DumpNode& n) { return n.element_id == "index:panel"; });
        EXPECT_TRUE(panel) << output();
        // The semantic card above the FFmpeg row gains a line once the graphics
        // probe answers (the engines run on the processor here), which moves the
        // row down: until then a click aimed at its button lands beside it.
        EXPECT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "index:gpu-note"; })) << output();
        return program;
    }
    // The row may lie below the panel's fold: scrolls until the button is inside.
    // The next scroll goes out only once a dump shows the last one drawn: a
    // scroll still queued when the button is clicked moves it from under the pointer.
    bool button_in_view(std::string_view button) {
        std::optional<double> scrolled_from; // the button's top when the last scroll went out
        return panel && eventually([&] {
                   const std::optional<DumpNode> node =
                       newest_window_node([&](const DumpNode& n) { return n.element_id == button; });
                   if (!node) return false;
                   if (scrolled_from && node->y == *scrolled_from) return false;
                   const double middle = node->y + node->height / 2;
                   if (middle > panel->y && middle < panel->y + panel->height) return true;
                   scrolled_from = node->y;
                   press_at(window, *panel, "5");
                   return false;
               });
    }
    // The panel may still be settling from a scroll: clicked where two dumps agree.
    void click(std::string_view button) {
        click_settled_node(window, [&](const DumpNode& n) { return n.element_id == button; });
    }
    void shot(const std::string& name) { screenshot(static_cast<std::uint32_t>(std::stoul(window)), name); }

    fs::path no_system_tools = temp.make_folder("no-system-tools");
};

TEST_F(FfmpegCardOnX11, TheIndexSettingsCardShowsTheDownloadAndCancelsIt) {
    // A server that stops answering keeps the download running.
    const ServedFfmpeg served(Fault::silence);
    RunningChild program = open_card(served);
    ASSERT_TRUE(button_in_view("index:ffmpeg:get")) << "FFmpeg is missing: the card offers it\n" << output();
    // With a source the card gives the archive's size, rounded up to whole MiB.
    const std::optional<DumpNode> line = find_node([](const DumpNode& n) { return n.element_id == "index:ffmpeg-status"; });
    ASSERT_TRUE(line) << output();
    EXPECT_EQ(line->label, "Audio and video indexing: FFmpeg required (about " +
                               std::to_string((served.bytes.size() + 1048575) / 1048576) + " MB)");
    click("index:ffmpeg:get");
    ASSERT_TRUE(button_in_view("index:ffmpeg:cancel")) << output();
    shot("ffmpeg-card-downloading");
    click("index:ffmpeg:cancel");
    ASSERT_TRUE(button_in_view("index:ffmpeg:retry")) << output();
    shot("ffmpeg-card-cancelled");
}

TEST_F(FfmpegCardOnX11, TheIndexSettingsCardGetsFfmpegAndThenSaysItIsThere) {
    const ServedFfmpeg served(Fault::none);
    RunningChild program = open_card(served);
    ASSERT_TRUE(button_in_view("index:ffmpeg:get")) << output();
    click("index:ffmpeg:get");
    // Read the dump as it is each time: `newest_window_node` waits for its node, which would
    // make the button's absence cost the whole patience.
    ASSERT_TRUE(eventually([&] {
        const std::vector<DumpNode> nodes = newest_window_nodes();
        return std::ranges::any_of(nodes, [](const DumpNode& n) { return n.element_id == "index:ffmpeg"; }) &&
               std::ranges::none_of(nodes, [](const DumpNode& n) { return n.element_id.starts_with("index:ffmpeg:"); });
    })) << "installed: the card stays without a button\n" << output();
    shot("ffmpeg-card-installed");

    const fs::path installed =
        platform::tool_install_dir(temp / "data/explorer", platform::ffmpeg_tool_name, platform::ffmpeg_build_version);
    for (std::string_view name : {"LICENSE.txt", "ffmpeg", "ffprobe"})
        EXPECT_TRUE(fs::is_regular_file(installed / name)) << installed / name;
}

// A video of the start folder, in a window that finds no FFmpeg on the
// machine: the folder is indexed with the speech models, so without FFmpeg the
// index holds nothing of the video and a content search lists it by its kind;
// the hit is selected and `player_open` says whether its player opened.
// `served` is the override file of a served FFmpeg, none for a build without a
// download source.
class PaneFfmpegOnX11 : public FfmpegCardOnX11 {
protected:
    // The window, and so its speech worker, on one processor: see OneProcessor.
    vorna::testing::OneProcessor one_processor;

    RunningChild open_video_hit(const std::optional<fs::path>& served, std::vector<std::string> environment) {
        fs::remove(start / "note.txt");
        // The test's own ffmpeg makes the clip; the program finds none.
        const auto made =
            run_child({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                       "testsrc=size=320x180:rate=25:duration=5", "-f", "lavfi", "-i", "sine=frequency=440:duration=5",
                       "-pix_fmt", "yuv420p", "-shortest", (start / "media clip.mp4").string()},
                      {});
        EXPECT_EQ(made.exit_code, 0) << made.err;
        const std::string speech = install_model(core::speech_model_name, vorna::testing::tiny_speech_model());
        const std::string detector =
            install_model(core::voice_activity_model_name, vorna::testing::tiny_voice_activity_model(true));
        fs::path components = components_file({speech, detector});
        if (served) {
            std::string text = read_text(*served);
            text.insert(text.rfind('}'), ", \"models\": [" + speech + ", " + detector + "]");
            components = temp.write_file("components-with-models.json", text);
        }
        temp.write_file("data/explorer/index-settings.json",
                        "{\"folders\": [\"" + start.string() + "\"], \"live\": false}");
        ::chmod((temp / "home").c_str(), 0700);
        environment.push_back("VORNA_DEV_COMPONENTS=" + components.string());
        environment.push_back("VORNA_DEV_SYSTEM_TOOLS=" + no_system_tools.string());
        environment.push_back("VORNA_AUDIO_OUTPUT=silent");
        RunningChild program = launch({start.string()}, environment);
        const std::optional<std::uint32_t> found = window_of(program.pid());
        EXPECT_TRUE(found) << output();
        if (!found) return program;
        window = std::to_string(*found);
        EXPECT_TRUE(xdotool({"windowfocus", "--sync", window}));
        choose_content_search(window);
        click_node(window, [](const DumpNode& n) { return n.element_id == "search:input"; });
        EXPECT_TRUE(xdotool({"type", "--delay", "5", "kind:video"}));
        EXPECT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "search:status" && n.label == "1 result"; }))
            << label_now("search:status") << " " << label_now("status:index") << "\n"
            << output();
        click_node(window, [](const DumpNode& n) { return n.role == "listitem" && n.label == "media clip.mp4"; });
        player_open = find_node([](const DumpNode& n) { return n.element_id == "player" && n.role == "group"; }).has_value();
        EXPECT_TRUE(player_open) << output();
        return program;
    }
    bool player_open = false;
};

TEST_F(PaneFfmpegOnX11, AVideoHitOffersFfmpegAndItsPlayerPlaysOnceTheToolsAreIn) {
    const ServedFfmpeg served(Fault::none);
    RunningChild program =
        open_video_hit(served.components, {"CURL_CA_BUNDLE=" + served.server.ca_bundle().string()});
    ASSERT_TRUE(player_open);
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "search:ffmpeg:get" && n.label == "Get FFmpeg"; }))
        << "a video without FFmpeg: the pane offers it\n" << output();
    const std::optional<DumpNode> line = find_node([](const DumpNode& n) { return n.element_id == "search:ffmpeg-status"; });
    ASSERT_TRUE(line);
    EXPECT_EQ(line->label, "Video and some audio formats need FFmpeg to play (about " +
                               std::to_string((served.bytes.size() + 1048575) / 1048576) + " MB).");
    const std::optional<DumpNode> bar = find_node([](const DumpNode& n) { return n.element_id == "player-seek"; });
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->role, "slider");
    EXPECT_FALSE(bar->range) << "no length known without FFmpeg";
    shot("pane-ffmpeg-offer");

    click("search:ffmpeg:get");
    // Read as the dump is each time: the card's absence is the sign.
    ASSERT_TRUE(eventually([&] {
        const std::vector<DumpNode> nodes = newest_window_nodes();
        return std::ranges::none_of(nodes, [](const DumpNode& n) { return n.element_id.starts_with("search:ffmpeg"); });
    })) << "installed: the offer goes\n" << output();
    // The index starts again with the tools; the search shown runs again,
    // once more when the restarted index answers, and the hit is chosen again.
    // The tiny speech models take long in a sanitizer build on a busy machine:
    // the wait spans three patiences while the index works.
    std::optional<DumpNode> hit;
    for (int round = 0; round < 3 && !hit; ++round)
        hit = settled_node([](const DumpNode& n) { return n.role == "listitem" && n.label == "media clip.mp4"; });
    ASSERT_TRUE(hit) << label_now("status:index") << "\n" << output();
    ASSERT_TRUE(press_at(window, *hit, "1"));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "player" && n.role == "group"; })) << output();
    // The player opened again with the tools: it plays the video now, and the bar knows its span.
    ASSERT_TRUE(xdotool({"key", "space"}));
    ASSERT_TRUE(find_node([](const DumpNode& n) {
        return n.element_id == "player-position" && n.label.starts_with("0:01 / 0:05");
    })) << "the reopened player plays\n" << output();
    const std::optional<DumpNode> playing =
        find_node([](const DumpNode& n) { return n.element_id == "player-seek" && n.range.has_value(); });
    ASSERT_TRUE(playing) << output();
    EXPECT_EQ(playing->range->min, 0);
    EXPECT_NEAR(playing->range->max, 5, 0.1) << "the clip's length";
    EXPECT_EQ(playing->range->step, 10);
    shot("pane-ffmpeg-playing");
}

// The build's own settings, which have no download source: the pane says
// that the video needs FFmpeg and why nothing is offered, and has no button.
TEST_F(PaneFfmpegOnX11, WithoutADownloadSourceAVideoHitSaysItNeedsFfmpegAndOffersNothing) {
    RunningChild program = open_video_hit(std::nullopt, {});
    ASSERT_TRUE(player_open);
    const std::optional<DumpNode> line = find_node([](const DumpNode& n) { return n.element_id == "search:ffmpeg-status"; });
    ASSERT_TRUE(line) << "the pane says why the video cannot play\n" << output();
    EXPECT_EQ(line->label, "Video and some audio formats need FFmpeg to play. This build has no download source for it.");
    const std::vector<DumpNode> nodes = newest_window_nodes();
    EXPECT_TRUE(std::ranges::none_of(nodes, [](const DumpNode& n) { return n.element_id.starts_with("search:ffmpeg:"); }))
        << "no button that could only fail";
    shot("pane-ffmpeg-no-source");
    // Play says why it cannot, above the line that says why nothing is offered.
    ASSERT_TRUE(xdotool({"key", "space"}));
    ASSERT_TRUE(find_node([](const DumpNode& n) {
        return n.element_id == "player-failure" && n.label == "FFmpeg is needed to play this file.";
    })) << output();
    shot("pane-ffmpeg-no-source-play");
}

} // namespace
} // namespace vorna::ui::e2e
