// The real program on a private X server: it opens its window, takes keys,
// hands a second launch's request to the running instance, and ends as the
// stop rules say. Driven from outside with xdotool, as a user would.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/json/json_reader.h"
#include "core/workspace/workspace_json.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace std::chrono_literals;
using vorna::testing::ChildOptions;
using vorna::testing::RunningChild;
using vorna::testing::run_child;
using namespace vorna::ui::e2e;

TEST_F(ExplorerOnX11, OpensItsWindowTakesKeysAndTakesOverASecondLaunch) {
    RunningChild program = launch({(start / "inner").string()});
    ASSERT_GT(program.pid(), 0);

    // A first run: no indexed folder and no search panel beside the program, yet the window opens.
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    EXPECT_NE(xprop(*window, "WM_CLASS").find("\"net.quorvantelis.vorna.explorer\""), std::string::npos);
    EXPECT_NE(xprop(*window, "_NET_WM_NAME").find("\"Vorna Explorer\""), std::string::npos);

    // What the window shows: its accessibility tree, and the frame it presented.
    std::string dump;
    EXPECT_TRUE(eventually([&] {
        for (const auto& entry : std::filesystem::directory_iterator(temp / "dumps")) dump = read_text(entry.path());
        return dump.find("\"element_id\":\"explorer\"") != std::string::npos;
    })) << dump;
    std::optional<vorna::testing::GrabbedImage> image;
    EXPECT_TRUE(eventually([&] {
        auto grabbed = vorna::testing::grab_window(server->display(), *window);
        if (grabbed) image = std::move(*grabbed);
        return image && image->rgb(image->width / 2, image->height / 2) == 0xFFFFFF;
    })) << "the window never showed its white background";
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1180);
    EXPECT_EQ(image->height, 760);
    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS")) {
        (void)vorna::testing::write_png(std::filesystem::path(shots) / "explorer-first-window.png", *image);
    }

    // Alt+Up goes to the enclosing folder, and the window saves where it is.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(*window)}));
    ASSERT_TRUE(xdotool({"key", "alt+Up"}));
    EXPECT_TRUE(eventually([&] {
        auto panes = saved_panes();
        return panes && current_folder(panes->front()) == start.string();
    })) << read_text(temp / "data" / "explorer" / "workspace.json");

    // The new-tab button of the tab strip, clicked with the pointer.
    std::optional<std::pair<int, int>> new_tab;
    ASSERT_TRUE(eventually([&] { return (new_tab = element_centre("tab:new")).has_value(); }));
    ASSERT_TRUE(xdotool({"mousemove", "--window", std::to_string(*window), std::to_string(new_tab->first),
                         std::to_string(new_tab->second), "click", "1"}));
    EXPECT_TRUE(eventually([&] {
        auto panes = saved_panes();
        return panes && panes->front().tabs.size() == 2;
    })) << read_text(temp / "data" / "explorer" / "workspace.json");

    // A second launch hands its request over and ends; the window gets a tab for it.
    auto second = run_child({VORNA_EXPLORER_PATH, "reveal:" + (start / "note.txt").string()}, options());
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_TRUE(eventually([&] {
        auto panes = saved_panes();
        return panes && panes->front().tabs.size() == 3;
    })) << read_text(temp / "data" / "explorer" / "workspace.json");
    EXPECT_TRUE(eventually([&] { return shown_tabs() == 3; })) << "the strip shows the third tab";

    // Closing the window as a window manager would ends the program.
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    auto ended = program.wait(vorna::testing::event_patience);
    EXPECT_EQ(ended.exit_code, 0) << output();

    const std::string log = read_text(log_file());
    EXPECT_NE(log.find("[instance] stop watch launcher=None\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[instance] explorer: already running, notified=true, exiting\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[instance] second instance signal received payload=Some(\"reveal:" + (start / "note.txt").string() +
                       "\")\n"),
              std::string::npos)
        << log;
}

