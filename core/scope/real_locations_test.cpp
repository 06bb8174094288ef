#include "core/scope/real_locations.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// T/home/u/Docs, T/data/proj/{a,b}, T/home/u/proj -> T/data/proj, T/file,
// T/mnt/Share/Docs (a remote mount in the scopes that name it).
class RealLocationsTest : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override {
        temp.make_folder("home/u/Docs");
        temp.make_folder("data/proj/a");
        temp.make_folder("data/proj/b");
        temp.make_folder("mnt/Share/Docs");
        temp.write_file("file", "");
        fs::create_directory_symlink(at("data/proj"), at("home/u/proj"));
    }

    std::string at(std::string_view relative) const { return root + "/" + std::string(relative); }

    std::string root = fs::canonical(temp.path()).string();
    RealScope local = RealScope::standard({});
    RealScope remote = RealScope::standard({at("mnt/Share")});
};

TEST_F(RealLocationsTest, RealFolderPaths) {
    EXPECT_EQ(local.real_folder_path(at("home/u/docs"), {}), std::nullopt);
    EXPECT_EQ(remote.real_folder_path(at("mnt/share"), {}), at("mnt/Share"));
    EXPECT_EQ(remote.real_folder_path(at("mnt/Share"), {}), std::nullopt);
    EXPECT_EQ(remote.real_local_folder_path(at("mnt/share"), {}), std::nullopt);
    EXPECT_EQ(local.real_local_folder_path(at("home/u/proj/"), {}), at("data/proj"));
    EXPECT_EQ(local.real_local_folder_path(at("data/proj/"), {}), std::nullopt);
}

TEST_F(RealLocationsTest, RootChanges) {
    struct Case {
        std::string path;
        RootChange change;
    };
    const Case cases[] = {
        {at("home/u/proj"), {RootChange::Kind::Changed, at("data/proj")}},
        {at("data/proj"), {RootChange::Kind::Same, {}}},
        {at("data//proj/"), {RootChange::Kind::Same, {}}},
        {at("file"), {RootChange::Kind::NotFolder, {}}},
        {at("missing"), {RootChange::Kind::NotFolder, {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(local.real_root_change(c.path, {}), c.change) << c.path;
        EXPECT_EQ(real_root_change_with_mounts(c.path, {}), c.change) << c.path;
    }
}

TEST_F(RealLocationsTest, RebaseOntoRoot) {
    const SameEntry same = [this](std::string_view a, std::string_view b) { return local.same_real_entry(a, b); };
    EXPECT_EQ(rebase_onto_root(at("home/u/proj"), at("data/proj"), Paths{at("data/proj/a"), at("data/proj/b"), "/srv"},
                               same),
              (Paths{at("home/u/proj/a"), at("home/u/proj/b")}));
    EXPECT_EQ(rebase_onto_root(at("home/u/proj"), at("data/proj"), Paths{at("data")}, same), (Paths{at("home/u/proj")}));
    // A path that is its own real location leaves the roots below it to themselves.
    EXPECT_EQ(rebase_onto_root(at("data/proj"), at("data/proj"), Paths{at("data/proj/a")}, same), Paths{});
}

TEST_F(RealLocationsTest, RebasedAndExpandedRoots) {
    const Paths roots{at("data/proj/a")};
    EXPECT_EQ(local.rebased_roots(at("x"), WalkOutcome::stopped(), roots), Paths{});
    EXPECT_EQ(local.rebased_roots(at("x"), WalkOutcome::failed(), roots), Paths{});
    EXPECT_EQ(local.rebased_roots(at("x"), WalkOutcome::reached(), roots), Paths{at("x")});
    EXPECT_EQ(local.expand_roots(at("home/u/proj"), roots), (Paths{at("data/proj/a"), at("home/u/proj/a")}));
    EXPECT_EQ(absolute_roots_walk(at("home/u/proj"), roots), (Paths{at("home/u/proj/a")}));

    // Relative roots alone: returned as they are, the disk untouched.
    int listed = 0;
    const RealScope counting({}, [&](std::string_view) { return ++listed > 0; }, [](std::string_view) {
        return std::optional<NameSet>();
    });
    EXPECT_EQ(counting.expand_roots("/nowhere", Paths{"node_modules", "a/b"}), (Paths{"node_modules", "a/b"}));
    EXPECT_EQ(absolute_roots_walk("/nowhere", Paths{"node_modules"}), Paths{});
    EXPECT_EQ(listed, 0);
}

TEST_F(RealLocationsTest, LinkedRootTargets) {
    fs::create_directory_symlink(at("home/u/Docs"), at("data/docs-link"));
    EXPECT_EQ(local.linked_root_targets(Paths{at("home/u/proj"), at("data/proj"), at("home/u/Docs")}), Paths{});
    EXPECT_EQ(local.linked_root_targets(Paths{at("home/u/proj"), at("data/docs-link"), at("home/u/proj/")}),
              (Paths{at("data/proj"), at("home/u/Docs")}));
}

TEST_F(RealLocationsTest, RemoteFoldersAndCollectedFolders) {
    vorna::testing::RealCoreOs os;
    const DiskFileSystem disk(os);
    const Paths folders{at("mnt/share/Docs"), at("home/u/Docs"), at("mnt/Share")};
    EXPECT_EQ(drop_remote_folders(disk, folders, {}), folders);
    EXPECT_EQ(drop_remote_folders(disk, folders, Paths{at("mnt/Share")}), (Paths{at("home/u/Docs")}));

    EXPECT_EQ(remote.collect_folders(at("mnt/share/Docs/"), {}), at("mnt/Share/Docs"));
    EXPECT_EQ(local.collect_folders(at("home/u/proj"), {}), at("data/proj"));
    EXPECT_EQ(local.collect_folders(at("home/u/proj/a"), Paths{at("data")}), std::nullopt);
    EXPECT_EQ(local.collect_folders(at("missing"), {}), std::nullopt);
}

TEST_F(RealLocationsTest, ExcludedFoldersResolvedOverTheMountTable) {
    EXPECT_EQ(real_scope_with_mounts(at("home/u/proj"), {}), (RootChange{RootChange::Kind::Changed, at("data/proj")}));
    EXPECT_EQ(real_scope_with_mounts(at("data/proj"), {}).kind, RootChange::Kind::Same);
    EXPECT_EQ(real_scope_with_mounts(at("home/u/proj"), Paths{at("data")}).kind, RootChange::Kind::NotFolder);
    EXPECT_EQ(roots_with_mounts(at("home/u/proj"), {}), at("data/proj"));
    EXPECT_EQ(roots_with_mounts(at("data/proj"), {}), std::nullopt);
    EXPECT_TRUE(same_real_entry_with_mounts(at("home/u/proj"), at("data/proj")));
    EXPECT_EQ(walk_with_mounts(at("home/u/proj/a"), {}, [](std::string_view) { return true; }),
              WalkOutcome::real(at("data/proj/a")));
}

} // namespace
} // namespace vorna::core
