// Finding cache folders in real trees: which places give a candidate, what a
// candidate records, and the places that never give one.
#include "core/storage/cleanup_candidates.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/fs/work_folder.h"
#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;

class CleanupScanTest : public ::testing::Test {
protected:
    std::string path(std::string_view relative) const { return (temp / relative).string(); }
    std::vector<CleanupCandidate> find(std::string_view folder, std::optional<std::string> home = std::nullopt,
                                       std::vector<std::string> kept = {}) const {
        return find_cleanup_candidates(disk, path(folder), home, kept, false);
    }
    static std::vector<std::string> names(const std::vector<CleanupCandidate>& found) {
        std::vector<std::string> result;
        for (const auto& candidate : found) result.push_back(candidate.path);
        return result;
    }

    testing::TempFolder temp;
    testing::RealCoreOs os;
    DiskFileSystem disk{os};
};

TEST(CleanupRules, ListTheHomeCacheThenTheProjectFoldersAndOtherSystemsCachesOnlyWhenAsked) {
    const auto rules = cleanup_rules(false);
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0], (CleanupRule{1, ".npm/_cacache", std::nullopt, 2}));
    EXPECT_EQ(rules[1], (CleanupRule{0, "node_modules", "package.json", 0}));
    EXPECT_EQ(rules[2], (CleanupRule{0, "target", "Cargo.toml", 1}));
    EXPECT_EQ(cleanup_rules(true).size(), 5u);
    EXPECT_EQ(join_relative("/home/u", ".npm//_cacache/"), "/home/u/.npm/_cacache");
}

TEST_F(CleanupScanTest, AProjectFolderBesideItsProjectFileRecordsWhatFindsItAgain) {
    temp.write_file("app/package.json", "{}");
    temp.make_folder("app/node_modules/left-pad");
    const auto found = find("app");
    ASSERT_EQ(found.size(), 1u);
    const CleanupCandidate& candidate = found[0];
    const auto folder = disk.open_dir(path("app")).value();
    const auto modules = folder.child_metadata("node_modules").value();
    const auto marker = folder.child_metadata("package.json").value();
    EXPECT_EQ(candidate, (CleanupCandidate{.path = path("app/node_modules"),
                                           .name = "node_modules",
                                           .parent = path("app"),
                                           .entry_name = "node_modules",
                                           .fingerprint = modules.fingerprint(),
                                           .marker = CleanupMarker{"package.json", marker.fingerprint(),
                                                                   marker.identity()},
                                           .parent_identity = folder.identity(),
                                           .identity = modules.identity(),
                                           .category = 0}));
    EXPECT_TRUE(candidate.fingerprint.starts_with("Folder:"));
    EXPECT_TRUE(candidate.fingerprint.ends_with(":0"));
    EXPECT_TRUE(candidate.marker->fingerprint.starts_with("File:"));
    EXPECT_TRUE(candidate.marker->fingerprint.ends_with(":2"));
}