// An argument that reads as an option and names nothing is answered with the
// usage on standard error, before any window; one that names a folder opens it.
TEST_F(ExplorerOnX11, AnUnknownOptionIsAnsweredWithTheUsageAndOpensNoWindow) {
    for (const std::string argument : {"--help", "-x"}) {
        SCOPED_TRACE(argument);
        const auto run = run_child({VORNA_EXPLORER_PATH, argument}, options());
        EXPECT_FALSE(run.timed_out) << "a window opened";
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("Unknown option: " + argument + "\nUsage: vorna-explorer [folder or file]\n"))
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(temp / "data")) << "nothing of the program's data is made";
    }
    std::filesystem::create_directories(start / "-x");
    ChildOptions in_start = options();
    in_start.working_folder = start.string();
    RunningChild program = RunningChild::start({VORNA_EXPLORER_PATH, "-x"}, in_start, (temp / "output.txt").string());
    EXPECT_TRUE(window_of(program.pid())) << "a folder named like an option opens: " << output();
    EXPECT_TRUE(find_node([](const DumpNode& n) { return n.label == "Edit folder path: -x"; })) << output();
}

TEST_F(ExplorerOnX11, AScriptedRunThatIsNotIsolatedEndsBeforeAnyWindow) {
    const std::filesystem::path scenario = temp / "scenario.json";
    std::ofstream(scenario) << R"({"steps": [{"op": "require_isolated"}]})";
    // The start folder holds files: a scripted run may delete in it, so it must be empty.
    auto run = run_child({VORNA_EXPLORER_PATH, start.string()},
                         options({"VORNA_UI_SCRIPT=" + scenario.string(), "VORNA_UI_RESULT=" + (temp / "result.json").string()}));
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "VORNA_UI_SCRIPT: 격리 확인 실패: 시작 폴더가 비어 있지 않습니다\n");
    EXPECT_NE(read_text(temp / "result.json").find("\"ok\": false"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(temp / "data")) << "nothing of the program's data is made";
}

