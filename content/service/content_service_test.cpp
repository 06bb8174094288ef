// The content service end to end: a real service thread over a real SQLite
// index, real trees in a temporary folder and real inotify watches, changed
// by the test and by child processes. Waits follow the service's events
// through the handle, as the program's poll tick does.
#include <dirent.h>
#include <algorithm>
#include <functional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "content/indexer/root_records.h"
#include "content/service/content_service.h"
#include "content/service/stop_check.h"
#include "core/fs/file_op_state.h"
#include "test_support/child_process.h"
#include "testing/indexer_tree.h"
#include "test_support/patience.h"

namespace vorna::content {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The inotify descriptors of this process.
std::vector<int> inotify_descriptors() {
    std::vector<int> out;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target == "anon_inode:inotify") out.push_back(std::stoi(entry.path().filename().string()));
    }
    return out;
}

// The watches the kernel holds for this process, from fdinfo: inode -> watch descriptor.
std::map<std::uint64_t, int> watch_descriptors() {
    std::map<std::uint64_t, int> out;
    for (int fd : inotify_descriptors()) {
        std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
        int wd = -1;
        std::string word;
        while (info >> word) {
            if (word.starts_with("wd:")) wd = std::stoi(word.substr(3));
            // The descriptor's own "ino:" line stands apart; the watches carry "ino:<hex>".
            if (word.starts_with("ino:") && word.size() > 4 && wd >= 0)
                out[std::stoull(word.substr(4), nullptr, 16)] = std::exchange(wd, -1);
        }
    }
    return out;
}

std::set<std::uint64_t> watched_inodes() {
    std::set<std::uint64_t> out;
    for (const auto& [inode, wd] : watch_descriptors()) out.insert(inode);
    return out;
}

std::uint64_t inode_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

// Bytes of events the kernel holds that the watcher has not read yet.
int unread_watch_events() {
    int total = 0;
    for (int fd : inotify_descriptors()) {
        int pending = 0;
        if (::ioctl(fd, FIONREAD, &pending) == 0) total += pending;
    }
    return total;
}

class SwitchableActivity : public ActivityProbe {
public:
    bool should_pause() const override { return paused.load(); }
    mutable std::atomic<bool> paused{false};
};

class ContentServiceTest : public testing::IndexerTreeTest {
protected:
    ContentService start(const std::vector<std::string>& roots, ServiceOptions options = {}) {
        options.state_folder = (temp / "data").string();
        return ContentService::start(ContentIndexer{context, roots}, std::move(options), roots);
    }

    // Collects events until the test holds; false when the service never
    // got there (a generous guard, not a measurement).
    bool wait_until(ContentService& service, const std::function<bool()>& done) {
        const auto guard = std::chrono::steady_clock::now() + vorna::testing::event_patience;
        while (std::chrono::steady_clock::now() < guard) {
            for (ServiceEvent& event : service.take_events()) seen.push_back(std::move(event));
            if (done()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    std::vector<service_event::RunFinished> runs(const std::string& root, std::size_t from = 0) const {
        std::vector<service_event::RunFinished> out;
        for (std::size_t i = from; i < seen.size(); ++i)
            if (auto* run = std::get_if<service_event::RunFinished>(&seen[i]); run && run->root == root)
                out.push_back(*run);
        return out;
    }
    std::size_t root_runs(const std::string& root) const {
        return std::ranges::count_if(runs(root), [](const auto& run) { return run.root_run; });
    }
    bool worked_on(const std::string& root, std::size_t from) const {
        for (std::size_t i = from; i < seen.size(); ++i)
            if (auto* status = std::get_if<service_event::Status>(&seen[i]))
                if (status->status == ServiceStatus{Working{root}}) return true;
        return false;
    }
    std::vector<std::string> notices() const {
        std::vector<std::string> out;
        for (const ServiceEvent& event : seen)
            if (auto* notice = std::get_if<service_event::Notice>(&event)) out.push_back(notice->message);
        return out;
    }
    std::optional<std::string> text_at(const std::string& path) {
        auto text = index->body_text(path);
        return text ? *text : std::nullopt;
    }
    bool stored(const std::string& path) {
        auto stamp = index->file_stamp(path);
        return stamp && stamp->has_value();
    }

    std::vector<ServiceEvent> seen;
};

TEST_F(ContentServiceTest, SavedFilesRenamesAndDeletionsReachTheIndexAsPathBatches) {
    write("old.txt", "old words");
    write("gone/a.txt", "doomed words");
    auto service = start({root});
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 1; }));
    EXPECT_EQ(text_at(root + "/old.txt"), "old words");

