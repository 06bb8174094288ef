// Stores that several windows and programs change at once: every save is one
// locked read-modify-write, so no change is lost and no reader ever meets a
// file that does not read back. And a FIFO, a device or a huge file planted at
// a store's path is refused at once instead of hanging the window.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/store/json_store.h"
#include "core/stores/favorites.h"
#include "core/scope/path_forms.h"
#include "core/scope/root_lists.h"
#include "core/stores/recents.h"
#include "core/stores/tag_store.h"
#include "core/view_state/view_state_file.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace stdfs = std::filesystem;
using vorna::testing::ends_well_in_forked_child;

constexpr int saves_per_saver = 12;

bool never_remote(const Location&) { return false; }

// One saver's round: one change to each shared store, named after the saver.
bool save_round(const stdfs::path& folder, const std::string& who, int i) {
    const std::string name = "/" + who + "-" + std::to_string(i);
    const auto is_folder = [](std::string_view) { return true; };
    bool ok = add_favorite_to_file(folder / "favorites.json", {}, is_folder, name).has_value();
    ok = record_recent_visit(folder / "recents.json", name, i).has_value() && ok;
    ViewState live;
    live.update_settings(name, {.mode = ViewMode::list});
    ok = save_view_state(folder / "view-state.json", ViewState{}, live, never_remote).has_value() && ok;
    return ok;
}

// The body of the racing child process; it runs only when the parent test starts it.
TEST(SharedStoresChild, SavesEveryStoreUnderItsLock) {
    const char* folder = std::getenv("VORNA_TEST_SHARED_STORES");
    if (folder == nullptr) GTEST_SKIP() << "runs as a child of ManyThreadsAndTwoProcessesKeepEveryChange";
    for (int i = 0; i < saves_per_saver; ++i) ASSERT_TRUE(save_round(folder, "child", i));
}

class SharedStores : public vorna::testing::TempFolderTest {};

TEST_F(SharedStores, ManyThreadsAndTwoProcessesKeepEveryChange) {
    const stdfs::path folder = temp / "explorer";
    std::atomic<bool> done{false};
    std::atomic<int> unreadable{0};
    std::thread reader([&] {
        while (!done) {
            if (!load_json_file<Favorites>(folder / "favorites.json")) ++unreadable;
            if (!load_json_file<Recents>(folder / "recents.json")) ++unreadable;
            if (!load_json_file<ViewState>(folder / "view-state.json")) ++unreadable;
        }
    });
    vorna::testing::ChildResult child;
    std::thread child_runner([&] {
        const std::string self = stdfs::read_symlink("/proc/self/exe").string();
        child = vorna::testing::run_child({self, "--gtest_filter=SharedStoresChild.SavesEveryStoreUnderItsLock"},
                                          {.time_limit = std::chrono::seconds(120),
                                           .extra_environment = {"VORNA_TEST_SHARED_STORES=" + folder.string()}});
    });
    std::atomic<int> failed{0};
    std::vector<std::thread> savers;
    for (int t = 0; t < 4; ++t) {
        savers.emplace_back([&, t] {
            for (int i = 0; i < saves_per_saver; ++i)
                if (!save_round(folder, "thread" + std::to_string(t), i)) ++failed;
        });
    }
    for (auto& saver : savers) saver.join();
    child_runner.join();
    done = true;
    reader.join();

    ASSERT_EQ(child.exit_code, 0) << child.out << child.err;
    ASSERT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(unreadable, 0);

    std::set<std::string> expected;
    for (const std::string who : {"child", "thread0", "thread1", "thread2", "thread3"})
        for (int i = 0; i < saves_per_saver; ++i) expected.insert("/" + who + "-" + std::to_string(i));
    const auto favorites = load_favorites(folder / "favorites.json", {});
    EXPECT_EQ(std::set<std::string>(favorites.begin(), favorites.end()), expected);
    std::set<std::string> recent;
    for (const Recent& item : load_recents(folder / "recents.json").items) recent.insert(item.path);
    EXPECT_EQ(recent, expected);
    const ViewState view = load_view_state(folder / "view-state.json");
    for (const std::string& name : expected) EXPECT_EQ(view.settings_for(name).mode, ViewMode::list) << name;
    for (const auto& entry : stdfs::directory_iterator(folder))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp") ||
                     entry.path().filename().string().find(".unreadable") != std::string::npos)
            << entry.path();
}

TEST_F(SharedStores, SpecialFilesAtAStorePathAreRefusedWithoutWaiting) {
    const std::vector<std::string> fallback{"/home/u"};
    const std::function<void(const stdfs::path&)> plant[] = {
        [](const stdfs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
        [](const stdfs::path& path) { stdfs::create_symlink("/dev/zero", path); },
        [](const stdfs::path& path) {
            { std::ofstream{path}; }
            stdfs::resize_file(path, max_store_file_size + 1);
        },
    };
    for (std::size_t i = 0; i < std::size(plant); ++i) {
        SCOPED_TRACE(i);
        const stdfs::path folder = temp.make_folder("case" + std::to_string(i));
        plant[i](folder / "favorites.json");
        plant[i](folder / "view-state.json");
        plant[i](folder / "tags.json");
        EXPECT_TRUE(
            ends_well_in_forked_child([&] { return load_favorites(folder / "favorites.json", fallback) == fallback; }));
        EXPECT_TRUE(
            ends_well_in_forked_child([&] { return load_view_state(folder / "view-state.json") == ViewState{}; }));
        EXPECT_TRUE(ends_well_in_forked_child([&] {
            auto tags = TagStore::open(folder / "tags.json");
            return tags.snapshot() == TagIndex{};
        }));
        // Saving sets the planted item aside and writes a real store.
        EXPECT_TRUE(ends_well_in_forked_child([&] {
            ::testing::internal::CaptureStderr(); // the set-aside line
            const auto is_folder = [](std::string_view) { return true; };
            bool ok = add_favorite_to_file(folder / "favorites.json", fallback, is_folder, "/new").has_value() &&
                      load_favorites(folder / "favorites.json", {}) == std::vector<std::string>{"/home/u", "/new"};
            (void)::testing::internal::GetCapturedStderr();
            return ok;
        }));
    }
}

TEST(PathList, DedupOfALongListKeepsFirstSpellingsInOrder) {
    // Large enough that comparing every entry with every kept one would not
    // end within the test run's time limit (16,000 entries took minutes).
    std::vector<std::string> list;
    std::vector<std::string> expected;
    for (int i = 0; i < 40'000; ++i) {
        list.push_back("/data/folder" + std::to_string(i));
        expected.push_back(list.back());
        list.push_back("/data/folder" + std::to_string(i / 2) + "/"); // a later duplicate
    }
    list.push_back("C:\\Data\\");
    list.push_back("c:\\data");
    expected.push_back("C:\\Data\\");
    EXPECT_EQ(dedup_paths(list), expected);
}

} // namespace
} // namespace vorna::core
