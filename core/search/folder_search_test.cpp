#include "core/search/folder_search.h"
#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "testing/hooked_file_system.h"
#include "testing/real_core_os.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;

// Keeps what the walk hands on, in order; can stop the walk or set the
// cancel flag at a chosen item.
class RecordingSink final : public FolderSearchSink {
public:
    std::vector<Entry> items;
    std::optional<std::size_t> stop_at;
    std::optional<std::size_t> cancel_at;
    std::atomic<bool>* cancel = nullptr;

    bool take(Entry entry) override {
        items.push_back(std::move(entry));
        if (cancel_at && items.size() == *cancel_at) cancel->store(true, std::memory_order_release);
        return stop_at && items.size() == *stop_at;
    }

    // Path below the start folder -> is_file.
    std::map<std::string, bool> by_relative_path(const fs::path& start) const {
        std::map<std::string, bool> out;
        for (const Entry& item : items) out[fs::path(item.path).lexically_relative(start).string()] = item.is_file;
        return out;
    }
};

class FolderSearchTest : public testing::TempFolderTest {
protected:
    testing::RealCoreOs os;
    testing::HookedFileSystem files{os};
    std::atomic<bool> cancel{false};
    EnterEveryFolder every_folder;
    RecordingSink sink;

    FolderSearchOptions options(bool show_hidden = false) {
        return {.max_hits = 5000, .max_visited = 300000, .show_hidden = show_hidden};
    }
    FolderSearchReport walk(const fs::path& start, const FolderSearchOptions& opts,
                            std::span<const std::string> mounts = {}) {
        return search_folders(files, start.string(), opts, cancel, every_folder, mounts, sink);
    }
    fs::path root() const { return temp / "root"; }

    // A tree with the items a real home folder holds that the walk must not
    // enter: hidden and package folders, links, a dangling link, a FIFO.
    void make_tree() const {
        temp.write_file("root/top.txt", "t");
        temp.write_file("root/a/b/deep.txt", "d");
        temp.write_file("root/.git/config", "c");
        temp.write_file("root/.app/inner.txt", "i");
        temp.write_file("root/Photos.photoslibrary/database.db", "p");
        temp.write_file("root/Talk.KEY/index.xml", "k");
        temp.write_file("root/target/file.txt", "f");
        fs::create_directory_symlink(root() / "target", root() / "link-to-folder");
        fs::create_symlink(root() / "missing", root() / "dangling");
        fs::create_symlink(root() / "top.txt", root() / "link-to-file");
        ASSERT_EQ(::mkfifo((root() / "pipe").c_str(), 0600), 0);
    }
};

TEST_F(FolderSearchTest, WalksBreadthFirstAndEntersOnlyOrdinaryFolders) {
    make_tree();
    struct Case {
        bool show_hidden;
        std::map<std::string, bool> expected; // relative path -> is_file
    };
    const std::map<std::string, bool> shown_always = {
        {"top.txt", true},
        {"a", false},
        {"a/b", false},
        {"a/b/deep.txt", true},
        // Packages are handed on but not entered.
        {"Photos.photoslibrary", false},
        {"Talk.KEY", false},
        {"target", false},
        {"target/file.txt", true},
        // A link to a folder shows as a folder and is not followed; a
        // dangling link and a FIFO are files.
        {"link-to-folder", false},
        {"dangling", true},
        {"link-to-file", true},
        {"pipe", true},
    };
    std::map<std::string, bool> with_hidden = shown_always;
    with_hidden.insert({{".git", false}, {".git/config", true}, {".app", false}, {".app/inner.txt", true}});
    for (const Case& c : {Case{false, shown_always}, Case{true, with_hidden}}) {
        sink.items.clear();
        const FolderSearchReport report = walk(root(), options(c.show_hidden));
        EXPECT_EQ(sink.by_relative_path(root()), c.expected) << "show_hidden " << c.show_hidden;
        EXPECT_EQ(report.visited, c.expected.size());
        EXPECT_EQ(report.stop, SearchStop::Exhausted);
        EXPECT_TRUE(report.start_listed);
        EXPECT_EQ(report.errors, 0u);
        EXPECT_FALSE(report.first_error);
        // Breadth first: no item is handed on before one that lies less deep.
        std::size_t depth = 0;
        for (const Entry& item : sink.items) {
            const auto relative = fs::path(item.path).lexically_relative(root());
            const std::size_t item_depth = static_cast<std::size_t>(std::distance(relative.begin(), relative.end()));
            EXPECT_GE(item_depth, depth) << item.path;
            depth = item_depth;
        }
    }
}

