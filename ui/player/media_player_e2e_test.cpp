// The search's media player in the real program on Xvfb: a folder of test
// videos made by ffmpeg, indexed by the window with the tiny speech models
// (their sound's transcript is each video's text), a content search for the
// videos, one hit selected with a click and played with the space key from
// xdotool. A name hit or several selected hits open no player.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/digest/sha256.h"
#include "core/update/model_table.h"
#include "platform/probes/fixture_files.h"
#include "test_support/child_process.h"
#include "test_support/one_processor.h"
#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"
#include "testing/scripted_explorer.h"
#include "testing/tiny_speech_models.h"

namespace vorna::ui::e2e {
namespace {

const std::vector<std::string> tone_source = {"-f", "lavfi", "-i", "sine=frequency=440:duration=5"};
// A picture that moves and a sound, for the speech models to transcribe.
const std::vector<std::string> video_source = {
    "-f",       "lavfi",   "-i",       "testsrc=size=320x180:rate=25:duration=5",
    "-f",       "lavfi",   "-i",       "sine=frequency=440:duration=5",
    "-pix_fmt", "yuv420p", "-shortest"};

class MediaPlayerOnX11 : public ExplorerOnX11 {
protected:
    // The window, and so its speech worker, on one processor: see OneProcessor.
    vorna::testing::OneProcessor one_processor;
    void make_clip(std::vector<std::string> source, const std::string& name) {
        std::vector<std::string> argv = {"/usr/bin/ffmpeg", "-v", "error", "-y"};
        argv.insert(argv.end(), source.begin(), source.end());
        argv.push_back((start / name).string());
        const auto made = run_child(argv, {});
        ASSERT_EQ(made.exit_code, 0) << made.err;
    }
    // The window over `start` holding these videos and nothing else, its
    // index through them with the speech models (every frame heard as
    // speech), and a content search for videos typed: the window's id once it
    // lists them all, or none.
    std::optional<std::uint32_t> search_indexed_videos(std::optional<RunningChild>& program,
                                                       const std::vector<std::string>& names,
                                                       std::vector<std::string> env) {
        std::filesystem::remove(start / "note.txt");
        for (const std::string& name : names)
            make_clip(video_source, name);
        const std::string speech = install_model(core::speech_model_name, vorna::testing::tiny_speech_model());
        const std::string detector =
            install_model(core::voice_activity_model_name, vorna::testing::tiny_voice_activity_model(true));
        temp.write_file("data/explorer/index-settings.json",
                        "{\"folders\": [\"" + start.string() + "\"], \"live\": false}");
        env.push_back("VORNA_DEV_COMPONENTS=" + components_file({speech, detector}).string());
        env.emplace_back("VORNA_FFMPEG=/usr/bin");
        program.emplace(launch({start.string()}, env));
        const std::optional<std::uint32_t> window = window_of(program->pid());
        EXPECT_TRUE(window) << output();
        if (!window) return std::nullopt;
        const std::string indexed =
            "Indexed · " + std::to_string(names.size()) + (names.size() == 1 ? " file" : " files");
        // The tiny speech models take long in a sanitizer build on a busy
        // machine: the wait spans three patiences while the index works.
        bool done = false;
        for (int round = 0; round < 3 && !done; ++round)
            done = find_node([&](const DumpNode& n) { return n.element_id == "status:index" && n.label == indexed; })
                       .has_value();
        EXPECT_TRUE(done) << label_now("status:index") << "\n" << output();
        if (!done) return std::nullopt;
        const std::string id = std::to_string(*window);
        EXPECT_TRUE(xdotool({"windowfocus", "--sync", id}));
        choose_content_search(id);
        click_node(id, [](const DumpNode& n) { return n.element_id == "search:input"; });
        EXPECT_TRUE(xdotool({"type", "--delay", "5", "kind:video"}));
        const std::string count = std::to_string(names.size()) + (names.size() == 1 ? " result" : " results");
        const bool listed = find_node([&](const DumpNode& n) {
                                return n.element_id == "search:status" && n.label == count;
                            }).has_value();
        EXPECT_TRUE(listed) << output();
        if (!listed) return std::nullopt;
        return window;
    }
    bool player_shown() {
        return std::ranges::any_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "player"; });
    }
    std::optional<DumpNode> node(const std::string& id) {
        std::optional<DumpNode> found;
        for (const DumpNode& n : latest_nodes()) {
            if (n.element_id == id) found = n;
        }
        return found;
    }
    // The stage's pixels in a grab of the window.
    std::vector<std::uint32_t> stage_pixels(std::uint32_t window, const DumpNode& stage) {
        std::vector<std::uint32_t> pixels;
        const auto image = vorna::testing::grab_window(server->display(), window);
        if (!image) return pixels;
        for (int y = static_cast<int>(stage.y) + 2; y < static_cast<int>(stage.y + stage.height) - 2; y += 3) {
            for (int x = static_cast<int>(stage.x) + 2; x < static_cast<int>(stage.x + stage.width) - 2; x += 3)
                pixels.push_back(image->rgb(x, y));
        }
        return pixels;
    }
};

