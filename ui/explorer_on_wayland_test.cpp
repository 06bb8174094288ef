// The program on a real Wayland compositor: with WAYLAND_DISPLAY set it opens
// its window there, drawn with its own decorations; a click on the title
// bar's close button ends it, and a path typed into the address bar (keys
// from the X server weston runs in) takes it to that folder.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "test_support/weston.h"
#include "kelv/testing/png_reader.h"
#include "testing/cursor_theme.h"
#include "testing/explorer_on_x11.h"
#include "testing/fake_portal.h"

namespace vorna::ui {
namespace {

using namespace std::chrono_literals;
using e2e::DumpNode;
using e2e::eventually;
using e2e::read_text;

class ExplorerOnWeston : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = vorna::testing::Weston::start(temp.path(), {.width = 1280, .height = 800});
        ASSERT_TRUE(started) << started.error();
        weston = std::move(*started);
        for (const char* folder : {"home", "dumps", "shots", "start"}) std::filesystem::create_directories(temp / folder);
    }

    vorna::testing::RunningChild launch(std::vector<std::string> arguments) {
        vorna::testing::ChildOptions options;
        options.time_limit = vorna::testing::event_patience;
        options.extra_environment = weston->client_environment();
        for (const std::string& entry : std::vector<std::string>{"DISPLAY=", "HOME=" + (temp / "home").string(), "VORNA_DATA_DIR=" + (temp / "data").string(),
              "KELV_ACCESSIBILITY_DUMP=" + (temp / "dumps").string(), "VORNA_LANG=en", "VORNA_DEV_NO_STARTUP_OFFER=1",
              "ASAN_OPTIONS=detect_leaks=0", "TMPDIR=" + temp.path().string()}) {
            options.extra_environment.push_back(entry);
        }
        options.extra_environment.insert(options.extra_environment.end(), more_environment.begin(),
                                         more_environment.end());
        arguments.insert(arguments.begin(), VORNA_EXPLORER_PATH);
        return vorna::testing::RunningChild::start(arguments, options, (temp / "output.txt").string());
    }
    std::optional<DumpNode> wait_for(const std::function<bool(const DumpNode&)>& match) {
        return e2e::wait_for_dump_node(temp / "dumps", match);
    }
    static std::function<bool(const DumpNode&)> by_id(std::string id) {
        return [id](const DumpNode& node) { return node.element_id == id; };
    }
    bool click(const DumpNode& node) {
        return weston->click(static_cast<int>(node.x + node.width / 2), static_cast<int>(node.y + node.height / 2));
    }
    std::string saved_folder() {
        auto value = core::json::parse_json_value(read_text(temp / "data" / "explorer" / "workspace.json"));
        if (!value || value->find("panes") == nullptr) return {};
        auto panes = core::json::read_json<std::vector<core::Pane>>(*value->find("panes"));
        if (!panes || panes->empty()) return {};
        const auto& pane = panes->front();
        const auto* folder = std::get_if<core::Location::Folder>(&pane.tabs.at(pane.active).current().place);
        return folder ? folder->path : std::string();
    }
    std::string output() const { return read_text(temp / "output.txt"); }

