// For tests: an explorer window over a folder of archives packed by the real
// tools (zip, 7zz), on the kelv test platform.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"

namespace vorna::ui::testing {

class ArchiveWindow : public ::testing::Test {
  protected:
    vorna::testing::TempFolder temp;
    std::filesystem::path home = temp.make_folder("home");
    ScopedEnv home_env{"HOME", home.string()};
    std::filesystem::path runtime = temp.make_folder("runtime"); // where previews go
    ScopedEnv runtime_env{"XDG_RUNTIME_DIR", runtime.string()};
    ExplorerHarness h{temp / "data"};
    std::filesystem::path folder = temp.make_folder("files");
    std::filesystem::path tree = temp.make_folder("tree");

    // Timers still waiting (the progress ticker, a notice) run out, so that
    // no task outlives the test.
    void TearDown() override { h.t.advance_clock(std::chrono::seconds(5)); }

    // The tree the archives hold: two folders (one empty), two files and a link.
    void write_tree() {
        temp.write_file("tree/docs/readme.txt", "hello archive\n");
        temp.write_file("tree/docs/deep/data.bin", std::string(3000, 'd'));
        temp.write_file("tree/top.txt", "top");
        std::filesystem::create_directories(tree / "empty");
        std::filesystem::create_symlink("top.txt", tree / "link");
    }

    // Runs a packing tool in the tree folder; the archive lands in the files folder.
    void pack(const std::vector<std::string>& argv) {
        const auto result = vorna::testing::run_child(argv, {.working_folder = tree.string()});
        EXPECT_EQ(result.exit_code, 0) << argv.front() << ": " << result.err;
    }
    std::string zip(const std::string& name, std::vector<std::string> items = {"docs", "empty", "top.txt", "link"}) {
        std::vector<std::string> argv = {"zip", "-qry", (folder / name).string()};
        argv.insert(argv.end(), items.begin(), items.end());
        pack(argv);
        return (folder / name).string();
    }
    // A 7z archive whose names are encrypted too, so that listing needs the password.
    std::string encrypted_7z(const std::string& name, const std::string& password) {
        pack({"7zz", "a", "-bd", "-p" + password, "-mhe=on", (folder / name).string(), "docs", "top.txt"});
        return (folder / name).string();
    }
};

} // namespace vorna::ui::testing