TEST_F(ExplorerOnX11, TheChromeOpensATabTakesATypedPathAndGoesBack) {
    std::filesystem::create_directories(temp / "home" / "Documents" / "typed here");
    RunningChild program = launch({(start / "inner").string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);

    // The latest dump, once it holds what `ready` asks for.
    std::vector<DumpNode> nodes;
    const auto wait_for_dump = [&](const std::function<bool(const std::vector<DumpNode>&)>& ready) {
        return eventually([&] {
            nodes = latest_nodes();
            return ready(nodes);
        });
    };
    const auto find = [&](const std::function<bool(const DumpNode&)>& match) -> std::optional<DumpNode> {
        for (const DumpNode& node : nodes) {
            if (match(node)) return node;
        }
        return std::nullopt;
    };
    const auto click_at = [&](const DumpNode& node) {
        return xdotool({"mousemove", "--window", window_id, std::to_string(static_cast<int>(node.x + node.width / 2)),
                        std::to_string(static_cast<int>(node.y + node.height / 2))}) &&
               xdotool({"click", "1"});
    };
    const auto tab_count = [](const std::vector<DumpNode>& list) {
        return std::ranges::count_if(list, [](const DumpNode& node) { return node.role == "tab"; });
    };
    const auto saved_folder = [&] {
        auto panes = saved_panes();
        return panes ? current_folder(panes->front()) : std::string();
    };

    ASSERT_TRUE(wait_for_dump([&](const auto&) { return find(id_is("tab:new")) && find(id_is("nav:back")); }));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    ASSERT_TRUE(click_at(*find(id_is("tab:new"))));
    ASSERT_TRUE(wait_for_dump([&](const auto& list) { return tab_count(list) == 2; }));
    ASSERT_TRUE(eventually([&] {
        auto panes = saved_panes();
        return panes && panes->front().tabs.size() == 2;
    })) << read_text(temp / "data" / "explorer" / "workspace.json");
    const std::string new_tab_folder = saved_folder();

    // The current folder's crumb turns the address bar into a text field.
    const auto current_crumb = [](const DumpNode& node) { return node.label.starts_with("Edit folder path: "); };
    ASSERT_TRUE(wait_for_dump([&](const auto&) { return find(current_crumb).has_value(); }));
    ASSERT_TRUE(click_at(*find(current_crumb)));
    ASSERT_TRUE(wait_for_dump([&](const auto&) { return find(id_is("address:input")).has_value(); }));
    ASSERT_TRUE(xdotool({"type", "--delay", "5", " ~/Documents/typed here "}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    const std::string typed = (temp / "home" / "Documents" / "typed here").string();
    EXPECT_TRUE(eventually([&] { return saved_folder() == typed; }))
        << read_text(temp / "data" / "explorer" / "workspace.json");
    ASSERT_TRUE(wait_for_dump([&](const auto&) {
        const auto crumb = find(current_crumb);
        return crumb && crumb->label == "Edit folder path: typed here";
    }));
    EXPECT_TRUE(find([](const DumpNode& node) { return node.label == "Documents"; })) << "the crumbs follow";

    std::optional<vorna::testing::GrabbedImage> image;
    if (auto grabbed = vorna::testing::grab_window(server->display(), *window)) image = std::move(*grabbed);
    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS"); shots != nullptr && image) {
        (void)vorna::testing::write_png(std::filesystem::path(shots) / "explorer-chrome.png", *image);
    }

    ASSERT_TRUE(click_at(*find(id_is("nav:back"))));
    EXPECT_TRUE(eventually([&] { return saved_folder() == new_tab_folder; }))
        << read_text(temp / "data" / "explorer" / "workspace.json");
    auto panes = saved_panes();
    ASSERT_TRUE(panes);
    EXPECT_EQ(panes->front().tabs.size(), 2u);
    EXPECT_EQ(current_folder(core::Pane{.tabs = {panes->front().tabs.front()}, .active = 0}), (start / "inner").string())
        << "the first tab stays where it was";

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

TEST_F(ExplorerOnX11, ATerminationSignalQuitsADarkWindow) {
    RunningChild program = launch({start.string()}, {"VORNA_QUIT_ON_CLOSE=0", "VORNA_THEME=dark"});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    // VORNA_THEME=dark: the window draws with the dark palette.
    EXPECT_TRUE(eventually([&] {
        auto image = vorna::testing::grab_window(server->display(), *window);
        if (!image) return false;
        const std::uint32_t centre = image->rgb(image->width / 2, image->height / 2);
        return (centre >> 16) < 0x40 && ((centre >> 8) & 0xFF) < 0x40 && (centre & 0xFF) < 0x40;
    }));
    ::kill(program.pid(), SIGTERM);
    auto ended = program.wait(vorna::testing::event_patience);
    EXPECT_EQ(ended.exit_code, 0) << output();
    EXPECT_NE(read_text(log_file()).find("[instance] stop Signal(15) quit\n"), std::string::npos);
}

TEST_F(ExplorerOnX11, TheLaunchersExitQuitsWhenNothingHoldsTheProgram) {
    // The launcher's end of the lifeline pipe stays here; the program inherits the other end.
    int lifeline[2];
    ASSERT_EQ(::pipe(lifeline), 0);
    ::fcntl(lifeline[1], F_SETFD, FD_CLOEXEC);
    struct stat pipe_status {};
    ASSERT_EQ(::fstat(lifeline[0], &pipe_status), 0);
    const std::string description = std::to_string(::getpid()) + ":" + std::to_string(lifeline[0]) + ":" +
                                    std::to_string(pipe_status.st_dev) + ":" + std::to_string(pipe_status.st_ino) + ":" +
                                    std::to_string(pipe_status.st_ctim.tv_sec) + ":" +
                                    std::to_string(pipe_status.st_ctim.tv_nsec);
    RunningChild program = launch({start.string()}, {"VORNA_LAUNCHER_LIFELINE=" + description});
    ::close(lifeline[0]);
    ASSERT_TRUE(window_of(program.pid())) << output();

    ::close(lifeline[1]);
    auto ended = program.wait(vorna::testing::event_patience);
    EXPECT_EQ(ended.exit_code, 0) << output();
    const std::string log = read_text(log_file());
    EXPECT_EQ(log.find("[instance] stop watch launcher=None"), std::string::npos) << log;
    EXPECT_NE(log.find("[instance] stop LauncherExited Quit\n"), std::string::npos) << log;
}

TEST_F(ExplorerOnX11, TheListingSwitchesModesOpensAFolderAndRenamesInPlace) {
    // A prepared folder: a subfolder holding two files and a picture.
    const std::filesystem::path photos = start / "photos";
    std::filesystem::create_directories(photos);
    std::ofstream(photos / "alpha.txt") << "a";
    std::ofstream(photos / "beta.txt") << "b";
    // Enough files for a second row of tiles.
    for (int i = 1; i <= 11; ++i) std::ofstream(photos / ("z" + std::to_string(10 + i) + ".txt")) << i;
    vorna::testing::GrabbedImage picture{.width = 48, .height = 32, .bgrx = {}};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            picture.bgrx.insert(picture.bgrx.end(), {std::uint8_t(x * 5), std::uint8_t(y * 7), 200, 0});
        }
    }
    ASSERT_TRUE(vorna::testing::write_png(photos / "colours.png", picture));

    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);

    std::vector<DumpNode> nodes;
    const auto wait_for_dump = [&](const std::function<bool()>& ready) {
        return eventually([&] {
            nodes = latest_nodes();
            return ready();
        });
    };
    const auto find = [&](const std::function<bool(const DumpNode&)>& match) -> std::optional<DumpNode> {
        for (const DumpNode& node : nodes) {
            if (match(node)) return node;
        }
        return std::nullopt;
    };
    const auto row_named = [](std::string name) {
        return [name](const DumpNode& node) { return node.role == "row" && node.label == name; };
    };
    const auto point_at = [&](const DumpNode& node) {
        return xdotool({"mousemove", "--window", window_id, std::to_string(static_cast<int>(node.x + node.width / 2)),
                        std::to_string(static_cast<int>(node.y + node.height / 2))});
    };
    const auto click_at = [&](const DumpNode& node) { return point_at(node) && xdotool({"click", "1"}); };
    const auto saved_folder = [&] {
        auto panes = saved_panes();
        return panes ? current_folder(panes->front()) : std::string();
    };

    // Details first: a row per entry.
    ASSERT_TRUE(wait_for_dump([&] { return find(id_is("rows")) && find(row_named("photos")); }));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));

    // The status bar's buttons and the View menu switch modes.
    ASSERT_TRUE(click_at(*find(id_is("status:view:icons"))));
    ASSERT_TRUE(wait_for_dump([&] { return find(id_is("grid")) && find(id_is("tile:0")); }));
    ASSERT_TRUE(click_at(*find(id_is("cmd:view"))));
    ASSERT_TRUE(wait_for_dump([&] { return find(id_is("dropdown:view:list")).has_value(); }));
    ASSERT_TRUE(click_at(*find(id_is("dropdown:view:list"))));
    ASSERT_TRUE(wait_for_dump([&] { return find(id_is("simple")) && !find(id_is("grid")); }));
    ASSERT_TRUE(click_at(*find(id_is("status:view:details"))));
    ASSERT_TRUE(wait_for_dump([&] { return find(id_is("rows")) && find(row_named("photos")); }));

    // A double click opens the subfolder.
    ASSERT_TRUE(point_at(*find(row_named("photos"))));
    ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    EXPECT_TRUE(eventually([&] { return saved_folder() == photos.string(); }))
        << read_text(temp / "data" / "explorer" / "workspace.json");
    ASSERT_TRUE(wait_for_dump([&] { return find(row_named("alpha.txt")).has_value(); }));

    // Down selects the first row; Shift+F2 renames it in place with its stem selected.
    ASSERT_TRUE(xdotool({"key", "Down"}));
    ASSERT_TRUE(wait_for_dump([&] {
        const auto row = find(id_is("row:0"));
        return row && row->label == "alpha.txt" && row->has_state("selected");
    }));
    ASSERT_TRUE(xdotool({"key", "shift+F2"}));
    ASSERT_TRUE(wait_for_dump([&] { return find(id_is("rename-field")).has_value(); }));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "omega"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(photos / "omega.txt"); }));
    EXPECT_FALSE(std::filesystem::exists(photos / "alpha.txt"));

    // The icons grid, with the picture's thumbnail.
    ASSERT_TRUE(wait_for_dump([&] { return find(id_is("status:view:icons")).has_value(); }));
    ASSERT_TRUE(click_at(*find(id_is("status:view:icons"))));
    ASSERT_TRUE(wait_for_dump([&] { return find(id_is("grid")) && find(id_is("tile:2")); }));
    std::optional<vorna::testing::GrabbedImage> image;
    EXPECT_TRUE(eventually([&] {
        nodes = latest_nodes();
        auto grabbed = vorna::testing::grab_window(server->display(), *window);
        if (!grabbed) return false;
        image = std::move(*grabbed);
        // The thumbnail's own colours show inside its tile.
        const std::optional<DumpNode> tile = find(row_named("colours.png"));
        if (!tile) return false;
        for (int y = static_cast<int>(tile->y); y < static_cast<int>(tile->y + tile->height); ++y) {
            for (int x = static_cast<int>(tile->x); x < static_cast<int>(tile->x + tile->width); ++x) {
                const std::uint32_t c = image->rgb(x, y);
                const std::uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
                if (r >= 190 && r <= 210 && g < 150 && b >= 100) return true;
            }
        }
        return false;
    })) << "the picture's thumbnail never showed";
    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS"); shots != nullptr && image) {
        (void)vorna::testing::write_png(std::filesystem::path(shots) / "explorer-icons-grid.png", *image);
    }

    // Down and Up in the grid go a row: to the tile under the one selected, and back.
    const DumpNode first = *find(id_is("tile:0"));
    std::size_t columns = 1;
    for (std::optional<DumpNode> next; (next = find(id_is("tile:" + std::to_string(columns)))) && next->y == first.y;) ++columns;
    const auto tile_selected = [&](std::size_t index) {
        return wait_for_dump([&] {
            const auto tile = find(id_is("tile:" + std::to_string(index)));
            return tile && tile->has_state("selected");
        });
    };
    ASSERT_TRUE(click_at(first));
    ASSERT_TRUE(tile_selected(0));
    ASSERT_TRUE(xdotool({"key", "Down"}));
    EXPECT_TRUE(tile_selected(columns)) << "the tile below, " << columns << " on";
    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS")) {
        if (auto grabbed = vorna::testing::grab_window(server->display(), *window)) {
            (void)vorna::testing::write_png(std::filesystem::path(shots) / "explorer-icons-grid-down.png", *grabbed);
        }
    }
    ASSERT_TRUE(xdotool({"key", "Up"}));
    EXPECT_TRUE(tile_selected(0));

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