    // The RGB colour at output point (x, y) of a fresh screenshot; none when none could be taken.
    std::optional<std::uint32_t> shown_color(int x, int y) {
        const auto folder = temp / "shots" / std::to_string(++shots_taken);
        std::filesystem::create_directories(folder);
        auto shot = weston->screenshot(folder);
        if (!shot) return std::nullopt;
        auto picture = kelv::read_png(*shot);
        if (!picture || x >= picture->width || y >= picture->height) return std::nullopt;
        const auto* pixel = &picture->rgba[(static_cast<std::size_t>(y) * picture->width + x) * 4];
        return (std::uint32_t{pixel[0]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[2];
    }
    void choose_theme(const std::string& theme) {
        std::filesystem::create_directories(temp / "data");
        const auto staged = temp / "data" / "settings.json.new";
        std::ofstream(staged) << "{\"theme\": \"" << theme << "\"}\n";
        std::filesystem::rename(staged, temp / "data" / "settings.json");
    }

    vorna::testing::TempFolder temp;
    std::unique_ptr<vorna::testing::Weston> weston;
    std::vector<std::string> more_environment; // for the program, after the usual entries
    int shots_taken = 0;
};

TEST_F(ExplorerOnWeston, OpensDrawsWithItsOwnDecorationsAndClosesFromItsTitleBar) {
    auto program = launch({});
    ASSERT_GT(program.pid(), 0);
    auto close = wait_for(by_id("csd-close"));
    ASSERT_TRUE(close) << output();
    // The kiosk shell fills the output with the window, so its close button sits in the top-right corner.
    EXPECT_GT(close->x + close->width / 2, 1200);
    EXPECT_LT(close->y + close->height / 2, 40);

    auto shot = weston->screenshot(temp / "shots");
    ASSERT_TRUE(shot) << shot.error();
    EXPECT_GT(std::filesystem::file_size(*shot), 1000u);

    ASSERT_TRUE(click(*close));
    auto ended = program.wait(vorna::testing::event_patience);
    ASSERT_TRUE(ended.exit_code) << "still running after the close click";
    EXPECT_EQ(*ended.exit_code, 0);
}

// On a desktop shell, which places and resizes windows: a drag from the frame's
// bottom-right corner and one from its left edge resize the window by the drag.
TEST(ExplorerOnWestonDesktop, DraggingTheFramesCornerOrEdgeResizesTheWindow) {
    vorna::testing::TempFolder temp;
    auto started = vorna::testing::Weston::start(temp.path(), {.width = 1280, .height = 800, .shell = "desktop-shell.so"});
    ASSERT_TRUE(started) << started.error();
    const std::unique_ptr<vorna::testing::Weston> weston = std::move(*started);
    for (const char* folder : {"home", "dumps", "before", "after"}) std::filesystem::create_directories(temp / folder);
    const auto screen = [&](const char* folder) -> std::optional<kelv::Picture> {
        auto shot = weston->screenshot(temp / folder);
        if (!shot) return std::nullopt;
        return kelv::read_png(*shot);
    };
    // The desktop before the window, to find the window by what it changed. The
    // pointer stays outside, and the shell's panel (its clock) is not looked at.
    ASSERT_TRUE(weston->move_pointer(1280 + 20, 800 + 20));
    // The shell fades the desktop in: it is the desktop once two grabs agree.
    std::optional<kelv::Picture> desktop;
    ASSERT_TRUE(e2e::eventually([&] {
        std::optional<kelv::Picture> now = screen("before");
        for (const auto& entry : std::filesystem::directory_iterator(temp / "before")) std::filesystem::remove(entry);
        const bool settled = now && desktop && now->rgba == desktop->rgba;
        desktop = std::move(now);
        return settled;
    }));
    const auto pixel = [](const kelv::Picture& picture, int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 4;
        return std::array{picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]};
    };
    constexpr int panel_height = 32; // the desktop shell's panel along the top

    vorna::testing::ChildOptions options;
    options.time_limit = vorna::testing::event_patience;
    options.extra_environment = weston->client_environment();
    for (std::string entry : {std::string("DISPLAY="), "HOME=" + (temp / "home").string(), "VORNA_DATA_DIR=" + (temp / "data").string(),
                              "KELV_ACCESSIBILITY_DUMP=" + (temp / "dumps").string(), std::string("VORNA_LANG=en"),
                              std::string("VORNA_DEV_NO_STARTUP_OFFER=1"), std::string("ASAN_OPTIONS=detect_leaks=0"),
                              "TMPDIR=" + temp.path().string()})
        options.extra_environment.push_back(std::move(entry));
    auto program = vorna::testing::RunningChild::start({VORNA_EXPLORER_PATH, (temp / "home").string()}, options,
                                                       (temp / "output.txt").string());
    const auto window_size = [&]() -> std::optional<std::pair<int, int>> {
        for (const DumpNode& node : e2e::dumped_nodes(temp / "dumps")) {
            if (node.element_id == "explorer")
                return std::pair{static_cast<int>(node.width), static_cast<int>(node.height)};
        }
        return std::nullopt;
    };
    std::optional<std::pair<int, int>> size;
    ASSERT_TRUE(e2e::eventually([&] { return (size = window_size()).has_value(); })) << read_text(temp / "output.txt");

    // The window is the box of pixels that differ from the desktop, once it is drawn whole.
    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    Box seen;
    const auto window_box = [&]() -> std::optional<Box> {
        const auto now = screen("after");
        for (const auto& entry : std::filesystem::directory_iterator(temp / "after")) std::filesystem::remove(entry);
        if (!now || now->width != desktop->width || now->height != desktop->height) return std::nullopt;
        Box box{now->width, now->height, -1, -1};
        for (int y = panel_height; y < now->height; ++y) {
            for (int x = 0; x < now->width; ++x) {
                if (pixel(*now, x, y) == pixel(*desktop, x, y)) continue;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
            }
        }
        seen = box;
        if (box.right - box.left + 1 != size->first || box.bottom - box.top + 1 != size->second) return std::nullopt;
        return box;
    };
    std::optional<Box> box;
    ASSERT_TRUE(e2e::eventually([&] { return (box = window_box()).has_value(); }))
        << "no box of " << size->first << "x" << size->second << " on the screen: " << seen.left << "," << seen.top
        << " to " << seen.right << "," << seen.bottom;

    const auto drag = [&](int x, int y, int dx, int dy) {
        if (!weston->move_pointer(x, y) || !weston->xdotool({"mousedown", "1"})) return false;
        for (int step = 1; step <= 4; ++step) {
            if (!weston->xdotool({"mousemove", std::to_string(x + dx * step / 4), std::to_string(y + dy * step / 4)}))
                return false;
        }
        return weston->xdotool({"mouseup", "1"});
    };
    const auto size_becomes = [&](int width, int height) {
        return e2e::eventually([&] {
            const auto now = window_size();
            return now && std::abs(now->first - width) <= 2 && std::abs(now->second - height) <= 2;
        });
    };
    const std::pair<int, int> first = *size;
    ASSERT_TRUE(drag(box->right - 1, box->bottom - 1, -120, -80));
    EXPECT_TRUE(size_becomes(first.first - 120, first.second - 80)) << "the corner drag resized nothing";
    ASSERT_TRUE(drag(box->left + 1, (box->top + box->bottom) / 2, 60, 0));
    EXPECT_TRUE(size_becomes(first.first - 180, first.second - 80)) << "the left edge's drag resized nothing";

    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << read_text(temp / "output.txt");
}

TEST_F(ExplorerOnWeston, APathTypedIntoTheAddressBarIsWhereTheWindowGoes) {
    std::filesystem::create_directories(temp / "home" / "Documents" / "typed here");
    auto program = launch({(temp / "start").string()});
    ASSERT_GT(program.pid(), 0);

    // The current folder's crumb turns the address bar into a text field.
    const auto crumb = wait_for([](const DumpNode& node) { return node.label == "Edit folder path: start"; });
    ASSERT_TRUE(crumb) << output();
    ASSERT_TRUE(click(*crumb));
    ASSERT_TRUE(wait_for(by_id("address:input")));
    ASSERT_TRUE(weston->xdotool({"type", "--delay", "20", " ~/Documents/typed here "}));
    ASSERT_TRUE(weston->xdotool({"key", "Return"}));
    const std::string typed = (temp / "home" / "Documents" / "typed here").string();
    EXPECT_TRUE(eventually([&] { return saved_folder() == typed; }))
        << read_text(temp / "data" / "explorer" / "workspace.json") << output();
    EXPECT_TRUE(wait_for([](const DumpNode& node) { return node.label == "Edit folder path: typed here"; }));

    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS"); shots != nullptr) {
        (void)weston->screenshot(shots);
    }
    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

TEST_F(ExplorerOnWeston, TheClipboardCarriesPathsBothWaysWithOtherWaylandPrograms) {
    std::filesystem::create_directories(temp / "home" / "pasted");
    auto program = launch({(temp / "start").string()});
    ASSERT_GT(program.pid(), 0);
    const auto crumb = wait_for([](const DumpNode& node) { return node.label == "Edit folder path: start"; });
    ASSERT_TRUE(crumb) << output();
    ASSERT_TRUE(click(*crumb));
    ASSERT_TRUE(wait_for(by_id("address:input")));

    // Copied in the address bar, read by another program.
    ASSERT_TRUE(weston->xdotool({"key", "ctrl+a", "ctrl+c"}));
    vorna::testing::ChildOptions peer;
    peer.extra_environment = weston->client_environment();
    std::string copied;
    EXPECT_TRUE(eventually([&] {
        copied = vorna::testing::run_child({"wl-paste", "--no-newline"}, peer).out;
        return copied == (temp / "start").string();
    })) << copied;

    // Put there by another program, pasted into the address bar.
    const std::string pasted = (temp / "home" / "pasted").string();
    auto copier = vorna::testing::RunningChild::start({"/usr/bin/wl-copy", "--foreground", "--", pasted}, peer,
                                                      (temp / "wl-copy.txt").string());
    ASSERT_GT(copier.pid(), 0);
    ASSERT_TRUE(eventually([&] { return vorna::testing::run_child({"wl-paste", "--no-newline"}, peer).out == pasted; }));
    ASSERT_TRUE(click(*crumb)); // the focus comes back to the field
    ASSERT_TRUE(weston->xdotool({"key", "ctrl+a", "ctrl+v", "Return"}));
    EXPECT_TRUE(eventually([&] { return saved_folder() == pasted; }))
        << read_text(temp / "data" / "explorer" / "workspace.json") << output();

    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

TEST_F(ExplorerOnWeston, AFileDraggedInFromAnotherWaylandProgramIsCopiedIntoTheFolder) {
    const auto outside = temp / "outside";
    std::filesystem::create_directories(outside);
    { std::ofstream(outside / "dragged in.txt") << "from elsewhere"; }
    auto program = launch({(temp / "start").string()});
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(wait_for([](const DumpNode& node) { return node.label == "Edit folder path: start"; })) << output();

    // The other program's window covers ours (one window at a time on this shell) until its drag starts.
    vorna::testing::ChildOptions peer;
    peer.time_limit = vorna::testing::event_patience;
    peer.extra_environment = weston->client_environment();
    const auto source_output = temp / "source.txt";
    auto source = vorna::testing::RunningChild::start(
        {VORNA_WAYLAND_DRAG_SOURCE, "file://" + (outside / "dragged%20in.txt").string() + "\r\n"}, peer,
        source_output.string());
    ASSERT_GT(source.pid(), 0);
    ASSERT_TRUE(eventually([&] { return read_text(source_output).starts_with("ready"); })) << read_text(source_output);
    std::this_thread::sleep_for(300ms); // its first frame reaches the screen
    // Weston takes the pointer when it enters its window from outside.
    ASSERT_TRUE(weston->xdotool({"mousemove", "1310", "830", "sleep", "0.2", "mousemove", "640", "400", "sleep", "0.3",
                                 "mousedown", "1"}));
    for (const char* x : {"620", "600", "580", "560"}) {
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(weston->xdotool({"mousemove", x, "420"}));
    }
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(weston->xdotool({"mouseup", "1"}));

    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(temp / "start" / "dragged in.txt"); }))
        << output() << read_text(source_output);
    EXPECT_EQ(read_text(temp / "start" / "dragged in.txt"), "from elsewhere");
    EXPECT_TRUE(std::filesystem::exists(outside / "dragged in.txt")) << "a drop from another program copies";
    EXPECT_TRUE(wait_for([](const DumpNode& node) { return node.role == "row" && node.label == "dragged in.txt"; }))
        << "the copy shows in the folder's listing";
    EXPECT_TRUE(eventually([&] { return read_text(source_output).find("finished") != std::string::npos; }))
        << read_text(source_output);

    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS"); shots != nullptr) {
        (void)weston->screenshot(shots);
    }
    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

