#include "core/scope/scope_walk.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/fs/local_file_system.h"
#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// T/a/f (file), T/c, T/x/y, T/f (file), T/a/link -> T/x/y, T/a/rel -> ../c,
// a chain T/l0 -> T/l1 -> ... -> T/l40 -> T/c, and a loop T/p <-> T/q.
class ScopeWalkTest : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override {
        temp.write_file("a/f", "x");
        temp.write_file("f", "x");
        temp.make_folder("c");
        temp.make_folder("x/y");
        fs::create_directory_symlink(at("x/y"), at("a/link"));
        fs::create_directory_symlink("../c", at("a/rel"));
        for (int i = 0; i < 40; ++i)
            fs::create_symlink(at("l" + std::to_string(i + 1)), at("l" + std::to_string(i)));
        fs::create_directory_symlink(at("c"), at("l40"));
        fs::create_symlink(at("q"), at("p"));
        fs::create_symlink(at("p"), at("q"));
    }

    std::string at(std::string_view relative) const { return root + "/" + std::string(relative); }

    static std::pair<std::uint64_t, std::uint64_t> identity_of(const std::string& path) {
        struct stat st{};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return {st.st_dev, st.st_ino};
    }

    std::string root = fs::canonical(temp.path()).string();
    RealScope scope = RealScope::standard({});
};

TEST_F(ScopeWalkTest, WalkOutcomes) {
    struct Case {
        std::string path;
        WalkOutcome outcome;
    };
    const Case cases[] = {
        {at("a/f/"), WalkOutcome::failed()},
        {at("a/f/."), WalkOutcome::failed()},
        {at("f/../c"), WalkOutcome::failed()},
        {at("a/../c"), WalkOutcome::real(at("c"))},
        {"/..", WalkOutcome::real("/")},
        {at("a/./f"), WalkOutcome::real(at("a/f"))},
        {at("a/link/.."), WalkOutcome::real(at("x"))},
        {at("a/rel"), WalkOutcome::real(at("c"))},
        {at("a/rel/"), WalkOutcome::real(at("c"))},
        {at("l1"), WalkOutcome::real(at("c"))}, // 40 links
        {at("l0"), WalkOutcome::failed()},      // 41 links
        {at("p"), WalkOutcome::failed()},
        {at("missing/x"), WalkOutcome::failed()},
        {"relative/path", WalkOutcome::failed()},
        {"", WalkOutcome::failed()},
        {at("c") + std::string("\0x", 2), WalkOutcome::failed()},
    };
    for (const Case& c : cases) {
        const ScopeWalkResult result = walk_scope_folders(scope, c.path, {});
        EXPECT_EQ(result.outcome, c.outcome) << c.path;
        EXPECT_EQ(result.has_identity, c.outcome.is_real()) << c.path;
        EXPECT_FALSE(result.entered_mount);
    }
}

TEST_F(ScopeWalkTest, RealOutcomeCarriesTheIdentityOfWhatItReached) {
    const ScopeWalkResult folder = walk_scope_folders(scope, at("a/../c"), {});
    EXPECT_EQ(std::pair(folder.device, folder.inode), identity_of(at("c")));
    EXPECT_TRUE(folder.is_folder);
    const ScopeWalkResult file = walk_scope_folders(scope, at("a/rel/../f"), {});
    EXPECT_EQ(file.outcome, WalkOutcome::real(at("f")));
    EXPECT_FALSE(file.is_folder);
    EXPECT_EQ(std::pair(file.device, file.inode), identity_of(at("f")));
    // Folders passed on the way by name, then come back to, and a link
    // followed on the way to a name below it.
    temp.write_file("c/in", "x");
    const struct {
        std::string path;
        std::string real;
        bool is_folder;
    } cases[] = {
        {at("x/y"), at("x/y"), true},
        {at("a/f"), at("a/f"), false},
        {at("x/y/.."), at("x"), true},
        {at("x/y/../.."), root, true},
        {at("a/rel/in"), at("c/in"), false},
        {at("a/link/../../c/in"), at("c/in"), false},
    };
    for (const auto& c : cases) {
        const ScopeWalkResult walked = walk_scope_folders(scope, c.path, {});
        EXPECT_EQ(walked.outcome, WalkOutcome::real(c.real)) << c.path;
        ASSERT_TRUE(walked.has_identity) << c.path;
        EXPECT_EQ(std::pair(walked.device, walked.inode), identity_of(c.real)) << c.path;
        EXPECT_EQ(walked.is_folder, c.is_folder) << c.path;
    }
}