// A folder of previews: 50 pictures each of one colour, three short videos
// made here by ffmpeg and a desktop file whose icon comes from a hicolor
// theme of the test's own.
struct PreviewFolder {
    static constexpr int pictures = 50;
    static std::uint32_t picture_rgb(int i) { return 0xE00090u | std::uint32_t(0x10 + i * 3) << 8; }
    static constexpr std::uint32_t icon_rgb = 0xF020D0;

    static vorna::testing::GrabbedImage solid(int width, int height, std::uint32_t rgb) {
        vorna::testing::GrabbedImage image{.width = width, .height = height, .bgrx = {}};
        for (int i = 0; i < width * height; ++i) {
            image.bgrx.insert(image.bgrx.end(), {std::uint8_t(rgb), std::uint8_t(rgb >> 8), std::uint8_t(rgb >> 16), 0});
        }
        return image;
    }
    static std::string picture_name(int i) { return fmt::format("p{:02}.png", i); }

    static void make(const std::filesystem::path& folder, const std::filesystem::path& data_dirs) {
        std::filesystem::create_directories(folder);
        for (int i = 0; i < pictures; ++i) {
            ASSERT_TRUE(vorna::testing::write_png(folder / picture_name(i), solid(64, 48, picture_rgb(i))));
        }
        for (const auto& [name, seconds] : {std::pair{"b-clip.mp4", "1.5"}, {"c-clip.mp4", "2.5"}, {"d-clip.mp4", "3.5"}}) {
            const auto made = run_child({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         std::string("testsrc=size=64x48:rate=10:duration=") + seconds,
                                         (folder / name).string()},
                                        {.time_limit = std::chrono::seconds(60)});
            ASSERT_EQ(made.exit_code, 0) << made.err;
        }
        const auto icons = data_dirs / "icons/hicolor/48x48/apps";
        std::filesystem::create_directories(icons);
        ASSERT_TRUE(vorna::testing::write_png(icons / "vorna-fixture-app.png", solid(48, 48, icon_rgb)));
        std::ofstream(folder / "a-app.desktop") << "[Desktop Entry]\nType=Application\nName=Fixture\nIcon=vorna-fixture-app\n";
    }
};

