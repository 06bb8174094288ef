// Whether FFmpeg is there, as the windows see it: one answer looked up off
// the window's thread, read by the search's player, the pane's FFmpeg card
// and the index settings card, and followed when it changes.
#include <gtest/gtest.h>

#include <chrono>

#include "test_support/patience.h"
#include "test_support/scoped_env.h"
#include "ui/explorer/search_player.h"
#include "ui/script/view_step_testing.h"
#include "ui/search/search_requests.h"
#include "ui/search/search_view.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shell/content_indexing_loop.h"
#include "ui/shell/ffmpeg_install_slot.h"
#include "ui/shell/windows.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FfmpegAnswerTest : public script_testing::ScriptViewTest {
protected:
    // Counts the lookups and answers what the test puts in `tools`.
    void use_counting_lookup() {
        set_ffmpeg_lookup(h.t.app(), [this](const fs::path& base) {
            ++lookups;
            looked_below = base;
            return tools;
        });
    }
    void settle() {
        for (int i = 0; i < 4; ++i) {
            h.t.advance_clock(100ms);
            h.t.run_until_parked();
        }
    }
    void search_and_select(const std::string& name) {
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
            v.search_view.update(cx, [](SearchView& s, SearchView::Cx&) {
                s.start_worker = script_testing::search_names_as_content;
            });
        });
        ASSERT_TRUE(run(R"({"op": "search_mode", "mode": "content"})").ok());
        ASSERT_TRUE(run(R"({"op": "search_text", "text": "clip"})").ok());
        settle();
        ASSERT_TRUE(run(R"({"op": "search_select", "name": ")" + name + R"("})").ok());
        h.t.run_until_parked();
    }
    const MediaPlayer* player() {
        const ExplorerView& v = h.read(view);
        return v.search_player && v.search_player->player ? &v.search_player->player->read(h.t.app()) : nullptr;
    }
    bool shown(std::string_view id) { return h.t.bounds_of(h.last_window, id).has_value(); }

    int lookups = 0;
    fs::path looked_below;
    std::optional<platform::FfmpegPaths> tools;
};

TEST_F(FfmpegAnswerTest, TheWindowsReadTheAnswerAndAnArrivingFfmpegReopensTheWaitingPlayer) {
    temp.write_file("root/clip.mp4", "not really a video");
    use_counting_lookup();
    open();
    h.t.run_until_parked();
    EXPECT_EQ(lookups, 1) << "the view's first look, off the window's thread";
    EXPECT_EQ(looked_below, temp / "data" / "explorer");

    search_and_select("clip.mp4");
    ASSERT_TRUE(player());
    EXPECT_FALSE(player()->ffmpeg) << "opened without FFmpeg";
    // This build has no download address for FFmpeg (the real program's pane
    // offers it with one): the card says FFmpeg is needed, with no button.
    EXPECT_TRUE(shown("search:ffmpeg")) << "a video says it needs FFmpeg";
    EXPECT_FALSE(shown("search:ffmpeg:get")) << "a video offers no FFmpeg the build cannot fetch";
    // Drawing, syncing the player and the settings sheet all read the kept answer.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        sync_media_player(v, cx);
        cx.notify();
    });
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { select_search_option(v, "scope:index", cx); });
    h.t.run_until_parked();
    EXPECT_TRUE(shown("index:ffmpeg-status")) << "the card says why there is no button";
    EXPECT_FALSE(shown("index:ffmpeg:get"));
    EXPECT_EQ(lookups, 1) << "no reader looked the tools up itself";
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });

    // FFmpeg arrives: the player's 2 s re-check looks again, and the changed
    // answer reopens the player with it and takes the offer away.
    tools = platform::FfmpegPaths{.ffmpeg = "/nowhere/ffmpeg", .ffprobe = "/nowhere/ffprobe"};
    const kelv::EntityId before = h.read(view).search_player->player->id();
    h.t.advance_clock(2s);
    h.t.run_until_parked();
    EXPECT_GE(lookups, 2) << "the player's re-check, and maybe the view's own first re-check beside it";
    EXPECT_TRUE(ffmpeg_known_available(h.t.app()));
    ASSERT_TRUE(player());
    EXPECT_NE(h.read(view).search_player->player->id(), before) << "a new player for the same hit";
    EXPECT_EQ(player()->ffmpeg, fs::path("/nowhere/ffmpeg"));
    EXPECT_FALSE(shown("search:ffmpeg")) << "FFmpeg is there: the pane offers nothing";
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_search(v, cx); });
    settle();
}

TEST_F(FfmpegAnswerTest, AnAudioHitThatFailsForWantOfADecoderSaysSoButOffersNoDownloadWithoutAnAddress) {
    temp.write_file("root/clip.wav", "not a wave");
    use_counting_lookup();
    open();
    search_and_select("clip.wav");
    ASSERT_TRUE(player());
    EXPECT_FALSE(shown("search:ffmpeg")) << "a ready audio player is quiet";
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.search_player->player->update(cx, [](MediaPlayer& p, MediaPlayer::Cx&) {
            p.core.status = core::PlaybackStatus::failed(core::PlaybackFailure::NoDecoder);
        });
        cx.notify();
    });
    h.t.run_until_parked();
    EXPECT_TRUE(shown("search:ffmpeg")) << "a failed decode says it needs FFmpeg";
    EXPECT_FALSE(shown("search:ffmpeg:get")) << "without a download address even a failed decode offers nothing";
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_search(v, cx); });
    settle();
}

