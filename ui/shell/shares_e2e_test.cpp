// The real program on a WebDAV share of its own loopback server, mounted as
// the desktop mounts it (gio and its FUSE bridge on a private session bus):
// a file is copied and another moved onto the share, and the window lists
// the share among its places by the name people know it by.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/scripted_explorer.h"
#include "testing/webdav_share.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

constexpr std::string_view scenario_text = R"({"steps": [
  {"op": "mkdir", "path": "$ROOT/up"},
  {"op": "write_file", "path": "$ROOT/up/upload.txt", "text": "upload"},
  {"op": "write_file", "path": "$ROOT/up/moved.txt", "text": "moved"},
  {"op": "navigate", "path": "$ROOT/up"},
  {"op": "reload"},
  {"op": "select", "name": "upload.txt"},
  {"op": "command", "command": "copy"},
  {"op": "navigate", "path": "@SHARE@"},
  {"op": "reload"},
  {"op": "command", "command": "paste"},
  {"op": "wait_exists", "path": "@SHARE@/upload.txt"},
  {"op": "wait_jobs"},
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
  {"op": "expect", "lang": "en", "sidebar_has": ["dav on 127.0.0.1"],
   "volume_ejectable": {"path": "@SHARE@", "value": true},
   "screen_text": ["dav on 127.0.0.1", "upload.txt", "moved.txt"]}
]})";

TEST_F(ScriptedExplorer, FilesAreCopiedAndMovedOntoAWebdavShareThatTheWindowListsByItsName) {
    vorna::testing::WebdavShare share(temp / "share");
    ASSERT_EQ(share.failure(), "");
    const fs::path scenario = temp / "shares.json";
    std::ofstream(scenario) << replaced(std::string(scenario_text), "@SHARE@", share.share().string());
    const fs::path result = temp / "shares-result.json";
    RunningChild program = launch({start.string()}, {"VORNA_UI_SCRIPT=" + scenario.string(),
                                                     "VORNA_UI_RESULT=" + result.string()});
    const ScenarioResult run = finish_scenario(program, result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    EXPECT_EQ(read_text(share.served_share() / "upload.txt"), "upload");
    EXPECT_EQ(read_text(share.served_share() / "moved.txt"), "moved");
    EXPECT_EQ(read_text(start / "up/upload.txt"), "upload");
    EXPECT_FALSE(fs::exists(start / "up/moved.txt"));
    for (const fs::directory_entry& entry : fs::directory_iterator(share.served_share()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vorna-work-")) << entry.path();
}

} // namespace
} // namespace vorna::ui::e2e