TEST_F(ScopeWalkTest, ComponentsAndCrossingRecord) {
    EXPECT_EQ(walk_components("//a/./b//"), (Paths{"/", "a", "b", "."}));
    EXPECT_EQ(walk_components("./a/."), (Paths{".", "a", "."}));
    MountCrossing record;
    join_component_stack("/m", Paths{"x", ".", "/", "y"}, record);
    EXPECT_EQ(record.full, "/y");
    MountCrossing none;
    join_component_stack("/m", Paths{"x", ".."}, none);
    EXPECT_EQ(none.crossing, std::nullopt);
}

TEST_F(ScopeWalkTest, StopRootsAndRefusedFolders) {
    EXPECT_EQ(walk_scope_folders(scope, at("x"), Paths{at("x")}).outcome, WalkOutcome::reached());
    EXPECT_EQ(walk_scope_folders(scope, at("x/y/z/w"), Paths{at("x/")}).outcome, WalkOutcome::reached());
    // A link into a stop root is caught once the walk stands in it.
    EXPECT_EQ(walk_scope_folders(scope, at("a/link/more"), Paths{at("x")}).outcome, WalkOutcome::reached());
    EXPECT_EQ(walk_scope_folders(scope, at("xx"), Paths{at("x")}).outcome, WalkOutcome::failed());

    const RealScope refusing({}, [&](std::string_view folder) { return folder != at("x"); },
                             [](std::string_view f) { return read_dir_names(f); });
    const ScopeWalkResult stopped = walk_scope_folders(refusing, at("x/y"), {});
    EXPECT_EQ(stopped.outcome, WalkOutcome::stopped());
    EXPECT_FALSE(stopped.has_identity);
}

TEST_F(ScopeWalkTest, EnteringARemoteMountStopsAndRebasesOntoItsLetterCase) {
    temp.make_folder("mnt/Share/Docs");
    const RealScope remote = RealScope::standard({at("mnt/Share")});
    const ScopeWalkResult result = walk_scope_folders(remote, at("mnt/share/Docs/x"), {});
    EXPECT_EQ(result.outcome, WalkOutcome::stopped());
    EXPECT_TRUE(result.entered_mount);
    EXPECT_EQ(result.rebased, at("mnt/Share/Docs/x"));

    EXPECT_EQ(remote.classify(at("mnt/Share/new"), {}), ScopeVerdict::RemoteMount);
    EXPECT_FALSE(remote.same_real_entry(at("mnt/Share/Docs"), at("mnt/Share/Docs")));

    // Where the folder lists both spellings, they are two entries.
    temp.make_folder("mnt/share");
    EXPECT_FALSE(walk_scope_folders(remote, at("mnt/share/Docs/x"), {}).entered_mount);
}

TEST_F(ScopeWalkTest, SameEntryAndRootsWithinAScope) {
    EXPECT_TRUE(scope.same_real_entry(at("a/link"), at("x/y")));
    EXPECT_FALSE(scope.same_real_entry(at("x"), at("x/y")));
    EXPECT_FALSE(scope.same_real_entry(at("missing"), at("missing")));
    EXPECT_TRUE(scope.within_any_root(at("x/y/z"), Paths{at("c"), at("x")}));
    EXPECT_FALSE(scope.within_any_root(at("x/y/z"), Paths{}));
}

TEST_F(ScopeWalkTest, UnderRootToleratesCaseOnlyOnRemoteMounts) {
    temp.make_folder("mnt/Share/Docs");
    temp.make_folder("local/Docs");
    const RealScope remote = RealScope::standard({at("mnt/Share")});
    EXPECT_TRUE(remote.is_under_root(at("mnt/share/docs/x"), at("mnt/Share/Docs"), {}));
    EXPECT_TRUE(remote.is_under_root(at("local/Docs/x"), at("local/Docs/"), {}));
    EXPECT_FALSE(remote.is_under_root(at("local/docs/x"), at("local/Docs"), {}));
    EXPECT_FALSE(scope.is_under_root(at("mnt/share/docs/x"), at("mnt/Share/Docs"), {}));
}

TEST_F(ScopeWalkTest, Verdicts) {
    const RealScope refusing({}, [&](std::string_view folder) { return !folder.starts_with(at("x")); },
                             [](std::string_view f) { return read_dir_names(f); });
    struct Case {
        const RealScope* scope;
        std::string path;
        Paths covered;
        ScopeVerdict verdict;
    };
    const Case cases[] = {
        {&scope, at("c/new-file"), {}, ScopeVerdict::Inside},
        {&scope, at("c"), {at("c")}, ScopeVerdict::Covered},
        {&scope, at("a/rel"), {at("c")}, ScopeVerdict::Covered},
        {&scope, at("a/f"), {at("c")}, ScopeVerdict::Inside},
        {&refusing, at("x/y"), {}, ScopeVerdict::Outside},
        {&refusing, at("x/missing"), {}, ScopeVerdict::Outside},
        {&refusing, at("a/link"), {}, ScopeVerdict::Outside}, // its real place is refused
    };
    for (const Case& c : cases) EXPECT_EQ(c.scope->classify(c.path, c.covered), c.verdict) << c.path;
}