// Whether a pixel within the box is near the colour.
bool shows_colour(const vorna::testing::GrabbedImage& image, const DumpNode& box, std::uint32_t rgb) {
    const auto near = [](std::uint32_t a, std::uint32_t b, int shift) {
        return std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) <= 6;
    };
    for (int y = std::max(0, int(box.y)); y < std::min(image.height, int(box.y + box.height)); ++y) {
        for (int x = std::max(0, int(box.x)); x < std::min(image.width, int(box.x + box.width)); ++x) {
            const std::uint32_t c = image.rgb(x, y);
            if (near(c, rgb, 16) && near(c, rgb, 8) && near(c, rgb, 0)) return true;
        }
    }
    return false;
}

TEST_F(ExplorerOnX11, TheIconsViewShowsThumbnailsVideoLengthsAndAnApplicationIcon) {
    const std::filesystem::path media = start / "media";
    PreviewFolder::make(media, temp / "system");
    RunningChild program = launch({media.string()}, {"XDG_DATA_DIRS=" + (temp / "system").string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);
    std::vector<DumpNode> nodes;
    const auto find = [&](const std::function<bool(const DumpNode&)>& match) -> std::optional<DumpNode> {
        for (const DumpNode& node : nodes) {
            if (match(node)) return node;
        }
        return std::nullopt;
    };
    const auto tile_named = [](std::string name) {
        return [name](const DumpNode& node) { return node.role == "row" && node.label == name; };
    };
    ASSERT_TRUE(eventually([&] {
        nodes = latest_nodes();
        return find(id_is("status:view:icons")).has_value() && find(tile_named("a-app.desktop")).has_value();
    }));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    const DumpNode icons = *find(id_is("status:view:icons"));
    ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, std::to_string(int(icons.x + icons.width / 2)),
                         std::to_string(int(icons.y + icons.height / 2)), "click", "1"}));

    // Every video's length under its tile, as the worker finds it.
    std::vector<std::string> lengths;
    EXPECT_TRUE(eventually([&] {
        nodes = latest_nodes();
        lengths.clear();
        for (const DumpNode& node : nodes) {
            if (node.element_id.starts_with("tile-duration:")) lengths.push_back(node.label);
        }
        std::ranges::sort(lengths);
        return find(id_is("grid")) && lengths == std::vector<std::string>{"0:01", "0:02", "0:03"};
    })) << fmt::format("{}", fmt::join(lengths, ", ")) << output();

    // Every picture tile wholly in view shows its own colour, not the
    // placeholder glyph, and the desktop file shows its theme's icon.
    std::optional<vorna::testing::GrabbedImage> image;
    std::vector<std::string> waiting;
    int checked = 0;
    EXPECT_TRUE(eventually([&] {
        nodes = latest_nodes();
        auto grabbed = vorna::testing::grab_window(server->display(), *window);
        if (!grabbed) return false;
        image = std::move(*grabbed);
        const std::optional<DumpNode> grid = find(id_is("grid"));
        if (!grid) return false;
        waiting.clear();
        checked = 0;
        for (int i = 0; i < PreviewFolder::pictures; ++i) {
            const std::optional<DumpNode> tile = find(tile_named(PreviewFolder::picture_name(i)));
            if (!tile || tile->y < grid->y || tile->y + tile->height > grid->y + grid->height) continue;
            ++checked;
            if (!shows_colour(*image, *tile, PreviewFolder::picture_rgb(i))) waiting.push_back(tile->label);
        }
        const std::optional<DumpNode> app = find(tile_named("a-app.desktop"));
        if (!app || !shows_colour(*image, *app, PreviewFolder::icon_rgb)) waiting.push_back("a-app.desktop");
        return checked >= 10 && waiting.empty();
    })) << checked << " pictures in view; still placeholders: " << fmt::format("{}", fmt::join(waiting, ", "));
    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS"); shots != nullptr && image) {
        (void)vorna::testing::write_png(std::filesystem::path(shots) / "explorer-previews.png", *image);
    }

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

