// The real program on a private X server indexes a folder the settings gained
// while it ran: "cmd:index" arrives as the settings panel sends it, the status
// bar goes through the run to the indexed count, the progress file appears in
// the data folder and the finished run is announced once.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/stores/index_progress.h"
#include "platform/app_env/single_instance.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

TEST_F(ExplorerOnX11, ASettingsChangeIndexesTheNamedFolderAndAnnouncesItOnce) {
    const fs::path docs = temp / "docs";
    for (int i = 0; i < 200; ++i) temp.write_file("docs/note-" + std::to_string(i) + ".txt", "searchable words " + std::to_string(i));
    const fs::path notices = temp / "notices.jsonl";
    RunningChild program = launch({start.string()}, {"VORNA_NOTIFY_LOG=" + notices.string()});
    ASSERT_TRUE(window_of(program.pid())) << output();

    const auto index_line = [](const DumpNode& node) { return node.element_id == "status:index"; };
    const auto line_is = [&](std::string_view text) {
        return [&, text](const DumpNode& node) { return index_line(node) && node.label == text; };
    };
    ASSERT_TRUE(find_node(line_is("Choose indexed folders to search document contents too"))) << output();

    // The settings panel names the folder and tells the running program.
    temp.write_file("data/explorer/index-settings.json", "{\"folders\": [\"" + docs.string() + "\"]}");
    const fs::path instances = temp / ("vorna-single-" + std::to_string(::getuid()));
    ASSERT_TRUE(eventually([&] {
        return platform::send_to_role(instances, platform::InstanceRole::explorer, temp / "data", "cmd:index");
    }));

    // Every line the status bar showed on the way, until the count.
    std::set<std::string> seen;
    ASSERT_TRUE(eventually([&] {
        for (const DumpNode& node : latest_nodes()) {
            if (index_line(node)) seen.insert(node.label);
        }
        return seen.contains("Indexed · 200 files");
    })) << output();
    const bool went_through = seen.contains("Finding documents to index") ||
                              std::any_of(seen.begin(), seen.end(), [](const std::string& line) {
                                  return line.starts_with("Indexing · ") || line.starts_with("Updating index");
                              });
    EXPECT_TRUE(went_through) << "only the end was shown";

    const fs::path progress = temp / "data" / "explorer" / core::progress_file_name(static_cast<std::uint32_t>(program.pid()), 1);
    ASSERT_TRUE(eventually([&] {
        const std::optional<core::ProgressFile> file = core::load_progress_file(progress);
        return file && file->folders.size() == 1 && file->folders[0].progress.state == core::ProgressState::done;
    })) << output();
    EXPECT_EQ(core::load_progress_file(progress)->folders[0].path, docs.string());

    ASSERT_TRUE(eventually([&] { return read_text(notices).ends_with("\n"); })) << output();
    EXPECT_EQ(read_text(notices),
              "{\"title\":\"Vorna indexing finished\",\"body\":\"200 files in docs can now be searched by content.\"}\n");

    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

} // namespace
} // namespace vorna::ui