// A scope whose folder check admits everything answers without a walk when
// nothing is covered and no mount is known: the walk's verdict must then be
// Inside whatever it meets on the way.
TEST_F(ScopeWalkTest, AScopeAdmittingEveryFolderJudgesAsItsWalkWould) {
    ASSERT_TRUE(scope.admits_every_folder);
    RealScope walking = RealScope::standard({});
    walking.admits_every_folder = false;
    for (const std::string& path : {at("c/new-file"), at("a/link"), at("a/rel/"), at("a/f/."), at("f/x"), at("l0"),
                                    at("p"), at("missing/x"), std::string("relative"), std::string()}) {
        EXPECT_EQ(walking.classify(path, {}), ScopeVerdict::Inside) << path;
        EXPECT_EQ(scope.classify(path, {}), ScopeVerdict::Inside) << path;
    }
}

// With no remote mount and no folder to keep out the walker answers from one
// lookup of the path; a mount point that no path here lies under makes it
// walk, and both must agree.
TEST_F(ScopeWalkTest, AWalkerWithNothingToKeepOutAnswersAsItsWalkWould) {
    fs::create_symlink(at("gone"), at("dangling"));
    const ScopeWalker quick{};
    const ScopeWalker walking{Paths{"/no-such-remote-mount"}};
    constexpr auto in_scope = static_cast<std::uint8_t>(ScopeCheck::InScope);
    constexpr auto unreadable = static_cast<std::uint8_t>(ScopeCheck::Unreadable);
    constexpr auto invalid = static_cast<std::uint8_t>(ScopeCheck::Invalid);
    const std::pair<std::string, std::uint8_t> cases[] = {
        {at("a/f"), in_scope},
        {at("a/link"), in_scope},
        {at("a/rel/"), in_scope},
        {at("a/../c"), in_scope},
        {at("l1"), in_scope},
        {"/..", in_scope},
        {at("c/new-file"), unreadable},
        {at("a/f/."), unreadable},
        {at("f/x"), unreadable},
        {at("f/../c"), unreadable},
        {at("l0"), unreadable},
        {at("p"), unreadable},
        {at("dangling"), unreadable},
        {"relative", invalid},
        {"", invalid},
        {at("c") + std::string(1, '\0') + "x", invalid},
    };
    for (const auto& [path, check] : cases) {
        EXPECT_EQ(walking.walk({}, path), check) << path;
        EXPECT_EQ(quick.walk(Paths{"", "node_modules"}, path), check) << path;
    }
}

TEST_F(ScopeWalkTest, ChecksOverTheFileSystemObject) {
    vorna::testing::RealCoreOs os;
    const DiskFileSystem disk(os);
    EXPECT_EQ(classify_with_file_system(disk, Paths{at("x")}, {}, at("a/link")), ScopeVerdict::Covered);

    const ScopeCheckResult in = walk_scope_once(disk, Paths{at("x")}, {}, at("a/rel/"));
    EXPECT_EQ(in.check, ScopeCheck::InScope);
    EXPECT_EQ(in.real_path, at("c"));
    EXPECT_EQ(walk_scope_once(disk, Paths{at("x")}, {}, at("a/link/z")).check, ScopeCheck::Excluded);
    EXPECT_EQ(walk_scope_once(disk, {}, Paths{at("x")}, at("x/y")).check, ScopeCheck::Excluded);
    EXPECT_EQ(walk_scope_once(disk, {}, {}, at("l0")).check, ScopeCheck::Unreadable);
    EXPECT_EQ(walk_scope_once(disk, {}, {}, "c").check, ScopeCheck::Invalid);

    // An empty exclusion entry excludes nothing.
    EXPECT_EQ(walk_scope_once(disk, Paths{""}, {}, at("c")).check, ScopeCheck::InScope);
    const ScopeWalker walker{Paths{at("x")}};
    EXPECT_EQ(walker.walk(Paths{"", "node_modules"}, at("c")), 0);
    EXPECT_EQ(walker.walk(Paths{at("c")}, at("a/rel/f")), 1);
    EXPECT_EQ(walker.walk(Paths{}, at("x/y")), 1);
}

} // namespace
} // namespace vorna::core