// The scenario steps that wait for a thumbnail and an application icon,
// on the same folder.
TEST_F(ExplorerOnX11, AScenarioWaitsForAThumbnailAndAnApplicationIcon) {
    const std::filesystem::path media = start / "media";
    PreviewFolder::make(media, temp / "system");
    const std::filesystem::path scenario = temp / "scenario.json";
    std::ofstream(scenario) << R"({"steps": [{"op": "set_mode", "mode": "icons"},
        {"op": "wait_thumbnail", "name": "p07.png"}, {"op": "wait_app_icon", "name": "a-app.desktop"}]})";
    const std::filesystem::path result = temp / "result.json";
    auto run = run_child({VORNA_EXPLORER_PATH, media.string()},
                         options({"VORNA_UI_SCRIPT=" + scenario.string(), "VORNA_UI_RESULT=" + result.string(),
                                  "XDG_DATA_DIRS=" + (temp / "system").string()}));
    const std::string written = read_text(result);
    EXPECT_EQ(run.exit_code, 0) << run.err << written;
    EXPECT_NE(written.find("\"ok\": true"), std::string::npos) << written;
    EXPECT_EQ(written.find("\"ok\": false"), std::string::npos) << written;
    EXPECT_NE(written.find("p07.png"), std::string::npos) << written;
}

} // namespace
} // namespace vorna::ui