// Weston offers no cursor shapes, so the program draws its cursors from the
// desktop's theme: here one the test wrote, whose colours tell the cursors apart.
TEST_F(ExplorerOnWeston, ThePointerShowsTheThemesArrowOverTheWindowAndItsTextBeamOverTheAddressField) {
    constexpr std::uint32_t arrow = 0xff00ff, beam = 0x00c0c0;
    const vorna::testing::ThemeCursor cursors[] = {{"left_ptr", arrow, {{24, 0, 0}}}, {"xterm", beam, {{24, 0, 0}}}};
    vorna::testing::write_cursor_theme(temp, "e2e-cursors", cursors);
    more_environment = {"XCURSOR_PATH=" + temp.path().string(), "XCURSOR_THEME=e2e-cursors", "XCURSOR_SIZE="};
    auto program = launch({(temp / "start").string()});
    ASSERT_GT(program.pid(), 0);
    const auto crumb = wait_for([](const DumpNode& node) { return node.label == "Edit folder path: start"; });
    ASSERT_TRUE(crumb) << output();

    // The hotspot is the image's corner, so the cursor's colour lies just below and right of the pointer.
    std::optional<std::uint32_t> seen; // the last colour there, for a failure's message
    auto cursor_at = [&](int x, int y, std::uint32_t color) {
        return eventually([&] {
            (void)weston->move_pointer(x, y);
            seen = shown_color(x + 12, y + 12);
            return seen == color;
        });
    };
    auto seen_text = [&] { return seen ? fmt::format("{:06x}", *seen) : std::string("no screenshot"); };
    EXPECT_TRUE(cursor_at(640, 500, arrow)) << "no arrow over the listing: " << seen_text() << "\n" << output();
    ASSERT_TRUE(click(*crumb));
    const auto field = wait_for(by_id("address:input"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(cursor_at(static_cast<int>(field->x + field->width / 2), static_cast<int>(field->y + 4), beam))
        << "no text beam over the address field: " << seen_text() << "\n" << output();
    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS"); shots != nullptr) {
        (void)weston->screenshot(shots);
    }
    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

// The desktop's colour scheme from its portal: a dark desktop opens the
// window dark, and a later switch to light reaches the program, which shows
// it when its own choice follows the desktop again.
TEST_F(ExplorerOnWeston, TheDesktopsColorSchemeFromItsPortalReachesTheWindow) {
    vorna::testing::PrivateBuses buses;
    ASSERT_TRUE(buses.ok());
    vorna::testing::FakeSettingsPortal portal(
        {{{"org.freedesktop.appearance", "color-scheme"}, sdbus::Variant(std::uint32_t{1})}});
    choose_theme("system");
    more_environment = {"DBUS_SESSION_BUS_ADDRESS=" + buses.session().address()};
    auto program = launch({(temp / "start").string()});
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(wait_for(by_id("csd-close"))) << output();

    // The middle of the window is the listing's background.
    auto brightest = [](std::uint32_t rgb) { return std::max({rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF}); };
    auto darkest = [](std::uint32_t rgb) { return std::min({rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF}); };
    auto shows_dark = [&](bool dark) {
        return eventually([&] {
            const auto color = shown_color(640, 400);
            return color && (dark ? brightest(*color) < 0x40 : darkest(*color) > 0xE0);
        });
    };
    EXPECT_TRUE(shows_dark(true)) << "the desktop prefers dark";

    portal.change("org.freedesktop.appearance", "color-scheme", std::uint32_t{0});
    // Following the system, the window turns light when the desktop does.
    EXPECT_TRUE(shows_dark(false)) << "the desktop's switch to light never arrived";
    choose_theme("light");
    EXPECT_TRUE(shows_dark(false));
    choose_theme("dark");
    EXPECT_TRUE(shows_dark(true));
    choose_theme("system");
    EXPECT_TRUE(shows_dark(false)) << "back to the desktop's light";

    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

} // namespace
} // namespace vorna::ui
