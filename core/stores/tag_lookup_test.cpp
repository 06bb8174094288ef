#include "core/stores/tag_lookup.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "core/path/path.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// Every path carries the tag "t"; paths named "slow*" wait for a release
// first, and the source counts what it was asked.
class GatedSource final : public TagSource {
public:
    std::expected<std::vector<std::string>, StoreError> tags_of(std::string_view path) const override {
        std::unique_lock lock(mutex_);
        asked_.emplace_back(path);
        if (path_file_name(path).starts_with("slow")) released_.wait(lock, [&] { return open_; });
        return Strings{"t"};
    }
    std::expected<void, StoreError> set_tags(std::string_view, std::span<const std::string>) override { return {}; }
    std::vector<std::string> known_tags() const override { return {}; }
    std::optional<std::vector<std::string>> find_tagged(std::string_view, std::span<const std::string>,
                                                        std::size_t) const override {
        return std::nullopt;
    }
    void release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        released_.notify_all();
    }
    Strings asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable released_;
    mutable Strings asked_;
    bool open_ = false;
};

std::vector<Entry> entries_of(const Strings& paths) {
    std::vector<Entry> entries;
    for (const auto& path : paths) entries.push_back(Entry::make(path, true));
    return entries;
}

void wait_for_no_lookups() {
    for (int i = 0; i < 500 && tag_lookups_running() > 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(tag_lookups_running(), 0U);
}

TEST(TagLookup, TagsArriveByPathKeyUntilTheWaitEnds) {
    auto source = std::make_shared<GatedSource>();
    const TagLookupSettings settings{.wait = 300ms, .mount_points = Strings{}};
    // Keys are path keys; the slow entry's answer comes after the wait, so
    // the listing goes without it.
    const auto tags = lookup_entry_tags(entries_of({"/d/a", "/d/b/", "/d/slow", "/d/c"}), source, settings);
    EXPECT_EQ(tags, (TagsByPathKey{{path_key("/d/a"), {"t"}}, {path_key("/d/b"), {"t"}}}));
    source->release();
    wait_for_no_lookups();
    // The thread stopped at the deadline: the entry after the slow one was never asked.
    EXPECT_EQ(source->asked(), (Strings{"/d/a", "/d/b/", "/d/slow"}));

    EXPECT_TRUE(lookup_entry_tags({}, source, settings).empty());
    wait_for_no_lookups();
}

TEST(TagLookup, AFifthLookupGetsNoTagsUntilAThreadEnds) {
    auto source = std::make_shared<GatedSource>();
    // Long enough that each thread starts before its deadline on a busy
    // machine: a thread that starts after it gives its slot back at once.
    const TagLookupSettings settings{.wait = 2s, .mount_points = Strings{}};
    std::vector<std::future<TagsByPathKey>> blocked;
    for (int i = 0; i < 4; ++i) {
        blocked.push_back(std::async(std::launch::async, [&, i] {
            return lookup_entry_tags(entries_of({"/d/slow" + std::to_string(i)}), source, settings);
        }));
    }
    for (auto& lookup : blocked) EXPECT_TRUE(lookup.get().empty());
    EXPECT_EQ(tag_lookups_running(), 4U); // not ASSERT: the gate must open for the tests after this one
    EXPECT_TRUE(lookup_entry_tags(entries_of({"/d/a"}), source, settings).empty());
    source->release();
    wait_for_no_lookups();
    EXPECT_EQ(lookup_entry_tags(entries_of({"/d/a"}), source, settings).size(), 1U);
    wait_for_no_lookups();
}

TEST(TagLookup, AThreadThatCannotStartGivesItsSlotBack) {
    auto source = std::make_shared<GatedSource>();
    const TagLookupSettings failing{.wait = 200ms, .mount_points = Strings{},
                                    .start_thread = [](std::function<void()>) { return false; }};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(lookup_entry_tags(entries_of({"/d/a"}), source, failing).empty());
    EXPECT_EQ(tag_lookups_running(), 0U);
    const TagLookupSettings working{.wait = 2s, .mount_points = Strings{}};
    EXPECT_EQ(lookup_entry_tags(entries_of({"/d/a"}), source, working).size(), 1U);
    wait_for_no_lookups();
}

TEST(TagLookup, MountPointsAreNeverAskedAbout) {
    vorna::testing::TempFolder temp;
    const auto real = std::filesystem::canonical(temp.path());
    temp.make_folder("mnt/share");
    temp.make_folder("elsewhere/share");
    temp.make_folder("links");
    std::filesystem::create_directory_symlink(real / "mnt", real / "links" / "to-mnt");
    const std::string mount = (real / "mnt" / "share").string();

    auto source = std::make_shared<GatedSource>();
    const TagLookupSettings settings{.wait = 2s, .mount_points = Strings{mount}};
    const Strings paths{mount, mount + "/", (real / "links" / "to-mnt" / "share").string(),
                        (real / "elsewhere" / "share").string(), (real / "mnt" / "file").string()};
    const auto tags = lookup_entry_tags(entries_of(paths), source, settings);
    wait_for_no_lookups();
    EXPECT_EQ(source->asked(), (Strings{paths[3], paths[4]}));
    EXPECT_EQ(tags.size(), 2U);
}

TEST(TagLookup, APathAskedByAnotherLookupRightNowWouldBlock) {
    auto source = std::make_shared<GatedSource>();
    auto first = std::async(std::launch::async, [&] { return run_exclusive_lookup(*source, "/d/slow"); });
    while (source->asked().empty()) std::this_thread::sleep_for(1ms);
    const auto second = run_exclusive_lookup(*source, "/d/slow");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), StoreError::os(EWOULDBLOCK));
    source->release();
    EXPECT_EQ(first.get(), Strings{"t"});
    EXPECT_EQ(run_exclusive_lookup(*source, "/d/slow"), Strings{"t"});
}

// A lookup thread still asking when the program exits (the listing gave up
// waiting for it) must not meet the lookup's shared state destroyed: the
// exit handler below runs after that state's destructor would have, lets the
// thread go on and waits for it. Run in a fresh process of this binary, so
// that the handler is registered before the state first exists.
TEST(TagLookupAtExit, ALookupThreadOutlivingMainFindsItsStateWhole) {
    if (std::getenv("VORNA_TEST_TAG_LOOKUP_EXIT") != nullptr) {
        static auto* source = new std::shared_ptr<GatedSource>(std::make_shared<GatedSource>());
        static auto* thread = new std::thread;
        std::atexit([] {
            (*source)->release();
            thread->join();
        });
        const TagLookupSettings settings{.wait = 50ms, .mount_points = Strings{},
                                         .start_thread = [](std::function<void()> work) {
                                             *thread = std::thread(std::move(work));
                                             return true;
                                         }};
        EXPECT_TRUE(lookup_entry_tags(entries_of({"/d/slow"}), *source, settings).empty());
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    const auto child = vorna::testing::run_child(
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=TagLookupAtExit.*"},
        {.extra_environment = {"VORNA_TEST_TAG_LOOKUP_EXIT=1"}});
    EXPECT_EQ(child.exit_code, 0) << child.out << child.err;
}

} // namespace
} // namespace vorna::core