    // A folder made after the start, a file saved into it, a copy and a
    // rename by other processes.
    fs::create_directories(root + "/new");
    write("new/doc.txt", "fresh words");
    write("source.txt", "copied words");
    ASSERT_EQ(testing::run_child({"cp", root + "/source.txt", root + "/new/copy.txt"}).exit_code, 0);
    ASSERT_EQ(testing::run_child({"mv", root + "/old.txt", root + "/renamed.txt"}).exit_code, 0);
    ASSERT_TRUE(wait_until(service, [&] {
        return text_at(root + "/new/doc.txt") == "fresh words" && text_at(root + "/new/copy.txt") == "copied words" &&
               text_at(root + "/renamed.txt") == "old words" && !stored(root + "/old.txt");
    }));

    // Files saved into the new folder later come through its own watch.
    write("new/later.txt", "later words");
    ASSERT_TRUE(wait_until(service, [&] { return text_at(root + "/new/later.txt") == "later words"; }));

    ASSERT_EQ(testing::run_child({"rm", "-r", root + "/gone"}).exit_code, 0);
    ASSERT_TRUE(wait_until(service, [&] { return !stored(root + "/gone/a.txt"); }));
    // None of this needed the whole root walked again.
    EXPECT_EQ(root_runs(root), 1u);
    EXPECT_TRUE(notices().empty());
}

TEST_F(ContentServiceTest, AChangeUnderOneRootRunsOnlyThatRootsPaths) {
    std::vector<std::string> roots;
    for (const char* name : {"a", "b", "c"}) {
        roots.push_back((temp / name).string());
        temp.write_file(std::string(name) + "/first.txt", "first");
    }
    auto service = start(roots);
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(roots[0]) + root_runs(roots[1]) + root_runs(roots[2]) == 3; }));
    const std::size_t from = seen.size();

    // The program's own copy moves the file-operation generation.
    fs::copy_file(roots[0] + "/first.txt", roots[1] + "/copied.txt");
    core::FileOpTable::instance().advance_generation();
    ASSERT_TRUE(wait_until(service, [&] {
        if (!stored(roots[1] + "/copied.txt") || runs(roots[1], from).empty()) return false;
        return std::holds_alternative<service_event::Status>(seen.back()) &&
               std::get<service_event::Status>(seen.back()).status == ServiceStatus{Idle{}};
    }));
    const auto batch = runs(roots[1], from);
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_FALSE(batch[0].root_run);
    EXPECT_FALSE(worked_on(roots[0], from));
    EXPECT_FALSE(worked_on(roots[2], from));
}

TEST_F(ContentServiceTest, NewlyExcludedFolderLeavesTheIndexAndLosesItsWatches) {
    write("private/deep/secret.txt", "secret words");
    write("public/open.txt", "open words");
    auto service = start({root});
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 1; }));
    ASSERT_TRUE(stored(root + "/private/deep/secret.txt"));
    const std::uint64_t private_deep = inode_of(root + "/private/deep");
    ASSERT_TRUE(watched_inodes().contains(private_deep));

    service.set_exclusions({root + "/private"});
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 2; }));
    EXPECT_FALSE(stored(root + "/private/deep/secret.txt"));
    EXPECT_TRUE(stored(root + "/public/open.txt"));
    const auto watched = watched_inodes();
    EXPECT_FALSE(watched.contains(inode_of(root + "/private")));
    EXPECT_FALSE(watched.contains(private_deep));
    EXPECT_TRUE(watched.contains(inode_of(root + "/public")));

    // Saves keep reaching the index outside the excluded folder only.
    write("private/more.txt", "more secrets");
    write("public/later.txt", "later words");
    ASSERT_TRUE(wait_until(service, [&] { return stored(root + "/public/later.txt"); }));
    EXPECT_FALSE(stored(root + "/private/more.txt"));

    // Taking the exclusion back watches and indexes the folder again.
    service.set_exclusions({});
    ASSERT_TRUE(wait_until(service, [&] {
        return stored(root + "/private/deep/secret.txt") && stored(root + "/private/more.txt");
    }));
    EXPECT_TRUE(watched_inodes().contains(inode_of(root + "/private/deep")));
}

