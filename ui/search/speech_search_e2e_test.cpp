// Spoken words through the whole program on Xvfb: a folder with a three-second
// video whose sound ffmpeg makes, indexed by the window with the tools named
// by VORNA_FFMPEG and the tiny speech models installed (the detector hears
// speech in every frame). The index then records the speech model with its
// capabilities and holds the transcript as the video's text, and a content
// search for a word of it lists the video.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "content/sqlite/statement.h"
#include "core/digest/sha256.h"
#include "core/update/model_table.h"
#include "platform/media/ffmpeg_commands.h"
#include "test_support/child_process.h"
#include "testing/scripted_explorer.h"
#include "testing/tiny_speech_models.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

class SpeechSearchOnX11 : public ScriptedExplorer {
protected:

    // One text value of the program's index file, opened read-only beside it.
    std::optional<std::string> index_value(const std::string& query, const std::string& parameter) {
        auto connection = content::Connection::open((temp / "data/explorer/content-index/index.sqlite3").string(),
                                                    SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
        if (!connection) {
            ADD_FAILURE() << connection.error().display_text();
            return std::nullopt;
        }
        auto statement = content::Statement::prepare(*connection, query);
        const content::SqlValue values[] = {parameter};
        if (!statement || !statement->bind_all(values)) {
            ADD_FAILURE() << query;
            return std::nullopt;
        }
        auto row = statement->step();
        if (!row || !*row) return std::nullopt;
        auto value = statement->column_text(0);
        if (!value) return std::nullopt;
        return std::string(*value);
    }
};

TEST_F(SpeechSearchOnX11, TheWindowTranscribesTheSoundOfAVideoAndAContentSearchFindsASpokenWord) {
    fs::remove(start / "note.txt");
    std::vector<std::string> argv = {"/usr/bin/ffmpeg"};
    for (auto& arg : platform::make_test_video_args(3, (start / "talk.mp4").string())) argv.push_back(std::move(arg));
    const auto made = vorna::testing::run_child(argv, {.time_limit = std::chrono::seconds(60)});
    ASSERT_EQ(made.exit_code, 0) << made.err;

    const std::string speech_row = install_model(core::speech_model_name, vorna::testing::tiny_speech_model());
    const std::string detector_row =
        install_model(core::voice_activity_model_name, vorna::testing::tiny_voice_activity_model(true));
    const fs::path components = components_file({speech_row, detector_row});
    temp.write_file("data/explorer/index-settings.json",
                    "{\"folders\": [\"" + start.string() + "\"], \"live\": false}");

    RunningChild program = launch({start.string()}, {"VORNA_DEV_COMPONENTS=" + components.string(),
                                                     "VORNA_FFMPEG=/usr/bin"});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    // The tiny speech models take long in a sanitizer build on a busy
    // machine: the wait spans three patiences while the index works.
    bool indexed = false;
    for (int round = 0; round < 3 && !indexed; ++round) {
        indexed = find_node([](const DumpNode& n) {
                      return n.element_id == "status:index" && n.label == "Indexed · 1 file";
                  }).has_value();
    }
    ASSERT_TRUE(indexed) << label_now("status:index") << "\n" << output();

    EXPECT_EQ(index_value("SELECT value FROM meta WHERE key = ?1", "sounds"),
              "2|whisper-large-v3-turbo-q5_0+silero-v6.2.0-1");
    // The tiny recognizer says words of its own vocabulary; which ones only it knows.
    const auto transcript = index_value(
        "SELECT body.text FROM body JOIN file ON file.id = body.id WHERE file.path LIKE ?1", "%/talk.mp4");
    ASSERT_TRUE(transcript && !transcript->empty()) << "the video's sound was transcribed\n" << output();
    std::string word, longest;
    for (std::istringstream words(*transcript); words >> word;)
        if (word.size() > longest.size()) longest = word;

    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    // Nothing is offered: the models this window lacks have no download source in this build.
    choose_content_search(window_id);
    click_node(window_id, [](const DumpNode& n) { return n.element_id == "search:input"; });
    ASSERT_TRUE(xdotool({"type", "--delay", "5", longest}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "search:status" && n.label == "1 result"; }))
        << "searching for " << longest << " in " << *transcript << "\n" << output();
    screenshot(*window, "speech-search.png");
    EXPECT_TRUE(find_node([](const DumpNode& n) { return n.element_id.starts_with("search:row:") && n.label == "talk.mp4"; }));
}

} // namespace
} // namespace vorna::ui::e2e