TEST_F(MediaPlayerOnX11, TheSelectedVideoHitPlaysWithTheSpaceKeyAndItsPictureMoves) {
    std::optional<RunningChild> program;
    const std::optional<std::uint32_t> window =
        search_indexed_videos(program, {"media clip.mp4", "media other.mp4"}, {"VORNA_AUDIO_OUTPUT=silent"});
    ASSERT_TRUE(window);
    const std::string window_id = std::to_string(*window);
    // Two selected hits: none of them is the one to play.
    click_node(window_id, [](const DumpNode& n) { return n.role == "listitem" && n.label == "media other.mp4"; });
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "player" && n.role == "group"; })) << output();
    ASSERT_TRUE(xdotool({"keydown", "ctrl"}));
    click_node(window_id, [](const DumpNode& n) { return n.role == "listitem" && n.label == "media clip.mp4"; });
    ASSERT_TRUE(xdotool({"keyup", "ctrl"}));
    ASSERT_TRUE(eventually([&] { return !player_shown(); })) << "two hits selected: no player\n" << output();
    screenshot(*window, "player-two-selected.png");

    // The other row than the last click's, so that it is no double click.
    click_node(window_id, [](const DumpNode& n) { return n.role == "listitem" && n.label == "media other.mp4"; });
    const auto player = find_node([](const DumpNode& n) { return n.element_id == "player" && n.role == "group"; });
    screenshot(*window, "player-opened.png");
    ASSERT_TRUE(player) << "the video hit opens a player\n" << output();
    // The stage is the player's top part (no node of its own: a picture without a name).
    DumpNode stage = *player;
    stage.x += 8;
    stage.y += 8;
    stage.width -= 16;
    stage.height = 180;
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "player-toggle" && n.label == "Play"; }));
    screenshot(*window, "player-ready.png");

    ASSERT_TRUE(xdotool({"key", "space"}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "player-toggle" && n.label == "Pause"; }))
        << "space plays\n" << output();
    // The time under the bar passes one second, then two.
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "player-position" && n.label.starts_with("0:01 / 0:05"); }))
        << output();
    const std::vector<std::uint32_t> first = stage_pixels(*window, stage);
    screenshot(*window, "player-playing.png");
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "player-position" && n.label.starts_with("0:02 / 0:05"); }))
        << output();
    const std::vector<std::uint32_t> second = stage_pixels(*window, stage);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second) << "the picture moves on";
    // Fitted into the stage the picture leaves black bands at its sides; a fifth of colour is the video.
    const auto lit = static_cast<std::size_t>(std::ranges::count_if(first, [](std::uint32_t rgb) { return rgb != 0; }));
    EXPECT_GT(lit, first.size() / 5) << "the stage shows the video, not the empty black box";

    // Space again pauses; the time stands.
    ASSERT_TRUE(xdotool({"key", "space"}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "player-toggle" && n.label == "Play"; })) << output();
    // The mouse: a click halfway along the bar seeks there, the toggle button plays and pauses.
    const auto bar = find_node([](const DumpNode& n) { return n.element_id == "player-seek" && n.role == "slider"; });
    ASSERT_TRUE(bar);
    ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, std::to_string(static_cast<int>(bar->x + bar->width / 2)),
                         std::to_string(static_cast<int>(bar->y + bar->height / 2))}));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "player-position" && n.label == "0:02 / 0:05"; }))
        << output();
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "player-toggle" && n.label == "Play"; });
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "player-position" && n.label == "0:03 / 0:05"; }))
        << "playing on from the middle\n" << output();
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "player-toggle" && n.label == "Pause"; });
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "player-toggle" && n.label == "Play"; })) << output();
    // The keys still reach the player after the clicks: Right seeks five seconds on, to the end.
    ASSERT_TRUE(xdotool({"key", "Right"}));
    EXPECT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "player-position" && n.label == "0:05 / 0:05"; }))
        << output();
    screenshot(*window, "player-paused.png");
}