TEST_F(FolderSearchTest, EntriesCarryKindSizeAndTheLinkTargetsSize) {
    temp.write_file("root/five.txt", "12345");
    fs::create_symlink(root() / "five.txt", root() / "alias");
    walk(root(), options());
    ASSERT_EQ(sink.items.size(), 2u);
    for (const Entry& item : sink.items) {
        EXPECT_TRUE(item.is_file);
        EXPECT_EQ(item.size, 5u) << item.name();
        EXPECT_TRUE(item.modified) << item.name();
        EXPECT_NE(item.kind_label, 0) << item.name();
        EXPECT_EQ(item.path, (root() / item.name()).string());
    }
}

// Takes only the items whose names hold "keep", and says so before it is
// handed an item.
class KeepNamedSink final : public FolderSearchSink {
public:
    std::vector<Entry> items;
    std::size_t asked = 0;

    bool may_take(std::string_view, std::string_view name) override {
        ++asked;
        return name.find("keep") != std::string_view::npos;
    }
    bool refuses_by_name() const override { return true; }
    bool take(Entry entry) override {
        items.push_back(std::move(entry));
        return false;
    }
};

TEST_F(FolderSearchTest, ItemsRefusedByNameAreCountedAndFoldersEnteredWithoutTheirEntries) {
    temp.write_file("root/keep-top.txt", "123");
    temp.write_file("root/other.txt", "x");
    temp.write_file("root/sub/keep-deep.txt", "12345");
    temp.write_file("root/sub/deeper/keep-deepest.txt", "1");
    // A name that is not UTF-8 keeps its bytes, is shown repaired, and its details read.
    temp.write_file("root/sub/bad\xff keep.txt", "12");

    KeepNamedSink named;
    FolderSearchReport report = search_folders(files, root().string(), options(), cancel, every_folder, {}, named);
    EXPECT_EQ(report.stop, SearchStop::Exhausted);
    EXPECT_EQ(report.visited, 7u);
    EXPECT_EQ(named.asked, 7u);
    std::map<std::string, std::optional<std::uint64_t>> sizes;
    for (const Entry& item : named.items) {
        sizes[std::string(item.title())] = item.size;
        EXPECT_TRUE(item.modified) << item.name();
        EXPECT_NE(item.kind_label, 0) << item.name();
    }
    EXPECT_EQ(sizes, (std::map<std::string, std::optional<std::uint64_t>>{{"keep-top.txt", 3},
                                                                           {"keep-deep.txt", 5},
                                                                           {"bad\uFFFD keep.txt", 2},
                                                                           {"keep-deepest.txt", 1}}));
    // Breadth-first still: the top folder's hit comes first, the deepest last.
    EXPECT_EQ(std::ranges::count_if(named.items, [](const Entry& e) { return e.name() == "bad\xff keep.txt"; }), 1);
    ASSERT_EQ(named.items.size(), 4u);
    EXPECT_EQ(named.items.front().name(), "keep-top.txt");
    EXPECT_EQ(named.items.back().name(), "keep-deepest.txt");

    // The visit limit counts refused items too.
    named = {};
    FolderSearchOptions limited = options();
    limited.max_visited = 2;
    report = search_folders(files, root().string(), limited, cancel, every_folder, {}, named);
    EXPECT_EQ(report.stop, SearchStop::VisitLimit);
    EXPECT_EQ(report.visited, 2u);
}