// The real lookup, run by a refresh: tools that appear where it looks are
// found at the next refresh, and none before.
TEST_F(FfmpegAnswerTest, ARefreshFindsToolsThatAppearedWhereTheLookupLooks) {
    const fs::path place = temp.make_folder("tools");
    vorna::testing::ScopedEnv env;
    env.set("VORNA_DATA_DIR", (temp / "data").string())
        .set("VORNA_DEV_SYSTEM_TOOLS", temp.make_folder("no-system-tools").string())
        .set("VORNA_FFMPEG", place.string());
    open();
    h.t.run_until_parked();
    EXPECT_FALSE(ffmpeg_known_available(h.t.app()));

    for (const char* name : {"ffmpeg", "ffprobe"}) fs::copy_file(fs::path("/usr/bin") / name, place / name);
    EXPECT_FALSE(ffmpeg_known_available(h.t.app())) << "the answer changes only with a lookup";
    refresh_ffmpeg_availability(h.t.app(), temp / "data");
    h.t.run_until_parked();
    const std::optional<platform::FfmpegPaths> found = known_ffmpeg_tools(h.t.app());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ffmpeg, place / "ffmpeg");
    EXPECT_EQ(found->ffprobe, place / "ffprobe");
}

// An index service running over a folder "docs" in a window harness, with
// FFmpeg to be put in "tools" (none on the system).
class FfmpegArrival : public ::testing::Test {
  protected:
    FfmpegArrival() {
        temp.write_file("docs/clip notes.txt", "text");
        temp.write_file("data/explorer/index-settings.json", "{\"folders\": [\"" + docs.string() + "\"]}");
        env.set("VORNA_DATA_DIR", data.string())
            .set("VORNA_DEV_SYSTEM_TOOLS", temp.make_folder("no-system-tools").string())
            .set("VORNA_FFMPEG", place.string());
        h.emplace(data, kelv::TestPlatformOptions{.background_threads = 2});
        spawn_content_indexing(app(), indexing, data, h->services.fs);
    }
    ~FfmpegArrival() override {
        indexing->stop();
        h->t.advance_clock(5s);
        h->t.run_until_parked();
    }
    kelv::App& app() { return h->t.app(); }
    bool settle_until(const std::function<bool()>& done) {
        return vorna::testing::eventually([&] {
            h->t.advance_clock(120ms);
            h->t.run_until_parked();
            return done();
        });
    }

    vorna::testing::TempFolder temp;
    const fs::path data = temp.path() / "data";
    const fs::path place = temp.make_folder("tools");
    const fs::path docs = temp.make_folder("docs");
    vorna::testing::ScopedEnv env;
    std::optional<testing::ExplorerHarness> h;
    std::shared_ptr<ContentIndexing> indexing = std::make_shared<ContentIndexing>();
};

// FFmpeg arriving while an index runs without the media tools: the index
// starts again with them, and the shown search runs again so its hits come
// from an index that reads audio and video.
TEST_F(FfmpegArrival, AnIndexWithoutTheToolsRestartsWithThemAndTheShownSearchRunsAgain) {
    ASSERT_TRUE(settle_until([&] { return indexing->running(); }));
    EXPECT_FALSE(indexing->media_tools_at_start());

    auto view = h->open(docs.string());
    int searches = 0;
    h->update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        v.search_view.update(cx, [&](SearchView& s, SearchView::Cx&) {
            s.start_worker = [&searches](core::SearchJob job) {
                ++searches;
                core::ui_search_worker(std::move(job));
            };
        });
        set_search_query(v, "clip", cx);
    });
    ASSERT_TRUE(settle_until([&] { return searches == 1 && search_shown(h->read(view), app()); })) << searches;

    for (const char* name : {"ffmpeg", "ffprobe"}) fs::copy_file(fs::path("/usr/bin") / name, place / name);
    refresh_ffmpeg_availability(app(), data);
    EXPECT_TRUE(settle_until([&] { return indexing->running() && indexing->media_tools_at_start(); }))
        << "the index starts again with the tools";
    EXPECT_TRUE(settle_until([&] { return searches >= 2; })) << "the shown search runs again";
    h->update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_search(v, cx); });
}

// A view's handler may restart the index (the FFmpeg card's install handing
// the tools over, a model install ending): the restart redraws every window,
// the one whose update is running too, which must wait for that update.
TEST_F(FfmpegArrival, AnIndexRestartAskedInsideAViewsUpdateRedrawsAfterIt) {
    ASSERT_TRUE(settle_until([&] { return indexing->running(); }));
    auto view = h->open(docs.string());
    app().set_global(Views{.entries = {{h->last_window, view.downgrade()}}});
    h->update(view, [&](ExplorerView&, ExplorerView::Cx&) {
        restart_content_indexing(app(), indexing, data, h->services.fs);
    });
    EXPECT_TRUE(settle_until([&] { return indexing->running(); })) << "the index starts again";
}

} // namespace
} // namespace vorna::ui
