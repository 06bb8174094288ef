// The thumbnail store with a maker of its own: what a request costs, what is
// kept, and when a key is asked for again.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <future>
#include <limits>
#include <string>
#include <string_view>
#include <thread>

#include "test_support/patience.h"
#include "ui/listing/app_icons.h"
#include "ui/listing/thumbnail_workers.h"

namespace vorna::ui {
namespace {

TEST(ThumbnailBuckets, TwiceTheDisplaySizeRoundedUpToABucket) {
    const std::pair<float, std::uint32_t> cases[] = {{32, 64},   {33, 128},  {64, 128},        {65, 256},
                                                     {128, 256}, {129, 512}, {5000, 512},      {-3, 64},
                                                     {NAN, 64},  {0.2f, 64}, {560, 512}};
    for (const auto& [size, px] : cases) EXPECT_EQ(thumbnail_bucket(size), px) << size;
}

TEST(ThumbnailKeys, TimesAreWholeMillisecondsHeldToTheRange) {
    const std::pair<std::optional<double>, std::uint64_t> cases[] = {
        {std::nullopt, 0},
        {-5.0, 0},
        {-0.0004, 0},
        {std::nan(""), 0},
        {1.2345, 1234},
        {1.9999, 1999}, // toward zero
        {1.7e9, 1'700'000'000'000},
        {1e30, std::numeric_limits<std::uint64_t>::max()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<std::uint64_t>::max()},
    };
    for (const auto& [seconds, ms] : cases) EXPECT_EQ(modified_millis(seconds), ms) << seconds.value_or(-1);
}

TEST(ThumbnailKeys, AppIconsAskForAtMost256Pixels) {
    const std::pair<float, std::uint32_t> cases[] = {{20, 64}, {64, 128}, {64.5f, 256}, {100, 256}, {400, 256}};
    for (const auto& [size, px] : cases) EXPECT_EQ(app_icon_bucket(size), px) << size;
}

struct CountingMaker {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    // Pictures of side `px` (4 bytes a pixel); paths starting with "bad" fail.
    ThumbnailWorkers::Options options(std::size_t kept_bytes = std::size_t{128} << 20) const {
        ThumbnailWorkers::Options o;
        o.kept_bytes = kept_bytes;
        o.make = [calls = calls](const ThumbnailKey& key) -> std::shared_ptr<const kelv::ImageData> {
            ++*calls;
            if (key.path.starts_with("bad")) return nullptr;
            auto image = std::make_shared<kelv::ImageData>();
            image->width = image->height = key.px;
            image->pixels.resize(std::size_t{key.px} * key.px * 4);
            return image;
        };
        return o;
    }
};

// Threads of this process whose name starts with `prefix`.
int threads_named(std::string_view prefix) {
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        std::FILE* comm = std::fopen(("/proc/self/task/" + std::string(task->d_name) + "/comm").c_str(), "r");
        if (comm == nullptr) continue;
        char name[32] = {};
        if (std::fgets(name, sizeof name, comm) != nullptr && std::string_view(name).starts_with(prefix)) ++count;
        std::fclose(comm);
    }
    ::closedir(tasks);
    return count;
}

// A window subscribes to the store as it opens; a store that was never asked
// for a picture holds no threads.
TEST(ThumbnailWorkers, TheWorkersStartAtTheFirstMissNotWhenTheStoreIsMade) {
    CountingMaker maker;
    ThumbnailWorkers::Options options = maker.options();
    options.thread_name = "lazy-thumbs";
    ThumbnailWorkers store(std::move(options));
    const std::uint64_t subscription = store.subscribe([] {});
    store.wait_idle();
    EXPECT_EQ(threads_named("lazy-thumbs"), 0);
    (void)store.request({"good.png", 64, 1000});
    store.wait_idle();
    EXPECT_EQ(maker.calls->load(), 1);
    EXPECT_GT(threads_named("lazy-thumbs"), 0);
    store.unsubscribe(subscription);
}

TEST(ThumbnailWorkers, AKeyIsMadeOnceAndAFailureIsNotAskedAgainUntilTheFileChanges) {
    CountingMaker maker;
    ThumbnailWorkers store(maker.options());
    const ThumbnailKey good{"good.png", 64, 1000};
    // Two rows drawing the same file in one frame: one request.
    EXPECT_EQ(store.request(good), nullptr);
    EXPECT_EQ(store.request(good), nullptr);
    store.wait_idle();
    EXPECT_EQ(maker.calls->load(), 1);
    ASSERT_NE(store.request(good), nullptr);

    const ThumbnailKey bad{"bad.png", 64, 1000};
    (void)store.request(bad);
    store.wait_idle();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(store.request(bad), nullptr);
    store.wait_idle();
    EXPECT_EQ(maker.calls->load(), 2) << "a failed key is kept as failed";
    (void)store.request({"bad.png", 64, 2000}); // changed on disk
    (void)store.request({"good.png", 128, 1000}); // drawn larger
    store.wait_idle();
    EXPECT_EQ(maker.calls->load(), 4);
}

TEST(ThumbnailWorkers, PixelsKeptStayUnderTheByteCapLeastRecentlyUsedFirst) {
    CountingMaker maker;
    const std::size_t picture = std::size_t{512} * 512 * 4; // 1 MiB
    ThumbnailWorkers store(maker.options(3 * picture));
    for (int i = 0; i < 3; ++i) {
        (void)store.request({"p" + std::to_string(i), 512, 0});
        store.wait_idle();
    }
    ASSERT_NE(store.request({"p0", 512, 0}), nullptr); // p0 is now the most recently used
    (void)store.request({"p3", 512, 0});
    store.wait_idle();
    EXPECT_LE(store.kept_bytes(), 3 * picture);
    EXPECT_EQ(store.kept_entries(), 3u);
    EXPECT_NE(store.request({"p0", 512, 0}), nullptr);
    EXPECT_EQ(store.request({"p1", 512, 0}), nullptr) << "the least recently used went";
}

// A picture evicted by an insertion is freed after the store's lock is let
// go: its deleter asks the store something from another thread and waits.
TEST(ThumbnailWorkers, EvictedPicturesAreFreedOutsideTheLockLeastRecentlyUsedFirst) {
    auto store_cell = std::make_shared<std::atomic<ThumbnailWorkers*>>(nullptr);
    auto freed = std::make_shared<std::vector<std::string>>();
    ThumbnailWorkers::Options options;
    options.kept = 2;
    options.make = [store_cell, freed](const ThumbnailKey& key) -> std::shared_ptr<const kelv::ImageData> {
        auto* image = new kelv::ImageData{.width = 1, .height = 1, .pixels = std::vector<std::uint8_t>(4)};
        return std::shared_ptr<const kelv::ImageData>(image, [store_cell, freed, path = key.path](const kelv::ImageData* p) {
            if (ThumbnailWorkers* store = store_cell->load()) {
                // Blocks for good if the freeing thread still held the lock.
                std::async(std::launch::async, [store] { return store->kept_entries(); }).get();
                freed->push_back(path);
            }
            delete p;
        });
    };
    ThumbnailWorkers store(options);
    store_cell->store(&store);
    for (const char* path : {"a", "b"}) {
        (void)store.request({path, 64, 0});
        store.wait_idle();
    }
    EXPECT_NE(store.request({"a", 64, 0}), nullptr) << "a is now the more recently used";
    (void)store.request({"c", 64, 0});
    store.wait_idle();
    EXPECT_EQ(*freed, std::vector<std::string>{"b"});
    EXPECT_EQ(store.kept_entries(), 2u);
    store_cell->store(nullptr);
}

TEST(ThumbnailWorkers, EveryFinishedRequestSignalsTheWindowsOnce) {
    CountingMaker maker;
    ThumbnailWorkers store(maker.options());
    auto signals = std::make_shared<std::atomic<int>>(0);
    const std::uint64_t number = store.subscribe([signals] { ++*signals; });
    for (const char* path : {"a.png", "bad.png", "c.png"}) (void)store.request({path, 64, 0});
    (void)store.request({"a.png", 64, 0});
    store.wait_idle();
    EXPECT_EQ(signals->load(), 3) << "pictures and the failure, each once";
    store.unsubscribe(number);
    (void)store.request({"d.png", 64, 0});
    store.wait_idle();
    EXPECT_EQ(signals->load(), 3) << "an unsubscribed window hears nothing";
}

// The application icons' way: a bounded queue, the newest request first.
TEST(ThumbnailWorkers, ABoundedQueueDropsTheOldestWaitingAndServesTheNewestFirst) {
    std::promise<void> started;
    auto go = std::make_shared<std::promise<void>>();
    const std::shared_future<void> release = go->get_future().share();
    auto order = std::make_shared<std::vector<std::string>>();
    ThumbnailWorkers::Options options;
    options.threads = 1;
    options.queue_limit = 3;
    options.newest_first = true;
    options.make = [&started, release, order](const ThumbnailKey& key) -> std::shared_ptr<const kelv::ImageData> {
        if (key.path == "hold") {
            started.set_value();
            release.wait();
        }
        order->push_back(key.path);
        return nullptr;
    };
    ThumbnailWorkers store(options);
    (void)store.request({"hold", 64, 0});
    started.get_future().wait();
    for (const char* path : {"a", "b", "c", "d"}) (void)store.request({path, 64, 0});
    EXPECT_FALSE(store.is_pending({"a", 64, 0})) << "the oldest waiting one went";
    go->set_value();
    store.wait_idle();
    EXPECT_EQ(*order, (std::vector<std::string>{"hold", "d", "c", "b"}));
    (void)store.request({"a", 64, 0});
    store.wait_idle();
    EXPECT_EQ(order->back(), "a") << "asked for again later, it is made";
}

TEST(ThumbnailWorkers, TheProcessStoreAndItsWorkersAreMadeOnceWhenManyAskAtOnce) {
    std::vector<std::thread> askers;
    std::vector<ThumbnailWorkers*> seen(8);
    std::promise<void> go;
    const std::shared_future<void> start = go.get_future().share();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        askers.emplace_back([&seen, i, start] {
            start.wait();
            seen[i] = &ThumbnailWorkers::shared();
            // Every asker's first miss at once: the workers start once.
            (void)seen[i]->request({"/nonexistent/" + std::to_string(i) + ".png", 64, 0});
        });
    }
    go.set_value();
    for (std::thread& asker : askers) asker.join();
    for (ThumbnailWorkers* store : seen) EXPECT_EQ(store, seen.front());
    seen.front()->wait_idle();
    // A worker names itself once it runs, which may be after its pool started.
    for (const char* worker : {"vorna-thumbs-0", "vorna-thumbs-1", "vorna-thumbs-2"}) {
        EXPECT_TRUE(vorna::testing::eventually([&] { return threads_named(worker) > 0; })) << worker;
        EXPECT_EQ(threads_named(worker), 1) << worker;
    }
    EXPECT_EQ(threads_named("vorna-thumbs-3"), 0);
}

} // namespace
} // namespace vorna::ui