TEST_F(FolderSearchTest, PackageFolderNamesGoByTheirLastExtension) {
    struct Case {
        std::string_view name;
        bool package;
    };
    for (const Case& c : {Case{"Photos.photoslibrary", true}, Case{"Talk.KEY", true}, Case{"My.App", true},
                          Case{"x.Framework", true}, Case{".app", false}, Case{"app", false}, Case{"a.app.d", false},
                          Case{"notes.txt", false}, Case{"x.", false}}) {
        EXPECT_EQ(is_package_folder_name(c.name), c.package) << c.name;
    }
}

TEST_F(FolderSearchTest, PermissionDenialIsRecognisedByItsText) {
    struct Case {
        std::string_view text;
        bool denied;
    };
    for (const Case& c : {Case{"Operation not permitted (os error 1)", true}, Case{"OPERATION NOT PERMITTED", true},
                          Case{"Permission denied (os error 13)", false}, Case{"Bad file (os error 10)", false},
                          Case{"x (OS Error 1)", true}, Case{"", false}}) {
        EXPECT_EQ(is_permission_denied_message(c.text), c.denied) << c.text;
    }
}

TEST_F(FolderSearchTest, TheThreeEndsOfAWalk) {
    for (int i = 0; i < 4; ++i) temp.write_file("root/f" + std::to_string(i) + ".txt", "x");
    temp.write_file("root/sub/later.txt", "x");

    // The sink stops the walk.
    sink.stop_at = 2;
    FolderSearchReport report = walk(root(), options());
    EXPECT_EQ(report.stop, SearchStop::SinkStopped);
    EXPECT_EQ(report.visited, 2u);

    // The visit limit ends the walk right after the last counted item, with
    // folders still queued.
    sink = {};
    FolderSearchOptions limited = options();
    limited.max_visited = 5;
    report = walk(root(), limited);
    EXPECT_EQ(report.stop, SearchStop::VisitLimit);
    EXPECT_EQ(report.visited, 5u);
    EXPECT_EQ(sink.items.size(), 5u);

    // The cancel flag set while the folder is being read ends the walk
    // before the next child, with the counts so far.
    sink = {};
    sink.cancel = &cancel;
    sink.cancel_at = 1;
    report = walk(root(), options());
    EXPECT_EQ(report.stop, SearchStop::Cancelled);
    EXPECT_EQ(report.visited, 1u);
    EXPECT_EQ(sink.items.size(), 1u);
    EXPECT_TRUE(report.start_listed);

    // Already cancelled: nothing is looked at.
    sink = {};
    report = walk(root(), options());
    EXPECT_EQ(report, (FolderSearchReport{.stop = SearchStop::Cancelled}));
    EXPECT_TRUE(sink.items.empty());
}

TEST_F(FolderSearchTest, ExcludedFoldersAndPatternsAreNeitherHandedOnNorEntered) {
    temp.write_file("root/keep/a.txt", "x");
    temp.write_file("root/skip/b.txt", "x");
    temp.write_file("root/app/node_modules/pkg/c.txt", "x");
    temp.write_file("root/app/node_modules.txt", "x");
    temp.write_file("root/elsewhere/d.txt", "x");
    // An excluded link leads into the walk: its target is excluded too.
    temp.write_file("root/data/e.txt", "x");
    fs::create_directory_symlink(root() / "data", temp / "data-link");

    FolderSearchOptions opts = options();
    opts.excluded = {(root() / "skip").string(), "node_modules", (temp / "data-link").string()};
    const FolderSearchReport report = walk(root(), opts);
    EXPECT_EQ(sink.by_relative_path(root()), (std::map<std::string, bool>{{"keep", false},
                                                                          {"keep/a.txt", true},
                                                                          {"app", false},
                                                                          {"app/node_modules.txt", true},
                                                                          {"elsewhere", false},
                                                                          {"elsewhere/d.txt", true}}));
    EXPECT_EQ(report.extra_excluded, std::vector<std::string>{(root() / "data").string()});
    EXPECT_EQ(report.errors, 0u);

    // A start folder inside an excluded folder, or matched by a pattern
    // below the pattern base, gives an empty report.
    for (const std::vector<std::string>& excluded :
         {std::vector<std::string>{root().string()}, std::vector<std::string>{"root"}}) {
        sink = {};
        opts.excluded = excluded;
        opts.pattern_base = temp.path().string();
        EXPECT_EQ(walk(root() / "keep", opts), FolderSearchReport{}) << excluded[0];
        EXPECT_TRUE(sink.items.empty());
    }
}

