// The program on a real Wayland compositor: with WAYLAND_DISPLAY set it opens
// its window there, drawn with its own decorations, and a click on the
// title bar's close button ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/json/json_reader.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "test_support/weston.h"

namespace vorna::ui {
namespace {

using namespace std::chrono_literals;

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The centre of an element in window coordinates, from the window's accessibility dump.
std::optional<std::pair<int, int>> element_centre(const std::filesystem::path& dumps, const std::string& element_id) {
    for (const auto& entry : std::filesystem::directory_iterator(dumps)) {
        auto dump = core::json::parse_json_value(read_text(entry.path()));
        if (!dump || dump->find("nodes") == nullptr) continue;
        for (const auto& node : dump->find("nodes")->as_array()) {
            const auto* id = node.find("element_id");
            if (id == nullptr || !id->is_string() || id->as_string() != element_id) continue;
            const auto& b = node.find("bounds")->as_array();
            return std::pair{static_cast<int>(b[0].as_double() + b[2].as_double() / 2),
                             static_cast<int>(b[1].as_double() + b[3].as_double() / 2)};
        }
    }
    return std::nullopt;
}

TEST(ExplorerOnWayland, OpensDrawsWithItsOwnDecorationsAndClosesFromItsTitleBar) {
    vorna::testing::TempFolder temp;
    auto weston = vorna::testing::Weston::start(temp.path(), {.width = 1280, .height = 800});
    ASSERT_TRUE(weston) << weston.error();
    std::filesystem::create_directories(temp / "home");
    std::filesystem::create_directories(temp / "dumps");
    std::filesystem::create_directories(temp / "shots");

    vorna::testing::ChildOptions options;
    options.time_limit = 60s;
    options.extra_environment = (*weston)->client_environment();
    for (std::string entry : std::vector<std::string>{"DISPLAY=", "HOME=" + (temp / "home").string(), "VORNA_DATA_DIR=" + (temp / "data").string(),
                              "KELV_ACCESSIBILITY_DUMP=" + (temp / "dumps").string(), "VORNA_LANG=en",
                              "ASAN_OPTIONS=detect_leaks=0", "TMPDIR=" + temp.path().string()}) {
        options.extra_environment.push_back(entry);
    }
    auto program = vorna::testing::RunningChild::start({VORNA_EXPLORER_PATH}, options, (temp / "output.txt").string());
    ASSERT_GT(program.pid(), 0);

    std::optional<std::pair<int, int>> close;
    for (auto deadline = std::chrono::steady_clock::now() + 30s; !close && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(100ms)) {
        close = element_centre(temp / "dumps", "csd-close");
    }
    ASSERT_TRUE(close) << read_text(temp / "output.txt");
    // The kiosk shell fills the output with the window, so its close button sits in the top-right corner.
    EXPECT_GT(close->first, 1200);
    EXPECT_LT(close->second, 40);

    auto shot = (*weston)->screenshot(temp / "shots");
    ASSERT_TRUE(shot) << shot.error();
    EXPECT_GT(std::filesystem::file_size(*shot), 1000u);

    ASSERT_TRUE((*weston)->click(close->first, close->second));
    auto ended = program.wait(20s);
    ASSERT_TRUE(ended.exit_code) << "still running after the close click";
    EXPECT_EQ(*ended.exit_code, 0);
}

} // namespace
} // namespace vorna::ui
