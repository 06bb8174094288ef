// The real program on a private X server, driven from outside with xdotool
// as a user would: the fixture the end-to-end tests of the shell share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "core/digest/sha256.h"
#include "core/json/json_reader.h"
#include "core/update/model_table.h"
#include "core/workspace/workspace_json.h"
#include "kelv/platform/platform_types.h"
#include "linux/platform/click_counter.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "test_support/xvfb.h"
#include "test_support/patience.h"
#include "testing/tiny_models.h"

namespace vorna::ui::e2e {

using namespace std::chrono_literals;
using vorna::testing::ChildOptions;
using vorna::testing::RunningChild;
using vorna::testing::run_child;

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = vorna::testing::event_patience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// One node of the window's accessibility dump.
struct DumpNode {
    std::string element_id, role, label;
    double x = 0, y = 0, width = 0, height = 0;
    std::vector<std::string> states;
    std::string value; // what a row or control holds beside its name (a transfer row's state)
    std::optional<kelv::AccessibleRange> range; // a slider's span and step
    // The node's text drawn whole and the box it is given (of its texts, the one that overflows most).
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
    };
    std::optional<std::pair<Rect, Rect>> text; // extent, box
    // Whether the node's text lies within its box (half a pixel of rounding allowed).
    bool text_fits() const {
        if (!text) return true;
        const auto& [extent, box] = *text;
        return extent.x + 0.5 >= box.x && extent.y + 0.5 >= box.y && extent.x + extent.width <= box.x + box.width + 0.5 &&
               extent.y + extent.height <= box.y + box.height + 0.5;
    }
    bool has_state(std::string_view state) const { return std::ranges::find(states, state) != states.end(); }
};

// Matchers of a listing row by its name, and of one that is also selected.
inline auto row_named(const std::string& name) {
    return [name](const DumpNode& n) { return n.role == "row" && n.label == name; };
}
inline auto selected_row_named(const std::string& name) {
    return [name](const DumpNode& n) { return n.role == "row" && n.label == name && n.has_state("selected"); };
}

// A press of a pointer button ("1", "3") at a point of the window.
struct PointerPress {
    std::string button;
    int x = 0, y = 0;
};

// Where to press on the node, given the press before: its centre, unless
// that lies where the last press of the button did (the window would count
// the two as a double click: a folder row opened, then the first row of the
// folder it shows clicked opens that item). Then it is a point a little to
// one side of the centre, whichever side lies farther from the last press,
// so consecutive presses take turns and each counts afresh. On a node under
// 14 px there is no such point a pixel inside its edges to leave the centre
// for, and a press after one at its centre still counts on from it.
inline PointerPress press_point(const DumpNode& node, const std::string& button,
                                const std::optional<PointerPress>& last) {
    // Presses this close (on both axes) are one place to the window's click counter.
    constexpr int reach = static_cast<int>(kelv::linux_platform::ClickCounter::max_distance);
    const int centre = static_cast<int>(node.x + node.width / 2);
    const int y = static_cast<int>(node.y + node.height / 2);
    const auto near_last = [&](int x) {
        return last && last->button == button && std::abs(last->x - x) <= reach && std::abs(last->y - y) <= reach;
    };
    if (!near_last(centre)) return {button, centre, y};
    const int half = static_cast<int>(node.width / 2);
    const int aside = std::min(std::clamp(half - 2, reach + 1, 12), std::max(0, half - 1));
    const int x = std::abs(last->x - (centre + aside)) >= std::abs(last->x - (centre - aside)) ? centre + aside
                                                                                             : centre - aside;
    return {button, x, y};
}