TEST_F(FolderSearchTest, AStartFolderReachedThroughALinkKeepsTheExclusionsOfItsRealPlace) {
    temp.write_file("data/visible/a.txt", "x");
    temp.write_file("data/secret/b.txt", "x");
    temp.write_file("data/Secret2/c.txt", "x");
    fs::create_directory_symlink(temp / "data", temp / "via-link");
    FolderSearchOptions opts = options();
    opts.excluded = {(temp / "data/secret").string(), (temp / "data/Secret2").string()};
    const FolderSearchReport report = walk(temp / "via-link", opts);
    EXPECT_EQ(sink.by_relative_path(temp / "via-link"),
              (std::map<std::string, bool>{{"visible", false}, {"visible/a.txt", true}}));
    EXPECT_EQ(report.extra_excluded, (std::vector<std::string>{(temp / "via-link/secret").string(),
                                                               (temp / "via-link/Secret2").string()}));
    EXPECT_EQ(report.errors, 0u);
}

// Runs a callback on each folder the walk is about to enter, and keeps it.
class FolderHook final : public FolderSearchObserver {
public:
    std::function<void(const Entry&)> on_folder;
    bool skip_folder(const Entry& folder) override {
        on_folder(folder);
        return false;
    }
};

// A folder swapped for a link after the walk met it is judged where the link
// leads: into an excluded folder it is refused, whether the swap came before
// its turn or while it was listed; with nothing excluded the link's target is
// walked under the folder's own path, as a walk from the root finds it.
TEST_F(FolderSearchTest, AFolderSwappedForALinkDuringTheWalkIsJudgedWhereTheLinkLeads) {
    struct Case {
        std::string name;
        bool while_listed; // else as soon as it is met
        bool excluded;
    };
    const Case cases[] = {
        {"before its turn", false, true},
        {"while it is listed", true, true},
        {"nothing excluded", false, false},
    };
    const std::string b = (root() / "b").string();
    const auto swap_b = [&] {
        fs::remove_all(b);
        fs::create_directory_symlink(temp / "excluded", b);
    };
    for (const Case& c : cases) {
        fs::remove_all(root());
        fs::remove_all(temp / "excluded");
        temp.write_file("root/a/one.txt", "x");
        temp.write_file("root/b/two.txt", "x");
        temp.write_file("excluded/secret.txt", "x");
        FolderHook hook;
        hook.on_folder = [&](const Entry& folder) {
            if (!c.while_listed && folder.path == b) swap_b();
        };
        files.before_list = [&](std::string_view folder) -> std::optional<FsError> {
            if (c.while_listed && folder == b) swap_b();
            return std::nullopt;
        };
        sink = {};
        FolderSearchOptions opts = options();
        if (c.excluded) opts.excluded = {(temp / "excluded").string()};
        const FolderSearchReport report = search_folders(files, root().string(), opts, cancel, hook, {}, sink);
        const std::map<std::string, bool> found = sink.by_relative_path(root());
        EXPECT_TRUE(found.contains("a/one.txt")) << c.name;
        EXPECT_FALSE(found.contains("b/two.txt")) << c.name;
        EXPECT_EQ(found.contains("b/secret.txt"), !c.excluded) << c.name;
        EXPECT_EQ(report.skipped_folders, c.excluded ? std::vector<std::string>{b} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(report.errors, c.excluded ? 1u : 0u) << c.name;
    }
}

// Folders far from the kept-out folder have their children taken without a
// test of each against it; what leads into it from there is still caught:
// a link is judged where it leads, and the kept-out folder moved there while
// the walk runs is refused when it is listed.
TEST_F(FolderSearchTest, WhatLeadsIntoAKeptOutFolderFromFarAwayStaysOut) {
    struct Case {
        std::string name;
        bool move_in; // else links lead into it
    };
    const std::string excluded = (temp / "excluded").string();
    const std::string moved = (root() / "far/moved").string();
    for (const Case& c : {Case{"links into it", false}, Case{"moved in during the walk", true}}) {
        fs::remove_all(root());
        fs::remove_all(excluded);
        temp.write_file("root/far/one.txt", "x");
        temp.write_file("excluded/sub/secret.txt", "x");
        if (!c.move_in) {
            fs::create_directory_symlink(excluded, root() / "far/to-folder");
            fs::create_directory_symlink(excluded + "/sub", root() / "far/to-sub");
            fs::create_symlink(excluded + "/sub/secret.txt", root() / "far/to-file");
        }
        FolderHook hook;
        hook.on_folder = [&](const Entry& folder) {
            if (c.move_in && folder.path == (root() / "far").string()) fs::rename(excluded, moved);
        };
        sink = {};
        FolderSearchOptions opts = options();
        opts.excluded = {excluded};
        const FolderSearchReport report = search_folders(files, root().string(), opts, cancel, hook, {}, sink);
        std::map<std::string, bool> expected = {{"far", false}, {"far/one.txt", true}};
        // The moved folder is met by its name, but not listed.
        if (c.move_in) expected.insert({"far/moved", false});
        EXPECT_EQ(sink.by_relative_path(root()), expected) << c.name;
        EXPECT_EQ(report.skipped_folders, c.move_in ? std::vector<std::string>{moved} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(report.errors, c.move_in ? 1u : 0u) << c.name;
    }
}

TEST_F(FolderSearchTest, RemoteMountPointsInsideTheFolderAreLeftOut) {
    temp.write_file("root/local/a.txt", "x");
    temp.write_file("root/remote/b.txt", "x");
    const std::vector<std::string> mounts = {(root() / "remote").string()};
    walk(root(), options(), mounts);
    EXPECT_EQ(sink.by_relative_path(root()), (std::map<std::string, bool>{{"local", false}, {"local/a.txt", true}}));
}

TEST_F(FolderSearchTest, StartFolderFailuresGiveTheirMessageOrLandInTheDeniedList) {
    temp.write_file("root/a.txt", "x");
    temp.write_file("plain-file", "x");
    struct Case {
        std::string name;
        fs::path start;
        std::optional<FsError> fault;
        bool remove_before_listing = false;
        std::optional<std::string> first_error;
        std::vector<std::string> skipped;
        std::vector<std::string> denied;
    };
    const std::string start = root().string();
    const std::vector<Case> cases = {
        {"vanished before listing", root(), std::nullopt, true, "폴더를 찾을 수 없습니다.", {}, {}},
        {"never there", temp / "missing", std::nullopt, false, "폴더를 찾을 수 없습니다.", {}, {}},
        {"operation not permitted", root(), FsError::os(EPERM), false, std::nullopt, {start}, {start}},
        {"permission denied", root(), FsError::os(EACCES), false, "이 폴더를 열 권한이 없습니다.", {start}, {}},
        {"a file", temp / "plain-file", std::nullopt, false,
         "폴더를 읽을 수 없습니다. (Not a directory (os error 20))", {(temp / "plain-file").string()}, {}},
        {"input/output error", root(), FsError::os(EIO), false,
         "폴더를 읽을 수 없습니다. (Input/output error (os error 5))", {start}, {}},
    };
    for (const Case& c : cases) {
        sink = {};
        files.before_list = [&](std::string_view folder) -> std::optional<FsError> {
            if (c.remove_before_listing && folder == start) fs::remove_all(root());
            return c.fault;
        };
        const FolderSearchReport report = walk(c.start, options());
        EXPECT_EQ(report.first_error, c.first_error) << c.name;
        EXPECT_EQ(report.skipped_folders, c.skipped) << c.name;
        EXPECT_EQ(report.denied_folders, c.denied) << c.name;
        EXPECT_EQ(report.errors, 1u) << c.name;
        EXPECT_FALSE(report.start_listed) << c.name;
        EXPECT_TRUE(sink.items.empty()) << c.name;
        if (c.remove_before_listing) temp.write_file("root/a.txt", "x");
    }
}

TEST_F(FolderSearchTest, DeeperListingFailuresOnlyCount) {
    temp.write_file("root/denied/a.txt", "x");
    temp.write_file("root/broken/b.txt", "x");
    temp.write_file("root/fine/c.txt", "x");
    const std::string denied = (root() / "denied").string();
    const std::string broken = (root() / "broken").string();
    files.before_list = [&](std::string_view folder) -> std::optional<FsError> {
        if (folder == denied) return FsError::os(EPERM);
        if (folder == broken) return FsError::os(EIO);
        return std::nullopt;
    };
    const FolderSearchReport report = walk(root(), options());
    EXPECT_FALSE(report.first_error);
    EXPECT_EQ(report.denied_folders, std::vector<std::string>{denied});
    std::vector<std::string> skipped = report.skipped_folders;
    std::ranges::sort(skipped);
    EXPECT_EQ(skipped, (std::vector<std::string>{broken, denied}));
    EXPECT_EQ(report.errors, 2u);
    EXPECT_TRUE(sink.by_relative_path(root()).contains("fine/c.txt"));
    EXPECT_EQ(report.visited, 4u); // the three folders and fine/c.txt
}

// Takes every item, or only those whose names hold "1" when it refuses by
// name; stops the walk at its `stop_at`th item.
class ComparingSink final : public FolderSearchSink {
public:
    explicit ComparingSink(bool by_name, std::optional<std::size_t> stop_at) : by_name_(by_name), stop_at_(stop_at) {}
    std::vector<std::string> items;

    bool may_take(std::string_view, std::string_view name) override {
        return !by_name_ || name.find('1') != std::string_view::npos;
    }
    bool refuses_by_name() const override { return by_name_; }
    bool take(Entry entry) override {
        items.push_back(entry.path + (entry.is_file ? " file " : " folder ") +
                        std::to_string(entry.size.value_or(0)) + (entry.hidden ? " hidden" : ""));
        return stop_at_ && items.size() == *stop_at_;
    }

private:
    bool by_name_;
    std::optional<std::size_t> stop_at_;
};

// Folders are listed many at once on several threads; what the walk hands
// on, in what order, and its report are those of the walk that probes and
// lists one folder at a time, over a tree of more folders than one batch
// holds: hidden items, links, Korean names (composed and not), packages, a
// folder denied and one failing, exclusions, and walks that end early.
TEST_F(FolderSearchTest, FoldersListedTogetherGiveTheOneByOneWalksItemsInItsOrder) {
    for (int top = 0; top < 24; ++top) {
        const std::string folder = std::string("root/") + (top % 3 == 0 ? "폴더 " : "dir ") + std::to_string(top);
        for (int sub = 0; sub < 14; ++sub) {
            const std::string inner = folder + "/" + (sub % 4 == 0 ? ".hidden " : "sub ") + std::to_string(sub);
            temp.write_file(inner + "/a" + std::to_string(sub) + ".txt", std::string(static_cast<std::size_t>(sub), 'x'));
            temp.write_file(inner + "/\u1112\u1161\u11AB" + std::to_string(top) + ".txt", "x");
            if (sub == 5) temp.write_file(inner + "/deeper/한글 " + std::to_string(top) + "/leaf1.txt", "leaf");
        }
        temp.write_file(folder + "/.dotfile1", "d");
        temp.write_file(folder + "/Photos.photoslibrary/db1", "p");
        fs::create_directory_symlink(root() / "dir 1", root() / (folder.substr(5) + "/link1"));
        fs::create_symlink(root() / "gone", root() / (folder.substr(5) + "/dangling1"));
        fs::create_symlink(root() / "dir 1/sub 1/a1.txt", root() / (folder.substr(5) + "/file-link1"));
    }
    const std::string denied = (root() / "dir 2/sub 3").string();
    const std::string failing = (root() / "폴더 3/sub 7").string();
    files.before_list = [&](std::string_view folder) -> std::optional<FsError> {
        if (folder == denied) return FsError::os(EPERM);
        if (folder == failing) return FsError::os(EIO);
        return std::nullopt;
    };
    struct Case {
        std::string name;
        bool show_hidden = false;
        std::vector<std::string> excluded;
        bool by_name = false;
        std::optional<std::size_t> stop_at;
        std::uint64_t max_visited = 300000;
    };
    const Case cases[] = {
        {.name = "every item"},
        {.name = "hidden items too", .show_hidden = true},
        {.name = "refused by name", .by_name = true},
        {.name = "a folder and a pattern excluded", .excluded = {(root() / "dir 4").string(), "sub 9"}},
        {.name = "excluded, refused by name", .excluded = {(root() / "폴더 6").string()}, .by_name = true},
        {.name = "the sink stops", .stop_at = 700},
        {.name = "the visit limit", .show_hidden = true, .max_visited = 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderSearchOptions opts = options(c.show_hidden);
        opts.excluded = c.excluded;
        opts.max_visited = c.max_visited;
        const auto run = [&](bool one_by_one) {
            files.probes_every_folder = one_by_one;
            ComparingSink walked(c.by_name, c.stop_at);
            FolderSearchReport report = search_folders(files, root().string(), opts, cancel, every_folder, {}, walked);
            return std::pair{std::move(walked.items), std::move(report)};
        };
        const auto [expected_items, expected_report] = run(true);
        const auto [items, report] = run(false);
        EXPECT_EQ(items, expected_items);
        EXPECT_EQ(report, expected_report);
        EXPECT_GT(items.size(), 100u);
        EXPECT_EQ(expected_report.stop, c.stop_at                   ? SearchStop::SinkStopped
                                        : c.max_visited < 300000 ? SearchStop::VisitLimit
                                                                 : SearchStop::Exhausted);
        EXPECT_EQ(expected_report.denied_folders, std::vector<std::string>{denied});
    }
}

// A folder the user may not read, on the real file system. Root reads
// everything, so the walk then runs in a child that has given up root.
TEST_F(FolderSearchTest, AnUnreadableFolderIsSkippedAndTheWalkGoesOn) {
    temp.write_file("root/locked/secret.txt", "x");
    temp.write_file("root/open/visible.txt", "x");
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    for (const char* folder : {"root", "root/open"}) ASSERT_EQ(::chmod((temp / folder).c_str(), 0755), 0);
    ASSERT_EQ(::chmod((temp / "root/open/visible.txt").c_str(), 0644), 0);
    ASSERT_EQ(::chmod((temp / "root/locked").c_str(), 0), 0);
    const bool ok = testing::ends_well_in_forked_child([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
        const FolderSearchReport report = walk(root(), options());
        const std::string locked = (root() / "locked").string();
        return report.skipped_folders == std::vector<std::string>{locked} && report.denied_folders.empty() &&
               report.errors == 1 && !report.first_error && sink.by_relative_path(root()).contains("open/visible.txt") &&
               !sink.by_relative_path(root()).contains("locked/secret.txt");
    });
    ASSERT_EQ(::chmod((temp / "root/locked").c_str(), 0700), 0);
    EXPECT_TRUE(ok);
}

} // namespace
} // namespace vorna::core