TEST_F(CleanupScanTest, LinksMissingMarkersAndWrongKindsGiveNoCandidate) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::size_t found;
    };
    const std::vector<Case> cases = {
        {"no project file", [](const fs::path& p) { fs::create_directories(p / "node_modules"); }, 0},
        {"the project file is a folder",
         [](const fs::path& p) {
             fs::create_directories(p / "node_modules");
             fs::create_directories(p / "package.json");
         },
         0},
        {"the project file is a link",
         [&](const fs::path& p) {
             fs::create_directories(p / "node_modules");
             temp.write_file("elsewhere/package.json", "{}");
             fs::create_symlink(temp / "elsewhere/package.json", p / "package.json");
         },
         0},
        {"the dependency folder is a link",
         [&](const fs::path& p) {
             std::ofstream(p / "package.json") << "{}";
             fs::create_directories(temp / "real_modules");
             fs::create_directory_symlink(temp / "real_modules", p / "node_modules");
         },
         0},
        {"the dependency folder is a file",
         [&](const fs::path& p) {
             std::ofstream(p / "package.json") << "{}";
             std::ofstream(p / "node_modules") << "x";
         },
         0},
        {"only a subproject has one",
         [](const fs::path& p) {
             fs::create_directories(p / "sub/node_modules");
             std::ofstream(p / "sub/package.json") << "{}";
         },
         0},
        {"both kinds of project",
         [](const fs::path& p) {
             fs::create_directories(p / "node_modules");
             fs::create_directories(p / "target/debug");
             std::ofstream(p / "package.json") << "{}";
             std::ofstream(p / "Cargo.toml") << "[package]";
         },
         2},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string project = "p" + std::to_string(n++);
        fs::create_directories(temp / project);
        c.make(temp / project);
        const auto found = find(project);
        EXPECT_EQ(found.size(), c.found) << c.what;
        if (found.size() == 2) {
            EXPECT_EQ(names(found), (std::vector<std::string>{path(project + "/node_modules"),
                                                             path(project + "/target")}));
            EXPECT_EQ(found[1].category, 1);
            EXPECT_EQ(found[1].marker->name, "Cargo.toml");
        }
    }
}

TEST_F(CleanupScanTest, TheHomeCacheComesFirstAndIsNeverReachedThroughALink) {
    temp.make_folder("home/.npm/_cacache/index-v5");
    temp.write_file("proj/package.json", "{}");
    temp.make_folder("proj/node_modules");
    const auto found = find("proj", path("home"));
    EXPECT_EQ(names(found), (std::vector<std::string>{path("home/.npm/_cacache"), path("proj/node_modules")}));
    EXPECT_EQ(found[0].category, 2);
    EXPECT_EQ(found[0].parent, path("home/.npm"));
    EXPECT_FALSE(found[0].marker);

    temp.make_folder("real-npm/_cacache");
    temp.make_folder("home2");
    fs::create_directory_symlink(temp / "real-npm", temp / "home2/.npm");
    EXPECT_EQ(names(find("proj", path("home2"))), (std::vector<std::string>{path("proj/node_modules")}));
    // A home that cannot be resolved switches only its own rule off.
    EXPECT_EQ(find("proj", path("no-such-home")).size(), 1u);
    EXPECT_EQ(names(find("no-such-folder", path("home"))), (std::vector<std::string>{path("home/.npm/_cacache")}));
}

TEST_F(CleanupScanTest, TheFolderIsResolvedFirstSoALinkToAProjectFindsTheRealPath) {
    temp.write_file("proj/package.json", "{}");
    temp.make_folder("proj/node_modules");
    fs::create_directory_symlink(temp / "proj", temp / "shortcut");
    const std::string real = disk.canonicalize(path("proj")).value();
    EXPECT_EQ(names(find("shortcut")), (std::vector<std::string>{real + "/node_modules"}));
}

TEST_F(CleanupScanTest, KeptFoldersAndTransferWorkFoldersAreLeftOut) {
    temp.write_file("proj/package.json", "{}");
    temp.make_folder("proj/node_modules");
    temp.write_file("proj/Cargo.toml", "");
    temp.make_folder("proj/target");
    const std::string real = disk.canonicalize(path("proj")).value();
    EXPECT_EQ(names(find("proj", std::nullopt, {"/elsewhere", real + "/node_modules/"})),
              (std::vector<std::string>{real + "/target"}));
    // Byte-exact on this platform: another letter case is another folder.
    EXPECT_EQ(find("proj", std::nullopt, {real + "/Node_Modules"}).size(), 2u);

    const std::string work = std::string(work_folder_prefix) + std::string(32, 'a');
    temp.write_file(work + "/proj/package.json", "{}");
    temp.make_folder(work + "/proj/node_modules");
    EXPECT_TRUE(find(work + "/proj").empty());
}

} // namespace
} // namespace vorna::core