inline std::vector<DumpNode> dump_nodes(const std::string& dump) {
    std::vector<DumpNode> nodes;
    auto value = core::json::parse_json_value(dump);
    if (!value || value->find("nodes") == nullptr) return nodes;
    for (const core::json::JsonValue& node : value->find("nodes")->as_array()) {
        const auto& bounds = node.find("bounds")->as_array();
        nodes.push_back({node.find("element_id")->as_string(), node.find("role")->as_string(),
                         node.find("label")->as_string(), bounds.at(0).as_double(), bounds.at(1).as_double(),
                         bounds.at(2).as_double(), bounds.at(3).as_double()});
        if (const auto* states = node.find("states"); states != nullptr && states->is_array()) {
            for (const core::json::JsonValue& state : states->as_array()) nodes.back().states.push_back(state.as_string());
        }
        if (const auto* value = node.find("value"); value != nullptr && value->is_string())
            nodes.back().value = value->as_string();
        if (const auto* range = node.find("range"); range != nullptr && range->is_object()) {
            nodes.back().range = kelv::AccessibleRange{range->find("min")->as_double(), range->find("max")->as_double(),
                                                       range->find("step")->as_double()};
        }
        if (const auto* text = node.find("text"); text != nullptr && text->is_object()) {
            auto rect = [](const core::json::JsonValue& r) {
                const auto& a = r.as_array();
                return DumpNode::Rect{a.at(0).as_double(), a.at(1).as_double(), a.at(2).as_double(), a.at(3).as_double()};
            };
            nodes.back().text = std::pair{rect(*text->find("extent")), rect(*text->find("box"))};
        }
    }
    return nodes;
}

// Every node of the windows' dumps in the folder. The dump writer's
// temporaries (".window-N.json.XXXXXX", renamed into place once whole) are
// left out: a half-written one would read as no nodes, a whole one twice.
inline std::vector<DumpNode> dumped_nodes(const std::filesystem::path& dumps) {
    std::vector<DumpNode> nodes;
    for (const auto& entry : std::filesystem::directory_iterator(dumps)) {
        if (entry.path().filename().string().starts_with(".")) continue;
        for (DumpNode& node : dump_nodes(read_text(entry.path()))) nodes.push_back(std::move(node));
    }
    return nodes;
}

// The last node of the dumps in the folder that matches, waiting for one to appear.
inline std::optional<DumpNode> wait_for_dump_node(const std::filesystem::path& dumps,
                                                  const std::function<bool(const DumpNode&)>& match) {
    std::optional<DumpNode> found;
    eventually([&] {
        found.reset();
        for (const DumpNode& node : dumped_nodes(dumps)) {
            if (match(node)) found = node;
        }
        return found.has_value();
    });
    return found;
}

