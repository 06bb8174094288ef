// The video-length store over the distribution's ffprobe and videos that
// ffmpeg makes here; a probe of its own where a test must hold the worker.
#include "ui/listing/video_durations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sys/stat.h>

#include "platform/engines/media_engines.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::ui {
namespace {

using namespace std::chrono_literals;

const platform::FfmpegPaths system_tools{"/usr/bin/ffmpeg", "/usr/bin/ffprobe"};

class VideoDurationsTest : public vorna::testing::TempFolderTest {
protected:
    std::string video(std::string_view name, double seconds) {
        const std::filesystem::path path = temp / name;
        const auto made = vorna::testing::run_child(
            {"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "testsrc=size=64x48:rate=10:duration=" + std::to_string(seconds), path.string()},
            {.time_limit = std::chrono::seconds(60)});
        EXPECT_EQ(made.exit_code, 0) << made.err;
        return path.string();
    }
    // The real probe, counted.
    VideoDurations::Options counted_options() {
        VideoDurations::Options options;
        options.probe = [probes = probes](const platform::FfmpegPaths& tools, const std::string& path) {
            ++*probes;
            return probe_video_length(tools, path);
        };
        return options;
    }
    std::shared_ptr<std::atomic<int>> probes = std::make_shared<std::atomic<int>>(0);
};

TEST_F(VideoDurationsTest, AVideoIsProbedOnceAndItsLengthOrItsFailureKeptUntilItChanges) {
    VideoDurations store(counted_options());
    auto signals = std::make_shared<std::atomic<int>>(0);
    (void)store.signals().subscribe([signals] { ++*signals; });
    const std::string clip = video("clip.mp4", 2);
    const ThumbnailKey key{clip, duration_key_px, 1'000'000};

    EXPECT_EQ(store.request(clip, 1000.0, system_tools), std::nullopt) << "the first call only queues";
    EXPECT_EQ(store.request(clip, 1000.0, system_tools), std::nullopt);
    store.wait_idle();
    EXPECT_EQ(probes->load(), 1) << "a repeat while queued queues nothing";
    EXPECT_FALSE(store.is_pending(key));
    const std::optional<double> length = store.request(clip, 1000.0, system_tools);
    ASSERT_TRUE(length);
    EXPECT_NEAR(*length, 2.0, 0.15);
    EXPECT_EQ(video_duration_text(*length), "0:02");

    // Not a video: never queued; a damaged one: probed once, kept as none.
    const std::string broken = temp.write_file("broken.mkv", "not a video at all").string();
    EXPECT_EQ(store.request(temp.write_file("notes.txt", "x").string(), 5.0, system_tools), std::nullopt);
    EXPECT_EQ(store.request(broken, 5.0, system_tools), std::nullopt);
    store.wait_idle();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(store.request(broken, 5.0, system_tools), std::nullopt);
    store.wait_idle();
    EXPECT_EQ(probes->load(), 2);
    EXPECT_EQ(signals->load(), 2) << "one signal for each finished probe, the failure too";

    // A new modification time is a new key: probed again.
    EXPECT_EQ(store.request(clip, 2000.0, system_tools), std::nullopt);
    store.wait_idle();
    EXPECT_EQ(probes->load(), 3);
    EXPECT_TRUE(store.request(clip, 2000.0, system_tools));
}

TEST_F(VideoDurationsTest, WithoutToolsNothingIsQueuedAndTheWorkerProbesWithTheLatestRequestsTools) {
    auto used = std::make_shared<std::vector<std::string>>();
    VideoDurations store({.probe = [used](const platform::FfmpegPaths& tools, const std::string&) -> std::optional<double> {
        used->push_back(tools.ffprobe.string());
        return 4.0;
    }});
    const std::string clip = "/v/a.mp4";
    EXPECT_EQ(store.request(clip, 1.0, std::nullopt), std::nullopt);
    EXPECT_FALSE(store.is_pending({clip, duration_key_px, 1000})) << "no tools: nothing waits";
    EXPECT_EQ(store.request(clip, 1.0, system_tools), std::nullopt);
    store.wait_idle();
    EXPECT_EQ(store.request(clip, 1.0, std::nullopt), std::nullopt) << "tools gone: none, though the length is kept";
    EXPECT_EQ(store.request(clip, 1.0, system_tools), 4.0);
    const platform::FfmpegPaths installed{"/data/ffmpeg", "/data/ffprobe"};
    (void)store.request("/v/b.mp4", std::nullopt, installed);
    store.wait_idle();
    EXPECT_EQ(*used, (std::vector<std::string>{"/usr/bin/ffprobe", "/data/ffprobe"}));
}

TEST_F(VideoDurationsTest, TheNewestRequestIsProbedFirstAndOnly128Wait) {
    std::promise<void> started;
    auto go = std::make_shared<std::promise<void>>();
    const std::shared_future<void> release = go->get_future().share();
    auto order = std::make_shared<std::vector<std::string>>();
    VideoDurations::Options options;
    options.probe = [&started, release, order](const platform::FfmpegPaths&, const std::string& path) -> std::optional<double> {
        if (path == "/v/hold.mp4") {
            started.set_value();
            release.wait();
        }
        order->push_back(path);
        return 1.0;
    };
    VideoDurations store(options);
    (void)store.request("/v/hold.mp4", std::nullopt, system_tools);
    started.get_future().wait();
    for (int i = 0; i < 129; ++i) (void)store.request("/v/" + std::to_string(i) + ".mp4", std::nullopt, system_tools);
    EXPECT_FALSE(store.is_pending({"/v/0.mp4", duration_key_px, 0})) << "the oldest waiting one went";
    EXPECT_TRUE(store.is_pending({"/v/1.mp4", duration_key_px, 0}));
    EXPECT_TRUE(store.is_pending({"/v/128.mp4", duration_key_px, 0}));
    go->set_value();
    store.wait_idle();
    ASSERT_EQ(order->size(), 129u);
    EXPECT_EQ((*order)[1], "/v/128.mp4") << "newest first";
    EXPECT_EQ(order->back(), "/v/1.mp4");
    (void)store.request("/v/0.mp4", std::nullopt, system_tools);
    store.wait_idle();
    EXPECT_EQ(order->back(), "/v/0.mp4") << "a dropped request can be asked for again";
}

TEST_F(VideoDurationsTest, AThousandLengthsAreKeptTheLeastRecentlyUsedGoFirst) {
    VideoDurations::Options options;
    options.probe = [](const platform::FfmpegPaths&, const std::string&) -> std::optional<double> { return 3.0; };
    VideoDurations store(options);
    const auto path = [](int i) { return "/v/" + std::to_string(i) + ".webm"; };
    // One at a time, so they are stored in this order.
    for (int i = 0; i < 1000; ++i) {
        (void)store.request(path(i), std::nullopt, system_tools);
        store.wait_idle();
    }
    EXPECT_EQ(store.kept_entries(), 1000u);
    EXPECT_EQ(store.request(path(0), std::nullopt, system_tools), 3.0) << "looked up: now the most recently used";
    (void)store.request(path(1000), std::nullopt, system_tools);
    store.wait_idle();
    EXPECT_EQ(store.kept_entries(), 1000u);
    EXPECT_EQ(store.request(path(0), std::nullopt, system_tools), 3.0);
    EXPECT_EQ(store.request(path(1), std::nullopt, system_tools), std::nullopt) << "the least recently used went";
}

TEST(VideoDurationText, MinutesAndSecondsThenHours) {
    const std::pair<double, std::string_view> cases[] = {{0.4, "0:00"},      {2.9, "0:02"},   {59.99, "0:59"},
                                                         {61, "1:01"},       {3599, "59:59"}, {3600, "1:00:00"},
                                                         {36061, "10:01:01"}, {-3, "0:00"},   {NAN, "0:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(video_duration_text(seconds), text) << seconds;
}

} // namespace
} // namespace vorna::ui