TEST_F(ContentServiceTest, AnExclusionChangeDropsAndAddsOnlyTheWatchesItTouches) {
    for (const char* folder : {"keep/inner", "keep/cache", "private/deep"}) fs::create_directories(root + "/" + folder);
    auto service = start({root});
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 1; }));
    std::map<std::string, std::uint64_t> inodes;
    for (const char* folder : {"", "/keep", "/keep/inner", "/keep/cache", "/private", "/private/deep"})
        inodes[folder] = inode_of(root + folder);
    // The watch descriptor of each folder of the tree; none when unwatched.
    auto tree_watches = [&] {
        const auto all = watch_descriptors();
        std::map<std::string, int> out;
        for (const auto& [folder, inode] : inodes)
            if (auto found = all.find(inode); found != all.end()) out[folder] = found->second;
        return out;
    };
    const auto before = tree_watches();
    ASSERT_EQ(before.size(), 6u);

    // A folder and a name pattern: their watches go, every other stays the same watch.
    service.set_exclusions({root + "/private", "cache"});
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 2; }));
    const auto excluded = tree_watches();
    EXPECT_EQ(excluded, (std::map<std::string, int>{
                            {"", before.at("")}, {"/keep", before.at("/keep")}, {"/keep/inner", before.at("/keep/inner")}}));

    // Let back in: the three are watched again, the others still untouched.
    service.set_exclusions({});
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 3; }));
    const auto back = tree_watches();
    ASSERT_EQ(back.size(), 6u);
    for (const char* kept : {"", "/keep", "/keep/inner"}) EXPECT_EQ(back.at(kept), before.at(kept)) << kept;
    for (const char* renewed : {"/keep/cache", "/private", "/private/deep"})
        EXPECT_NE(back.at(renewed), before.at(renewed)) << renewed;
}

TEST_F(ContentServiceTest, ExclusionAddedToTheSettingsFileByAnotherProcessIsFollowed) {
    write("private/secret.txt", "secret words");
    write("open.txt", "open words");
    const std::string settings = (temp / "index-settings.json").string();
    ServiceOptions options;
    options.settings_source = std::make_shared<SettingsFileExclusions>(settings);
    auto service = start({root}, options);
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 1; }));
    ASSERT_TRUE(stored(root + "/private/secret.txt"));

    const std::string edited =
        temp.write_file("edited.json", "{\"folders\": [\"" + root + "\"], \"excluded\": [\"" + root + "/private\"]}")
            .string();
    ASSERT_EQ(testing::run_child({"cp", edited, settings}).exit_code, 0);
    ASSERT_TRUE(wait_until(service, [&] { return !stored(root + "/private/secret.txt"); }));
    EXPECT_TRUE(stored(root + "/open.txt"));
}

TEST_F(ContentServiceTest, AnExclusionFromTheProgramSurvivesASettingsFileWrittenBeforeItWasSaved) {
    write("private/secret.txt", "secret words");
    write("other/more.txt", "more words");
    const std::string settings = temp.write_file("index-settings.json", "{\"folders\": [\"" + root + "\"]}").string();
    ServiceOptions options;
    options.settings_source = std::make_shared<SettingsFileExclusions>(settings);
    auto service = start({root}, options);
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 1; }));

    service.set_exclusions({root + "/private"});
    ASSERT_TRUE(wait_until(service, [&] { return !stored(root + "/private/secret.txt"); }));
    // Another process saves its own exclusion, not knowing this one yet.
    const std::string edited =
        temp.write_file("edited.json", "{\"folders\": [\"" + root + "\"], \"excluded\": [\"" + root + "/other\"]}")
            .string();
    ASSERT_EQ(testing::run_child({"cp", edited, settings}).exit_code, 0);
    ASSERT_TRUE(wait_until(service, [&] { return !stored(root + "/other/more.txt"); }));
    // A walk of the whole root under the list now in force.
    const RequestId request = service.request_reindex(root, {});
    ASSERT_TRUE(wait_until(service, [&] {
        return std::ranges::any_of(runs(root), [&](const auto& run) { return run.requests == std::vector{request}; });
    }));
    EXPECT_FALSE(stored(root + "/private/secret.txt"));
    EXPECT_FALSE(watched_inodes().contains(inode_of(root + "/private")));
}