class ExplorerOnX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto started = vorna::testing::Xvfb::start({.width = 1600, .height = 1000});
        ASSERT_TRUE(started) << started.error();
        server = std::make_unique<vorna::testing::Xvfb>(std::move(*started));
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        std::filesystem::create_directories(temp / "home");
        std::filesystem::create_directories(start / "inner");
        std::ofstream(start / "note.txt") << "hello";
        std::filesystem::create_directories(temp / "dumps");
        // The window lists only the root volume: other tests mount and lift
        // shares on this machine while this one clicks rows below them.
        std::ofstream(mount_table()) << root_mount_line();
    }

    ChildOptions options(std::vector<std::string> extra = {}) const {
        ChildOptions o;
        o.extra_environment = {"DISPLAY=" + server->display(),
                               "HOME=" + (temp / "home").string(),
                               "VORNA_DATA_DIR=" + (temp / "data").string(),
                               "VORNA_LOG=" + log_file().string(),
                               "KELV_ACCESSIBILITY_DUMP=" + (temp / "dumps").string(),
                               "VORNA_LANG=en",
                               // The start-up offer of the semantic search downloads would cover
                               // every window whose data folder lacks the models.
                               "VORNA_DEV_NO_STARTUP_OFFER=1",
                               // The leak check at exit takes seconds on a loaded machine, long
                               // enough for the 5 s stop deadline to end the process first.
                               "ASAN_OPTIONS=detect_leaks=0",
                               "TMPDIR=" + temp.path().string(),
                               "VORNA_DEV_MOUNT_TABLE=" + mount_table().string()};
        for (auto& e : extra) o.extra_environment.push_back(std::move(e));
        return o;
    }
    std::filesystem::path log_file() const { return temp / "instance.log"; }
    std::filesystem::path mount_table() const { return temp / "mounts"; }
    // For a case about the machine's own mounts (shares, drives): the window reads the real table.
    static std::string machine_mounts() { return "VORNA_DEV_MOUNT_TABLE="; }
    static std::string root_mount_line() {
        std::ifstream in("/proc/mounts");
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string device, point;
            if (fields >> device >> point && point == "/") return line + "\n";
        }
        return "rootfs / rootfs rw 0 0\n";
    }
    std::string output() const { return read_text(temp / "output.txt"); }

    RunningChild launch(std::vector<std::string> arguments, std::vector<std::string> extra = {}) {
        arguments.insert(arguments.begin(), VORNA_EXPLORER_PATH);
        return RunningChild::start(arguments, options(std::move(extra)), (temp / "output.txt").string());
    }

    // The program's mapped window, found by its process id.
    std::optional<std::uint32_t> window_of(pid_t pid) {
        std::optional<std::uint32_t> found;
        eventually([&] {
            auto r = run_child({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)},
                               {.extra_environment = {"DISPLAY=" + server->display()}});
            if (r.exit_code != 0 || r.out.empty()) return false;
            found = static_cast<std::uint32_t>(std::stoul(r.out));
            return true;
        });
        return found;
    }

    std::string xprop(std::uint32_t window, const std::string& property) {
        return run_child({"xprop", "-id", std::to_string(window), property},
                         {.extra_environment = {"DISPLAY=" + server->display()}})
            .out;
    }

    bool xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        return run_child(arguments, {.extra_environment = {"DISPLAY=" + server->display()}}).exit_code == 0;
    }

    // The label the dumps now give the element, or "none" (for failure messages).
    std::string label_now(std::string_view element_id) const {
        std::string label = "none";
        for (const DumpNode& n : latest_nodes()) {
            if (n.element_id == element_id) label = n.label;
        }
        return label;
    }
    // Every node the windows' dumps show now.
    std::vector<DumpNode> latest_nodes() const { return dumped_nodes(temp / "dumps"); }
    // The nodes of the newest (or oldest) window's dump; the dumps are named by window number.
    std::vector<DumpNode> newest_window_nodes(bool newest = true) const {
        std::optional<std::filesystem::path> chosen;
        std::uint64_t number = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temp / "dumps")) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with("window-") || !name.ends_with(".json")) continue;
            const std::uint64_t n = std::stoull(name.substr(7, name.size() - 12));
            if (!chosen || (newest ? n > number : n < number)) chosen = entry.path(), number = n;
        }
        return chosen ? dump_nodes(read_text(*chosen)) : std::vector<DumpNode>{};
    }
    // The newest window's node that matches, waiting for it to appear.
    std::optional<DumpNode> newest_window_node(const std::function<bool(const DumpNode&)>& match) const {
        std::optional<DumpNode> found;
        eventually([&] {
            found.reset();
            for (const DumpNode& node : newest_window_nodes()) {
                if (match(node)) found = node;
            }
            return found.has_value();
        });
        return found;
    }
    // A mapped window of the program other than `known`.
    std::optional<std::string> another_window(pid_t pid, const std::string& known) {
        auto r = run_child({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)},
                           {.extra_environment = {"DISPLAY=" + server->display()}});
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line != known) return line;
        }
        return std::nullopt;
    }
    // The newest dump's node that matches, waiting for it to appear.
    std::optional<DumpNode> find_node(const std::function<bool(const DumpNode&)>& match) {
        return wait_for_dump_node(temp / "dumps", match);
    }
    // Moves the pointer to the node in the window and clicks there with the
    // button ("1", "3"): at its centre, or beside the last press where that
    // would make the two a double click (press_point).
    bool press_at(const std::string& window, const DumpNode& node, const std::string& button) {
        const PointerPress press = press_point(node, button, last_press);
        last_press = press;
        return xdotool({"mousemove", "--window", window, std::to_string(press.x), std::to_string(press.y)}) &&
               xdotool({"click", button});
    }
    std::optional<PointerPress> last_press;
    // Double-clicks the listing row of that name (opening it: an archive is extracted beside itself).
    bool double_click_row(const std::string& window, const std::string& name) {
        const auto row = find_node(row_named(name));
        if (!row) return false;
        const int x = static_cast<int>(row->x + row->width / 2), y = static_cast<int>(row->y + row->height / 2);
        // A press on the row next would count on from these two.
        last_press = PointerPress{"1", x, y};
        return xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)}) &&
               xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
    }
    // The node that matches where two dumps in a row put it: the newest dump
    // may be a frame old, and a menu or a tab strip may still be moving into
    // place. None when it never holds still within the patience.
    std::optional<DumpNode> settled_node(const std::function<bool(const DumpNode&)>& match) {
        std::optional<DumpNode> node;
        const bool settled = eventually([&] {
            const std::optional<DumpNode> now = find_node(match);
            const bool same = now && node && now->x == node->x && now->y == node->y && now->width == node->width &&
                              now->height == node->height;
            node = now;
            return same;
        });
        if (!settled) return std::nullopt;
        return node;
    }
    // Clicks the menu item where two dumps in a row agree: the menu may move once it knows its size.
    void click_menu_item(const std::string& window, const std::string& label) {
        const std::optional<DumpNode> item =
            settled_node([&](const DumpNode& n) { return n.role == "menuitem" && n.label == label; });
        ASSERT_TRUE(item) << output();
        ASSERT_TRUE(press_at(window, *item, "1"));
    }
    // Selects the row of that name, opens its context menu and chooses the item.
    void choose_from_row_menu(const std::string& window, const std::string& row_label, const std::string& item) {
        const std::optional<DumpNode> row =
            find_node([&](const DumpNode& n) { return n.role == "row" && n.label == row_label; });
        ASSERT_TRUE(row) << output();
        ASSERT_TRUE(press_at(window, *row, "1"));
        ASSERT_TRUE(press_at(window, *row, "3"));
        click_menu_item(window, item);
    }
    void click_node(const std::string& window, const std::function<bool(const DumpNode&)>& match) {
        const auto node = find_node(match);
        ASSERT_TRUE(node) << output();
        ASSERT_TRUE(press_at(window, *node, "1"));
    }
    // For a node that may still be moving (a panel just scrolled, a card that grows).
    void click_settled_node(const std::string& window, const std::function<bool(const DumpNode&)>& match) {
        const std::optional<DumpNode> node = settled_node(match);
        ASSERT_TRUE(node) << output();
        ASSERT_TRUE(press_at(window, *node, "1"));
    }
    static auto id_is(std::string id) {
        return [id = std::move(id)](const DumpNode& n) { return n.element_id == id; };
    }
    // Presses the keys ("Escape", "ctrl+a") with no modifier the keyboard holds added to them.
    bool key(const std::string& keys) { return xdotool({"key", "--clearmodifiers", keys}); }
    // Closes the open menu and waits until the window has drawn it closed.
    void close_menu() {
        ASSERT_TRUE(key("Escape"));
        ASSERT_TRUE(eventually([&] {
            return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.role == "menu"; });
        })) << "the menu closed";
    }
    // Closes the sheet that has opened (or is opening), once it is shown.
    void close_sheet() {
        ASSERT_TRUE(find_node(id_is("dialog-scrim"))) << output();
        ASSERT_TRUE(key("Escape"));
        ASSERT_TRUE(eventually([&] { return std::ranges::none_of(latest_nodes(), id_is("dialog-scrim")); }))
            << "the sheet closed";
    }

    // The smallest window the program allows, a small laptop's.
    static constexpr int small_width = 690;
    static constexpr int small_height = 420;
    // Makes the window that small and waits until it has drawn itself so.
    bool make_small(const std::string& window) {
        if (!xdotool({"windowsize", "--sync", window, std::to_string(small_width), std::to_string(small_height)}))
            return false;
        return eventually([&] {
            return std::ranges::any_of(latest_nodes(), [](const DumpNode& n) {
                return n.element_id == "explorer" && n.width == small_width && n.height == small_height;
            });
        });
    }
    // The program's window, made as small as it goes and given the keyboard; none when a step fails.
    std::optional<std::uint32_t> open_small_window(const RunningChild& program) {
        const std::optional<std::uint32_t> id = window_of(program.pid());
        if (!id || !make_small(std::to_string(*id)) || !xdotool({"windowfocus", "--sync", std::to_string(*id)}))
            return std::nullopt;
        return id;
    }

    // Runs the tool (an archiver) in the folder it packs; fails the test when the tool fails.
    static void pack(const std::filesystem::path& tree, const std::vector<std::string>& argv) {
        const auto packed = run_child(argv, {.working_folder = tree.string()});
        ASSERT_EQ(packed.exit_code, 0) << argv.front() << ": " << packed.err;
    }
    // What the start folder holds and every node the dumps show, for a failure's message.
    std::string listed() const {
        std::string text = "\nfolder:";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(start, error))
            text += " " + entry.path().filename().string();
        text += "\nshown:";
        for (const DumpNode& n : latest_nodes()) text += " [" + n.element_id + "|" + n.label + "]";
        return text;
    }

    // A model file under its release name in the data folder's model folder,
    // and its row for the development override of the model table.
    std::string install_model(std::string_view name, const std::string& bytes) {
        temp.write_file("data/explorer/content-search/" + std::string(name), bytes);
        return "{\"name\": \"" + std::string(name) + "\", \"sha256\": \"" + core::sha256_hex(bytes) +
               "\", \"size\": " + std::to_string(bytes.size()) + "}";
    }
    // The override file (VORNA_DEV_COMPONENTS) naming these model rows.
    std::filesystem::path components_file(const std::vector<std::string>& rows) {
        std::string list;
        for (const std::string& row : rows) list += (list.empty() ? "" : ", ") + row;
        return temp.write_file("components.json", "{\"models\": [" + list + "]}");
    }
    // A window on `start` with the text model installed and `start` indexed
    // (the case writes its documents first): launched, its index through the
    // folder ("Indexed · ") and focused; none when a step fails.
    struct IndexedWindow {
        RunningChild program;
        std::uint32_t id = 0;
        std::string window;
    };
    std::optional<IndexedWindow> open_indexed_window() {
        const std::filesystem::path components =
            components_file({install_model(core::text_model_name, vorna::testing::tiny_bert_gguf())});
        temp.write_file("data/explorer/index-settings.json",
                        "{\"folders\": [\"" + start.string() + "\"], \"live\": false}");
        RunningChild program = launch({start.string()}, {"VORNA_DEV_COMPONENTS=" + components.string()});
        const std::optional<std::uint32_t> id = window_of(program.pid());
        EXPECT_TRUE(id) << output();
        if (!id) return std::nullopt;
        const bool indexed = find_node([](const DumpNode& n) {
                                 return n.element_id == "status:index" && n.label.starts_with("Indexed · ");
                             }).has_value();
        EXPECT_TRUE(indexed) << output();
        if (!indexed || !xdotool({"windowfocus", "--sync", std::to_string(*id)})) return std::nullopt;
        return IndexedWindow{std::move(program), *id, std::to_string(*id)};
    }
    // Chooses content search in the search field's mode menu and waits until
    // the window has drawn the menu closed. A click is aimed at what the
    // window last drew: until that frame, the menu's backdrop covers the
    // window and takes the next click as one that closes the menu.
    void choose_content_search(const std::string& window) {
        click_node(window, [](const DumpNode& n) { return n.element_id == "search:scope"; });
        click_node(window, [](const DumpNode& n) { return n.element_id == "dropdown:scope:content"; });
        ASSERT_TRUE(eventually([&] {
            const std::vector<DumpNode> nodes = latest_nodes();
            return std::ranges::none_of(nodes,
                                        [](const DumpNode& n) { return n.element_id.starts_with("dropdown:"); }) &&
                   std::ranges::any_of(nodes, [](const DumpNode& n) {
                       return n.element_id == "search:scope" && n.label.starts_with("Search mode: Content");
                   });
        })) << label_now("search:scope")
            << "\n"
            << output();
    }
    // Clicks into the search field and types once the field has the keyboard:
    // keys typed before would go to whatever had it.
    void type_in_search_field(const std::string& window, const std::string& text) {
        click_node(window, [](const DumpNode& n) { return n.element_id == "search:input"; });
        ASSERT_TRUE(find_node([](const DumpNode& n) {
            return n.element_id == "search:input" && n.has_state("focused");
        })) << output();
        ASSERT_TRUE(xdotool({"type", "--delay", "5", text}));
    }
    // Choosing content search in a window whose data folder lacks the
    // semantic models offers them; the cases that only search close the offer.
    void close_download_offer(const std::string& window) {
        const std::optional<DumpNode> close =
            settled_node([](const DumpNode& n) { return n.element_id == "semantic-prompt:close"; });
        ASSERT_TRUE(close) << output();
        ASSERT_TRUE(press_at(window, *close, "1"));
        ASSERT_TRUE(eventually([&] {
            return std::ranges::none_of(newest_window_nodes(),
                                        [](const DumpNode& n) { return n.element_id.starts_with("semantic-prompt:"); });
        })) << output();
    }

    // The panes of the saved workspace.json (the program writes it and never reads it back).
    std::optional<std::vector<core::Pane>> saved_panes() {
        auto value = core::json::parse_json_value(read_text(temp / "data" / "explorer" / "workspace.json"));
        if (!value || value->find("panes") == nullptr) return std::nullopt;
        auto panes = core::json::read_json<std::vector<core::Pane>>(*value->find("panes"));
        if (!panes || panes->empty()) return std::nullopt;
        return *panes;
    }

    // The centre of an element, from the window's accessibility dump.
    std::optional<std::pair<int, int>> element_centre(const std::string& element_id) const {
        for (const DumpNode& node : latest_nodes()) {
            if (node.element_id == element_id)
                return std::pair{static_cast<int>(node.x + node.width / 2), static_cast<int>(node.y + node.height / 2)};
        }
        return std::nullopt;
    }

    // How many tabs the strip shows, from the accessibility dump.
    int shown_tabs() const {
        const auto is_tab = [](const DumpNode& n) { return n.role == "tab"; };
        return static_cast<int>(std::ranges::count_if(latest_nodes(), is_tab));
    }

    // A grab of the window as a PNG in $VORNA_TEST_SCREENSHOTS, when it is set.
    void screenshot(std::uint32_t window, const std::string& name) const {
        const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS");
        if (shots == nullptr) return;
        if (auto image = vorna::testing::grab_window(server->display(), window)) {
            (void)vorna::testing::write_png(std::filesystem::path(shots) / name, *image);
        }
    }

    static std::string current_folder(const core::Pane& pane) {
        const auto* folder = std::get_if<core::Location::Folder>(&pane.tabs.at(pane.active).current().place);
        return folder ? folder->path : std::string();
    }

    static inline std::unique_ptr<vorna::testing::Xvfb> server;
    vorna::testing::TempFolder temp;
    std::filesystem::path start = temp / "start";
};

} // namespace vorna::ui::e2e