// A name search knows nothing of where in a video its words lie: its hit,
// selected, opens no player.
TEST_F(MediaPlayerOnX11, ANameSearchsVideoHitOpensNoPlayer) {
    make_clip(video_source, "media clip.mp4");
    RunningChild program = launch({start.string()}, {"VORNA_AUDIO_OUTPUT=silent"});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "search:input"; });
    ASSERT_TRUE(xdotool({"type", "--delay", "5", "media"}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "search:status" && n.label == "1 result"; }))
        << output();
    click_node(window_id, [](const DumpNode& n) { return n.role == "listitem" && n.label == "media clip.mp4"; });
    ASSERT_TRUE(find_node([](const DumpNode& n) {
        return n.role == "listitem" && n.label == "media clip.mp4" && n.has_state("selected");
    })) << output();
    EXPECT_FALSE(player_shown()) << "a name hit opens no player";
    screenshot(*window, "player-name-hit.png");
}

// ALSA reads an empty configuration: no device named "default" exists, as on
// a machine without sound. The video plays on the silent clock and says so.
TEST_F(MediaPlayerOnX11, WithoutASoundDeviceAVideoPlaysSilentlyAndSaysTheSoundIsOff) {
    const std::filesystem::path no_devices = temp / "asound.conf";
    std::ofstream(no_devices).close();
    std::optional<RunningChild> program;
    const std::optional<std::uint32_t> window =
        search_indexed_videos(program, {"media clip.mp4"}, {"ALSA_CONFIG_PATH=" + no_devices.string()});
    ASSERT_TRUE(window);
    const std::string window_id = std::to_string(*window);
    click_node(window_id, [](const DumpNode& n) { return n.role == "listitem" && n.label == "media clip.mp4"; });
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "player-toggle" && n.label == "Play"; }))
        << output();

    ASSERT_TRUE(xdotool({"key", "space"}));
    const std::optional<DumpNode> sound_off =
        find_node([](const DumpNode& n) { return n.element_id == "player-sound-off"; });
    ASSERT_TRUE(sound_off) << output();
    EXPECT_EQ(sound_off->label, "Sound is off: no audio output device could be opened.");
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "player-position" && n.label.starts_with("0:01 / 0:05"); }))
        << "the clock runs without sound\n" << output();
    EXPECT_TRUE(std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "player-failure"; }));
    screenshot(*window, "player-sound-off.png");
}

class MediaPlayerScenario : public ScriptedExplorer {
protected:
    vorna::testing::OneProcessor one_processor;
};

// The tones are indexed with the tiny speech models (their transcripts are
// their text), so that a content search lists them.
TEST_F(MediaPlayerScenario, AScenarioPlaysPausesSeeksAndReplacesTheSearchPlayersTone) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/search_player_steps.json"));
    // The data folder holds the models and the index settings: not the new
    // folder the isolation check asks for.
    auto document = core::json::parse_json_value(read_text(prepared.scenario));
    ASSERT_TRUE(document);
    for (core::json::JsonMember& member : document->as_object()) {
        if (member.key == "steps") member.value.as_array().erase(member.value.as_array().begin());
    }
    std::ofstream(prepared.scenario) << core::json::to_json_pretty(*document).value_or("");
    std::ofstream(prepared.start / "media tone.wav") << platform::build_test_tone_wav(5, 440);
    std::ofstream(prepared.start / "media other.wav") << platform::build_test_tone_wav(5, 660);
    std::ofstream(prepared.start / "media notes.txt") << "a";
    std::vector<std::string> models;
    for (const auto& [name, bytes] :
         {std::pair{core::speech_model_name, vorna::testing::tiny_speech_model()},
          std::pair{core::voice_activity_model_name, vorna::testing::tiny_voice_activity_model(true)}}) {
        const std::filesystem::path folder = prepared.data / "explorer/content-search";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary) << bytes;
        models.push_back("{\"name\": \"" + std::string(name) + "\", \"sha256\": \"" + core::sha256_hex(bytes) +
                         "\", \"size\": " + std::to_string(bytes.size()) + "}");
    }
    std::ofstream(prepared.data / "explorer/index-settings.json")
        << "{\"folders\": [\"" + prepared.start.string() + "\"], \"live\": false}";
    RunningChild program = start_scenario(prepared, {"VORNA_AUDIO_OUTPUT=silent", "VORNA_FFMPEG=/usr/bin",
                                                     "VORNA_DEV_COMPONENTS=" + components_file(models).string()});
    const ScenarioResult run = finish_scenario(program, prepared.result, std::chrono::minutes(7));
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
}

} // namespace
} // namespace vorna::ui::e2e