TEST_F(ContentServiceTest, AnExcludedLinkExcludesTheFolderItLeadsTo) {
    write("real/secret.txt", "secret words");
    write("open.txt", "open words");
    const std::string link = (temp / "shortcut").string();
    fs::create_directory_symlink(root + "/real", link);
    auto service = start({root});
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 1; }));
    ASSERT_TRUE(stored(root + "/real/secret.txt"));

    service.set_exclusions({link});
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 2; }));
    EXPECT_FALSE(stored(root + "/real/secret.txt"));
    EXPECT_TRUE(stored(root + "/open.txt"));
    EXPECT_FALSE(watched_inodes().contains(inode_of(root + "/real")));
    write("real/later.txt", "later words");
    write("later.txt", "later words");
    ASSERT_TRUE(wait_until(service, [&] { return stored(root + "/later.txt"); }));
    EXPECT_FALSE(stored(root + "/real/later.txt"));

    // Pointed at another folder, the link lets the first back in at the next
    // exclusion update. (A link that leads nowhere keeps its last place: the
    // disk it led to may only be away for now.)
    fs::create_directories(temp / "elsewhere");
    fs::remove(link);
    fs::create_directory_symlink(temp / "elsewhere", link);
    service.set_exclusions({link});
    ASSERT_TRUE(wait_until(service, [&] { return stored(root + "/real/secret.txt"); }));
    EXPECT_TRUE(watched_inodes().contains(inode_of(root + "/real")));
}

TEST_F(ContentServiceTest, FoldersAddedToAndDroppedFromTheSettingsFileByHandAreFollowed) {
    const std::string a = (temp / "a").string(), b = (temp / "b").string();
    temp.write_file("a/one.txt", "one");
    temp.write_file("b/two.txt", "two");
    const std::string settings = (temp / "index-settings.json").string();
    auto settings_naming = [&](const std::string& name, const std::vector<std::string>& folders) {
        std::string json = "{\"folders\": [";
        for (const std::string& folder : folders) json += (json.back() == '[' ? "\"" : ", \"") + folder + "\"";
        return temp.write_file(name, json + "]}").string();
    };
    fs::copy_file(settings_naming("start.json", {a}), settings);
    ServiceOptions options;
    options.settings_source = std::make_shared<SettingsFileExclusions>(settings);
    auto service = start({a}, options);
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(a) == 1; }));

    ASSERT_EQ(testing::run_child({"cp", settings_naming("added.json", {a, b}), settings}).exit_code, 0);
    ASSERT_TRUE(wait_until(service, [&] { return stored(b + "/two.txt"); }));
    EXPECT_TRUE(stored(a + "/one.txt"));
    EXPECT_TRUE(watched_inodes().contains(inode_of(b)));

    ASSERT_EQ(testing::run_child({"cp", settings_naming("dropped.json", {b}), settings}).exit_code, 0);
    ASSERT_TRUE(wait_until(service, [&] { return !stored(a + "/one.txt"); }));
    EXPECT_EQ(*index->meta_value(root_record_key(a)), std::nullopt);
    EXPECT_TRUE(stored(b + "/two.txt"));
    EXPECT_FALSE(watched_inodes().contains(inode_of(a)));
    // Each list taken from the file raised the shared generation, as a list through the handle does.
    EXPECT_EQ(service.generation(), 2u);
}

