// Media through the whole program on Xvfb: a folder with a video and a tone
// made by ffmpeg and a picture, indexed by the window with the tools named by
// VORNA_FFMPEG and the tiny text model and media projector installed; the
// index file then holds each file's fragments with their vectors, and a
// content search lists the video and the picture by the words seen in them.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "content/sqlite/statement.h"
#include "core/digest/sha256.h"
#include "core/update/model_table.h"
#include "test_support/child_process.h"
#include "test_support/one_processor.h"
#include "testing/scripted_explorer.h"
#include "testing/tiny_models.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

class MediaSearchOnX11 : public ScriptedExplorer {
protected:
    // The window, and so its embedder, on one processor (see OneProcessor). The first content search over sound
    // pieces embeds 96 reference phrases, which the test's tiny model reads as more tokens than a real model does,
    // so each ran on every thread of the worker: beside other tests on a busy machine that took two minutes.
    // SearchOnX11.WithTheTextModelInPlaceAContentSearchFindsADocumentByMeaning keeps the window's own thread count.
    vorna::testing::OneProcessor one_processor;
    void make_media(std::vector<std::string> generator_args, const std::string& name) {
        std::vector<std::string> argv = {"/usr/bin/ffmpeg", "-v", "error", "-y"};
        argv.insert(argv.end(), generator_args.begin(), generator_args.end());
        argv.push_back((start / name).string());
        const auto made = vorna::testing::run_child(argv, {.time_limit = std::chrono::seconds(60)});
        ASSERT_EQ(made.exit_code, 0) << made.err;
    }

};

struct StoredFragment {
    std::string file;
    int kind = 0;
    std::size_t values = 0;
    double length = 0.0;
};

// The fragments in the program's index file, opened read-only beside it.
std::vector<StoredFragment> stored_fragments(const fs::path& database) {
    std::vector<StoredFragment> fragments;
    auto connection = content::Connection::open(database.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!connection) {
        ADD_FAILURE() << connection.error().display_text();
        return fragments;
    }
    auto statement = content::Statement::prepare(
        *connection, "SELECT file.path, fragment.kind, fragment.data FROM fragment JOIN file ON file.id = fragment.id");
    if (!statement) {
        ADD_FAILURE() << statement.error().display_text();
        return fragments;
    }
    while (true) {
        auto row = statement->step();
        if (!row) {
            ADD_FAILURE() << row.error().display_text();
            break;
        }
        if (!*row) break;
        const auto path = statement->column_text(0);
        const auto kind = statement->column_int(1);
        const auto data = statement->column_blob(2);
        if (!path || !kind || !data) {
            ADD_FAILURE() << "unreadable fragment row";
            break;
        }
        StoredFragment fragment{fs::path(*path).filename().string(), static_cast<int>(*kind),
                                data->size() / sizeof(float)};
        for (std::size_t i = 0; i < fragment.values; ++i) {
            float value = 0;
            std::memcpy(&value, data->data() + i * sizeof(float), sizeof value);
            fragment.length += static_cast<double>(value) * value;
        }
        fragment.length = std::sqrt(fragment.length);
        fragments.push_back(std::move(fragment));
    }
    return fragments;
}

TEST_F(MediaSearchOnX11, TheWindowIndexesAVideoAToneAndAPictureWithVectorsAndAContentSearchListsThem) {
    // Only the media: no text of the fixture's can answer the search.
    fs::remove(start / "note.txt");
    // Words on screen, for the text recognizer (see the search below).
    const std::string words = "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:"
                              "text=zebra parade:fontcolor=black:x=(w-tw)/2:y=(h-th)/2:fontsize=";
    make_media({"-f", "lavfi", "-i", "color=c=white:size=640x360:rate=10:duration=4", "-vf", words + "64", "-c:v",
                "libx264", "-pix_fmt", "yuv420p"},
               "clip.mp4");
    make_media({"-f", "lavfi", "-i", "sine=frequency=440:duration=6"}, "tone.wav");
    make_media({"-f", "lavfi", "-i", "color=c=white:size=1200x800", "-vf", words + "120", "-frames:v", "1"},
               "photo.png");
    const std::string text_row = install_model(core::text_model_name, vorna::testing::tiny_bert_gguf());
    const std::string projector_row =
        install_model(core::media_projector_name, vorna::testing::tiny_media_projector_gguf());
    const fs::path components = components_file({text_row, projector_row});
    temp.write_file("data/explorer/index-settings.json",
                    "{\"folders\": [\"" + start.string() + "\"], \"live\": false}");

    RunningChild program = launch({start.string()}, {"VORNA_DEV_COMPONENTS=" + components.string(),
                                                     "VORNA_FFMPEG=/usr/bin"});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    ASSERT_TRUE(find_node([](const DumpNode& n) {
        return n.element_id == "status:index" && n.label == "Indexed · 3 files";
    })) << label_now("status:index") << "\n" << output();

    // Every fragment a vector of the engine's 256 values, of length 1.
    std::map<std::string, std::set<int>> kinds;
    for (const StoredFragment& fragment : stored_fragments(temp / "data/explorer/content-index/index.sqlite3")) {
        kinds[fragment.file].insert(fragment.kind);
        EXPECT_EQ(fragment.values, 256u) << fragment.file;
        EXPECT_NEAR(fragment.length, 1.0, 1e-3) << fragment.file;
    }
    EXPECT_EQ(kinds["clip.mp4"], std::set<int>{2}) << "video scenes";
    EXPECT_EQ(kinds["tone.wav"], std::set<int>{3}) << "sound windows";
    EXPECT_EQ(kinds["photo.png"], std::set<int>{1}) << "a picture\n" << output();

    // The tiny models place every query about 0.60 from the scene, 0.56 from
    // the picture and 0.41 from the sound window, whatever it says: below the
    // 0.68, 0.675 and 0.65 a hit needs, so the vectors list nothing here. The
    // words recognized on screen find the video and the picture; the tone
    // has none.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    choose_content_search(window_id);
    type_in_search_field(window_id, "zebra");
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "search:status" && n.label == "2 results"; }))
        << "the status reads " << label_now("search:status") << "\n" << output();
    screenshot(*window, "media-search.png");
    std::set<std::string> listed;
    for (const DumpNode& n : latest_nodes()) {
        if (n.element_id.starts_with("search:row:")) listed.insert(n.label);
    }
    EXPECT_EQ(listed, (std::set<std::string>{"clip.mp4", "photo.png"}));
}

} // namespace
} // namespace vorna::ui::e2e
