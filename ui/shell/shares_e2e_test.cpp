// The real program on a WebDAV and an SMB share of the test's own loopback
// servers, mounted as the desktop mounts them (gio and its FUSE bridge on a
// private session bus): a file is copied and another moved onto each share,
// and the window lists the shares among its places by the names people know
// them by.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/scripted_explorer.h"
#include "testing/loopback_shares.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The steps for one share, at @SHARE@.
constexpr std::string_view share_steps = R"(
  {"op": "navigate", "path": "$ROOT/up"},
  {"op": "reload"},
  {"op": "select", "name": "upload.txt"},
  {"op": "command", "command": "copy"},
  {"op": "navigate", "path": "@SHARE@"},
  {"op": "reload"},
  {"op": "command", "command": "paste"},
  {"op": "wait_exists", "path": "@SHARE@/upload.txt"},
  {"op": "wait_jobs"},
  {"op": "write_file", "path": "$ROOT/up/moved.txt", "text": "moved"},
  {"op": "navigate", "path": "$ROOT/up"},
  {"op": "reload"},
  {"op": "select", "name": "moved.txt"},
  {"op": "command", "command": "cut"},
  {"op": "navigate", "path": "@SHARE@"},
  {"op": "reload"},
  {"op": "command", "command": "paste"},
  {"op": "wait_exists", "path": "@SHARE@/moved.txt"},
  {"op": "wait_missing", "path": "$ROOT/up/moved.txt"},
  {"op": "wait_jobs"},
  {"op": "reload"},
  {"op": "expect", "lang": "en", "volume_ejectable": {"path": "@SHARE@", "value": true},
   "screen_text": ["@NAME@", "upload.txt", "moved.txt"]},)";

TEST_F(ScriptedExplorer, FilesAreCopiedAndMovedOntoSharesThatTheWindowListsByTheirNames) {
    vorna::testing::LoopbackShares shares(temp / "shares");
    ASSERT_EQ(shares.failure(), "");
    const std::pair<vorna::testing::LoopbackShare, std::string_view> each[] = {
        {shares.dav(), "dav on 127.0.0.1"}, {shares.smb(), "share on 127.0.0.1"}};
    std::string steps = R"({"steps": [
  {"op": "mkdir", "path": "$ROOT/up"},
  {"op": "write_file", "path": "$ROOT/up/upload.txt", "text": "upload"},)";
    for (const auto& [share, name] : each)
        steps += replaced(replaced(std::string(share_steps), "@SHARE@", share.mounted.string()), "@NAME@", name);
    steps += R"(
  {"op": "expect", "lang": "en", "sidebar_has": ["dav on 127.0.0.1", "share on 127.0.0.1"]}
]})";
    const fs::path scenario = temp / "shares.json";
    std::ofstream(scenario) << steps;
    const fs::path result = temp / "shares-result.json";
    RunningChild program = launch({start.string()}, {"VORNA_UI_SCRIPT=" + scenario.string(),
                                                     "VORNA_UI_RESULT=" + result.string(), machine_mounts()});
    const ScenarioResult run = finish_scenario(program, result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    EXPECT_EQ(read_text(start / "up/upload.txt"), "upload");
    EXPECT_FALSE(fs::exists(start / "up/moved.txt"));
    for (const auto& [share, name] : each) {
        SCOPED_TRACE(share.address);
        EXPECT_EQ(read_text(share.served / "upload.txt"), "upload");
        EXPECT_EQ(read_text(share.served / "moved.txt"), "moved");
        for (const fs::directory_entry& entry : fs::directory_iterator(share.served))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".vorna-work-")) << entry.path();
    }
}

} // namespace
} // namespace vorna::ui::e2e