TEST_F(ContentServiceTest, ARootLinkPointedElsewhereMovesItsWatchesWhenTheNextChangeComes) {
    const std::string first = (temp / "first").string(), second = (temp / "second").string();
    const std::string link = (temp / "link").string();
    fs::create_directories(first + "/inner");
    fs::create_directories(second + "/inner");
    fs::create_directory_symlink(first, link);
    auto service = start({link});
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(link) == 1; }));
    ASSERT_TRUE(watched_inodes().contains(inode_of(first + "/inner")));

    // The link is swapped in one rename, as a mount over it would move it.
    fs::create_directory_symlink(second, (temp / "next").string());
    fs::rename(temp / "next", link);
    temp.write_file("first/inner/late.txt", "late");
    ASSERT_TRUE(wait_until(service, [&] {
        const auto watched = watched_inodes();
        return watched.contains(inode_of(second + "/inner")) && !watched.contains(inode_of(first + "/inner"));
    }));
    // The root now leads elsewhere than it was recorded: its walk is refused, not silently mixed.
    ASSERT_TRUE(wait_until(service, [&] {
        return std::ranges::any_of(notices(), [](const std::string& n) { return n.starts_with(root_moved_message); });
    }));
}

TEST_F(ContentServiceTest, AnotherFileSystemMountedInsideARootIsNotWatched) {
    fs::create_directories(root + "/mounted");
    fs::create_directories(root + "/plain");
    if (testing::run_child({"mount", "-t", "tmpfs", "none", root + "/mounted"}).exit_code != 0)
        GTEST_SKIP() << "mounting needs privileges this run does not have";
    struct Unmount {
        std::string path;
        ~Unmount() { testing::run_child({"umount", path}); }
    } unmount{root + "/mounted"};
    fs::create_directories(root + "/mounted/inner");
    auto service = start({root});
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 1; }));
    const auto watched = watched_inodes();
    EXPECT_TRUE(watched.contains(inode_of(root + "/plain")));
    EXPECT_FALSE(watched.contains(inode_of(root + "/mounted/inner")));
    service.shutdown(service_shutdown_timeout);
}

TEST_F(ContentServiceTest, RemovingAnOuterRootKeepsANestedRootsRows) {
    write("outer.txt", "outer words");
    write("inner/inner.txt", "inner words");
    const std::string inner = root + "/inner";
    auto service = start({root, inner});
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 1 && root_runs(inner) == 1; }));

    service.remove_root(root, {});
    // Commands are handled in order: the re-index answers after the removal.
    const RequestId request = service.request_reindex(inner, {});
    ASSERT_TRUE(wait_until(service, [&] {
        const auto done = runs(inner);
        return std::ranges::any_of(done, [&](const auto& run) { return run.requests == std::vector{request}; });
    }));
    EXPECT_FALSE(stored(root + "/outer.txt"));
    EXPECT_EQ(text_at(inner + "/inner.txt"), "inner words");
    EXPECT_EQ(*index->meta_value(root_record_key(root)), std::nullopt);
    EXPECT_NE(*index->meta_value(root_record_key(inner)), std::nullopt);
}

TEST_F(ContentServiceTest, RootListChangesAddAndForgetFolders) {
    const std::string a = (temp / "a").string(), b = (temp / "b").string();
    temp.write_file("a/one.txt", "one");
    temp.write_file("b/two.txt", "two");
    auto service = start({a});
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(a) == 1; }));

    service.add_roots({});
    service.add_roots({""});
    EXPECT_EQ(service.generation(), 0u);
    service.add_roots({b, a});
    EXPECT_EQ(service.generation(), 1u);
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(b) == 1; }));
    EXPECT_TRUE(stored(b + "/two.txt"));

    service.set_roots({b});
    EXPECT_EQ(service.generation(), 2u);
    const RequestId request = service.request_reindex(b, {});
    ASSERT_TRUE(wait_until(service, [&] {
        return std::ranges::any_of(runs(b), [&](const auto& run) { return run.requests == std::vector{request}; });
    }));
    EXPECT_FALSE(stored(a + "/one.txt"));
    EXPECT_EQ(*index->meta_value(root_record_key(a)), std::nullopt);
    EXPECT_TRUE(stored(b + "/two.txt"));
}

TEST_F(ContentServiceTest, ReindexAnswersItsRequestOrANoticeForAFolderThatIsNoRoot) {
    const std::string log = (temp / "runs.log").string();
    ServiceOptions options;
    options.run_log = log;
    auto service = start({root}, options);
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 1; }));
    const RequestId answered = service.request_reindex(root, {});
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 2; }));
    EXPECT_EQ(runs(root).back().requests, std::vector{answered});
    std::ifstream lines(log);
    std::vector<std::string> words;
    for (std::string line; std::getline(lines, line);) words.push_back(line.substr(line.find(' ') + 1));
    EXPECT_EQ(words, (std::vector<std::string>{"start rebuild " + root, "end rebuild ok " + root,
                                               "start rebuild " + root, "end rebuild ok " + root}));
    seen.clear();

    const RequestId request = service.request_reindex((temp / "elsewhere").string(), {});
    ASSERT_TRUE(wait_until(service, [&] { return !notices().empty(); }));
    const auto& notice = std::get<service_event::Notice>(
        *std::ranges::find_if(seen, [](const auto& e) { return std::holds_alternative<service_event::Notice>(e); }));
    EXPECT_EQ(notice.message, "색인 폴더가 아닙니다. (" + (temp / "elsewhere").string() + ")");
    EXPECT_EQ(notice.requests, std::vector{request});
    EXPECT_EQ(service.request_reindex(root, {}), request + 1);
}

TEST_F(ContentServiceTest, ShutdownDuringALongScanCancelsItAndJoins) {
    for (int i = 0; i < 300; ++i) write("f" + std::to_string(1000 + i) + ".txt", "text");
    on_read = [](int) { std::this_thread::sleep_for(20ms); };
    auto service = start({root});
    ASSERT_TRUE(wait_until(service, [&] { return reads.load() > 0; }));
    service.shutdown(service_shutdown_timeout);
    EXPECT_FALSE(service.running());
    EXPECT_FALSE(service.ended()->load());
    EXPECT_LT(reads.load(), 300);
}

TEST_F(ContentServiceTest, AThreadThatCannotStopIsLeftBehindAndItsWritesAreRefused) {
    write("stuck.txt", "never stored");
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    on_read = [&](int) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return release; });
    };
    auto service = start({root});
    ASSERT_TRUE(wait_until(service, [&] { return reads.load() > 0; }));
    service.shutdown(50ms);
    EXPECT_TRUE(service.ended()->load());
    EXPECT_TRUE(service.running());
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(wait_until(service, [&] { return !service.running(); }));
    EXPECT_EQ(notices(), std::vector<std::string>{"색인 서비스가 끝나 기록하지 않습니다."});
    EXPECT_FALSE(stored(root + "/stuck.txt"));
}

TEST_F(ContentServiceTest, ABurstOfTenThousandEventsGivesOneBatchedRun) {
    fs::create_directories(root + "/burst");
    auto activity = std::make_shared<SwitchableActivity>();
    ServiceOptions options;
    options.activity = activity;
    auto service = start({root}, options);
    ASSERT_TRUE(wait_until(service, [&] { return root_runs(root) == 1; }));
    ASSERT_TRUE(watched_inodes().contains(inode_of(root + "/burst")));

    // Held while the burst comes in, so that every event is in before work starts.
    activity->paused = true;
    service.set_live(true); // any command wakes the idle loop to see the pause
    ASSERT_TRUE(wait_until(service, [&] {
        return std::ranges::any_of(seen, [](const auto& e) {
            auto* status = std::get_if<service_event::Status>(&e);
            return status && status->status == ServiceStatus{Paused{1}};
        });
    }));
    const std::size_t from = seen.size();
    // A create and a close per file: 10,000 events.
    for (int i = 0; i < 5000; ++i) write("burst/n" + std::to_string(10000 + i) + ".txt", "burst");
    ASSERT_TRUE(wait_until(service, [] { return unread_watch_events() == 0; }));
    activity->paused = false;
    ASSERT_TRUE(wait_until(service, [&] {
        auto count = count_indexed_files_under(*index, root + "/burst");
        return count && *count == 5000 && !runs(root, from).empty();
    }));
    const auto batches = runs(root, from);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_FALSE(batches[0].root_run);
    EXPECT_EQ(batches[0].summary.added, 5000u);
    EXPECT_TRUE(notices().empty());
}

} // namespace
} // namespace vorna::content
