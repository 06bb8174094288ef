// The keyboard of the real program on a private X server, typed with xdotool
// as a user would: every built-in shortcut of both profiles does its job,
// Control+R reloads with Alt or Shift held too, the hidden files come and go
// with Control+Shift+period, and Page Down and Page Up move the cursor by the
// rows the listing shows.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

// One key press and what it must lead to.
struct KeyStep {
    std::string action;                // the shortcut's name, for the failure message
    std::string keys;                  // as xdotool names them
    std::function<void()> before = {}; // what the press needs first (a selection, a file made outside)
    std::function<bool()> done = {};   // true once the press has done its job
    std::string after = {};            // keys that put the window back (a sheet closed), pressed once done
};

class KeyboardOnX11 : public ExplorerOnX11 {
protected:
    std::string window_id;
    int clicks = 0;

    bool shows(const std::function<bool(const DumpNode&)>& match) { return std::ranges::any_of(latest_nodes(), match); }
    bool shows_id(const std::string& id) {
        return shows([&](const DumpNode& n) { return n.element_id == id; });
    }
    bool shows_row(const std::string& name) {
        return shows([&](const DumpNode& n) { return n.role == "row" && n.label == name; });
    }
    bool row_selected(const std::string& name) {
        return shows([&](const DumpNode& n) { return n.role == "row" && n.label == name && n.has_state("selected"); });
    }
    bool in_folder(const std::string& name) {
        return shows([&](const DumpNode& n) { return n.label == "Edit folder path: " + name; });
    }
    bool no_sheet() { return !shows_id("dialog-scrim"); }
    bool confirm_labelled(const std::string& label) {
        return shows([&](const DumpNode& n) { return n.element_id == "dialog-confirm" && n.label == label; });
    }
    int tabs() const {
        return static_cast<int>(std::ranges::count_if(latest_nodes(), [](const DumpNode& n) { return n.role == "tab"; }));
    }
    int windows(pid_t pid) {
        auto r = run_child({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)},
                           {.extra_environment = {"DISPLAY=" + server->display()}});
        return static_cast<int>(std::ranges::count(r.out, '\n'));
    }
    // Selects the row alone with a click on its name. A listing that has just
    // reloaded may still be settling and give the click to another row; the
    // row is then clicked again where it is now. Two clicks in a row land
    // 10 px apart, so that they never make a double click.
    void select(const std::string& name) {
        const auto any_selected = [&] {
            return shows([](const DumpNode& n) { return n.role == "row" && n.has_state("selected"); });
        };
        const auto selected_alone = [&] {
            const std::vector<DumpNode> nodes = latest_nodes();
            const auto is_selected = [](const DumpNode& n) { return n.role == "row" && n.has_state("selected"); };
            return std::ranges::count_if(nodes, is_selected) == 1 && row_selected(name);
        };
        for (int attempt = 0; attempt < 3 && !selected_alone(); ++attempt) {
            const auto row = find_node([&](const DumpNode& n) { return n.role == "row" && n.label == name; });
            ASSERT_TRUE(row) << name;
            const int x = static_cast<int>(row->x) + (++clicks % 2 == 0 ? 30 : 40);
            ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, std::to_string(x),
                                 std::to_string(static_cast<int>(row->y + row->height / 2))}));
            ASSERT_TRUE(xdotool({"click", "1"}));
            ASSERT_TRUE(eventually(any_selected));
        }
        ASSERT_TRUE(eventually(selected_alone)) << name;
    }

    RunningChild launch_with_profile(const std::string& profile) {
        fs::create_directories(temp / "data" / "explorer");
        std::ofstream(temp / "data" / "explorer" / "shortcuts.json") << R"({"profile": ")" << profile << R"("})";
        fs::create_directories(start / "inner");
        std::ofstream(start / "apple.txt") << "apple";
        std::ofstream(start / "banana.txt") << "banana";
        std::ofstream(start / ".secret") << "hidden";
        return launch({start.string()});
    }

    void run_steps(pid_t pid, const std::vector<KeyStep>& steps) {
        const std::optional<std::uint32_t> window = window_of(pid);
        ASSERT_TRUE(window) << output();
        window_id = std::to_string(*window);
        ASSERT_TRUE(eventually([&] { return shows_row("apple.txt"); })) << output();
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
        for (const KeyStep& step : steps) {
            SCOPED_TRACE(step.action + " (" + step.keys + ")");
            if (step.before) step.before();
            ASSERT_TRUE(key(step.keys));
            ASSERT_TRUE(eventually(step.done)) << step.action << " did not happen; " << state() << output() << read_text(log_file()) << "clipboard: " << copied_files();
            if (!step.after.empty()) {
                ASSERT_TRUE(key(step.after));
                ASSERT_TRUE(eventually([&] { return no_sheet(); })) << "after " << step.action;
            }
        }
    }

    // The files the system clipboard holds, in the form file managers share them.
    std::string copied_files() const {
        return run_child({"xclip", "-selection", "clipboard", "-t", "x-special/gnome-copied-files", "-o"},
                         {.extra_environment = {"DISPLAY=" + server->display()}})
            .out;
    }
    bool on_clipboard(const std::string& verb, const std::string& name) const {
        const std::string files = copied_files();
        return files.starts_with(verb + "\n") && files.find("/" + name) != std::string::npos;
    }
    // What the window shows of focus, selection and sheets, for a failure's message.
    std::string state() const {
        std::string text;
        for (const DumpNode& n : latest_nodes()) {
            if (n.has_state("focused") || n.has_state("selected") || n.role == "dialog" || n.element_id.starts_with("dialog-"))
                text += n.role + " " + n.element_id + " '" + n.label + "'\n";
        }
        return text;
    }
    fs::path trashed(const std::string& name) const { return temp / "home/.local/share/Trash/files" / name; }
};

TEST_F(KeyboardOnX11, EveryBuiltInShortcutOfTheWindowsProfile) {
    RunningChild program = launch_with_profile("windows");
    const std::vector<KeyStep> steps = {
        {"show hidden files", "ctrl+shift+period", {}, [&] { return shows_row(".secret"); }},
        {"hide hidden files", "ctrl+shift+period", {}, [&] { return !shows_row(".secret") && shows_row("apple.txt"); }},
        {"selectAll", "ctrl+a", {}, [&] { return row_selected("apple.txt") && row_selected("banana.txt") && row_selected("inner"); }},
        {"copy", "ctrl+c", [&] { select("apple.txt"); }, [&] { return on_clipboard("copy", "apple.txt"); }},
        {"open", "Return", [&] { select("inner"); }, [&] { return in_folder("inner"); }},
        {"paste", "ctrl+v", {}, [&] { return fs::exists(start / "inner" / "apple.txt") && fs::exists(start / "apple.txt"); }},
        {"back", "alt+Left", {}, [&] { return in_folder("start"); }},
        {"forward", "alt+Right", {}, [&] { return in_folder("inner"); }},
        {"up", "alt+Up", {}, [&] { return in_folder("start"); }},
        {"cut", "ctrl+x", [&] { select("banana.txt"); }, [&] { return on_clipboard("cut", "banana.txt"); }},
        {"paste after cut", "ctrl+v", [&] { select("inner"); ASSERT_TRUE(key("Return")); ASSERT_TRUE(eventually([&] { return in_folder("inner"); })); },
         [&] { return fs::exists(start / "inner" / "banana.txt") && !fs::exists(start / "banana.txt"); }},
        {"refresh", "F5", [&] { ASSERT_TRUE(key("alt+Up")); ASSERT_TRUE(eventually([&] { return in_folder("start"); }));
                                std::ofstream(start / "cherry.txt") << "made outside"; },
         [&] { return shows_row("cherry.txt"); }},
        // Control+R reloads whatever else is held with it.
        {"reload with Control+Alt+R", "ctrl+alt+r", [&] { std::ofstream(start / "date.txt") << "made outside"; },
         [&] { return shows_row("date.txt"); }},
        {"reload with Control+Shift+R", "ctrl+shift+r", [&] { std::ofstream(start / "elder.txt") << "made outside"; },
         [&] { return shows_row("elder.txt"); }},
        {"rename", "F2", [&] { select("cherry.txt"); }, [&] { return confirm_labelled("Rename"); }, "Escape"},
        {"preview", "space", [&] { select("cherry.txt"); }, [&] { return shows_id("quick-close"); }, "Escape"},
        {"newFolder", "ctrl+shift+n", {}, [&] { return confirm_labelled("Create"); }, "Escape"},
        {"addTags", "ctrl+shift+t", [&] { select("cherry.txt"); }, [&] { return shows_id("tags-done"); }, "Escape"},
        {"address", "alt+d", {}, [&] { return shows_id("address:input"); }},
        {"search", "ctrl+f", [&] { ASSERT_TRUE(key("Escape")); ASSERT_TRUE(eventually([&] { return !shows_id("address:input"); })); },
         [&] { return shows([](const DumpNode& n) { return n.element_id == "search:input" && n.has_state("focused"); }); }},
        {"trash", "Delete", [&] { select("apple.txt"); }, [&] { return fs::exists(trashed("apple.txt")) && !fs::exists(start / "apple.txt"); }},
        {"undoTrash", "ctrl+z", {}, [&] { return fs::exists(start / "apple.txt"); }},
        {"newTab", "ctrl+t", [&] { ASSERT_TRUE(key("Escape")); }, [&] { return tabs() == 2; }},
        {"closeTab", "ctrl+w", {}, [&] { return tabs() == 1; }},
        {"newWindow", "ctrl+n", {}, [&] { return windows(program.pid()) == 2; }},
    };
    run_steps(program.pid(), steps);
}

// Tab leaves every field for the next one and comes back to the listing;
// Alt+D edits the address in places that are no folder too, and from the
// search field; a step up or
// back selects the folder it left, so that the keys carry on from there.
class FocusOnX11 : public KeyboardOnX11 {
protected:
    bool focused(const std::string& id) {
        return shows([&](const DumpNode& n) { return n.element_id == id && n.has_state("focused"); });
    }
    // Opens a place of the sidebar by its name and waits until no folder's crumbs are shown.
    void open_place(const std::string& name) {
        click_node(window_id, [&](const DumpNode& n) { return n.label == name && n.x + n.width < 225; });
        ASSERT_TRUE(eventually([&] {
            return !shows([](const DumpNode& n) { return n.label.starts_with("Edit folder path: "); });
        })) << name;
    }
};

TEST_F(FocusOnX11, TabLeavesEveryFieldAltDEditsEveryAddressAndStepsSelectTheFolderLeft) {
    RunningChild program = launch_with_profile("windows");
    const auto any_selected = [&] {
        return shows([](const DumpNode& n) { return n.role == "row" && n.has_state("selected"); });
    };
    const std::vector<KeyStep> steps = {
        {"Tab from the search field", "Tab",
         [&] {
             click_node(window_id, [](const DumpNode& n) { return n.element_id == "search:input"; });
             ASSERT_TRUE(eventually([&] { return focused("search:input"); }));
         },
         [&] { return !focused("search:input"); }},
        {"the listing has the keys", "Down", {}, any_selected},
        {"Tab from the listing", "Tab", {}, [&] { return focused("search:input"); }},
        {"Tab from the address field", "Tab",
         [&] {
             ASSERT_TRUE(key("Escape"));
             ASSERT_TRUE(eventually([&] { return !focused("search:input"); }));
             ASSERT_TRUE(key("alt+d"));
             ASSERT_TRUE(eventually([&] { return focused("address:input"); }));
         },
         [&] { return !shows_id("address:input") && focused("search:input"); }},
        {"up selects the folder left", "alt+Up",
         [&] {
             ASSERT_TRUE(key("Escape"));
             ASSERT_TRUE(eventually([&] { return !focused("search:input"); }));
             select("inner");
             ASSERT_TRUE(key("Return"));
             ASSERT_TRUE(eventually([&] { return in_folder("inner"); }));
         },
         [&] { return in_folder("start") && row_selected("inner"); }},
        {"back selects the folder left", "alt+Left",
         [&] {
             ASSERT_TRUE(key("Return"));
             ASSERT_TRUE(eventually([&] { return in_folder("inner"); }));
         },
         [&] { return in_folder("start") && row_selected("inner"); }},
        {"the keys carry on from it", "Down", {}, [&] { return row_selected("apple.txt") && !row_selected("inner"); }},
        {"address in the Trash", "alt+d", [&] { open_place("Trash"); }, [&] { return focused("address:input"); }},
        {"a path typed there", "Return", [&] { ASSERT_TRUE(xdotool({"type", "--delay", "5", start.string()})); },
         [&] { return in_folder("start"); }},
        {"address in Shared", "alt+d", [&] { open_place("Shared"); }, [&] { return focused("address:input"); }},
        {"address from the search field", "alt+d",
         [&] {
             ASSERT_TRUE(key("Escape"));
             click_node(window_id, [](const DumpNode& n) { return n.element_id == "search:input"; });
             ASSERT_TRUE(eventually([&] { return focused("search:input"); }));
         },
         [&] { return focused("address:input"); }},
    };
    run_steps(program.pid(), steps);
}

// A suite of its own is an X server of its own: the clipboard starts empty,
// whatever the other profile's program left there.
class MacKeyboardOnX11 : public KeyboardOnX11 {};

TEST_F(MacKeyboardOnX11, EveryBuiltInShortcutOfTheMacProfile) {
    RunningChild program = launch_with_profile("mac");
    const std::vector<KeyStep> steps = {
        {"show hidden files", "ctrl+shift+period", {}, [&] { return shows_row(".secret"); }},
        {"hide hidden files", "ctrl+shift+period", {}, [&] { return !shows_row(".secret") && shows_row("apple.txt"); }},
        {"selectAll", "ctrl+a", {}, [&] { return row_selected("apple.txt") && row_selected("banana.txt") && row_selected("inner"); }},
        {"copy", "ctrl+c", [&] { select("apple.txt"); }, [&] { return on_clipboard("copy", "apple.txt"); }},
        {"open", "ctrl+o", [&] { select("inner"); }, [&] { return in_folder("inner"); }},
        {"paste", "ctrl+v", {}, [&] { return fs::exists(start / "inner" / "apple.txt") && fs::exists(start / "apple.txt"); }},
        {"back", "ctrl+bracketleft", {}, [&] { return in_folder("start"); }},
        {"forward", "ctrl+bracketright", {}, [&] { return in_folder("inner"); }},
        {"up", "ctrl+Up", {}, [&] { return in_folder("start"); }},
        {"copy for moveHere", "ctrl+c", [&] { select("banana.txt"); }, [&] { return on_clipboard("copy", "banana.txt"); }},
        {"moveHere", "ctrl+alt+v", [&] { select("inner"); ASSERT_TRUE(key("ctrl+o")); ASSERT_TRUE(eventually([&] { return in_folder("inner"); })); },
         [&] { return fs::exists(start / "inner" / "banana.txt") && !fs::exists(start / "banana.txt"); }},
        {"rename", "Return", [&] { select("banana.txt"); }, [&] { return confirm_labelled("Rename"); }, "Escape"},
        {"preview", "space", [&] { select("banana.txt"); }, [&] { return shows_id("quick-close"); }, "Escape"},
        {"newFolder", "ctrl+shift+n", {}, [&] { return confirm_labelled("Create"); }, "Escape"},
        {"addTags", "ctrl+shift+t", [&] { select("banana.txt"); }, [&] { return shows_id("tags-done"); }, "Escape"},
        {"address", "ctrl+shift+g", {}, [&] { return shows_id("address:input"); }},
        {"search", "ctrl+f", [&] { ASSERT_TRUE(key("Escape")); ASSERT_TRUE(eventually([&] { return !shows_id("address:input"); })); },
         [&] { return shows([](const DumpNode& n) { return n.element_id == "search:input" && n.has_state("focused"); }); }},
        // The window shows the inner folder since moveHere, with its copy of apple.txt.
        {"trash", "ctrl+BackSpace", [&] { select("apple.txt"); },
         [&] { return fs::exists(trashed("apple.txt")) && !fs::exists(start / "inner" / "apple.txt"); }},
        {"undoTrash", "ctrl+z", {}, [&] { return fs::exists(start / "inner" / "apple.txt"); }},
        {"newTab", "ctrl+t", [&] { ASSERT_TRUE(key("Escape")); }, [&] { return tabs() == 2; }},
        {"closeTab", "ctrl+w", {}, [&] { return tabs() == 1; }},
        {"newWindow", "ctrl+n", {}, [&] { return windows(program.pid()) == 2; }},
    };
    run_steps(program.pid(), steps);
}

// The entries the listing's list shows, from the dump: lines of rows (or of
// tiles), and how many of those lines fit wholly in the list.
struct ShownLines {
    std::size_t columns = 1;    // entries in a line
    std::size_t whole_lines = 0;
};

class PagingOnX11 : public KeyboardOnX11 {
protected:
    // The lines of the list ("rows" or "grid") with the whole pitch from one
    // line's top to the next inside the list.
    std::optional<ShownLines> shown(const std::string& list_id) {
        const std::vector<DumpNode> nodes = latest_nodes();
        const auto list = std::ranges::find_if(nodes, [&](const DumpNode& n) { return n.element_id == list_id; });
        if (list == nodes.end()) return std::nullopt;
        std::vector<double> tops;
        std::size_t first_line = 0;
        for (const DumpNode& n : nodes) {
            if (n.role != "row" || !n.label.starts_with("f") || n.y < list->y - 0.5) continue;
            if (std::ranges::find(tops, n.y) == tops.end()) tops.push_back(n.y);
        }
        std::ranges::sort(tops);
        if (tops.size() < 2) return std::nullopt;
        for (const DumpNode& n : nodes)
            if (n.role == "row" && n.label.starts_with("f") && n.y == tops.front()) ++first_line;
        const double pitch = tops[1] - tops[0];
        ShownLines out{.columns = first_line};
        for (double top : tops)
            if (top + pitch <= list->y + list->height + 0.5) ++out.whole_lines;
        return out;
    }
    std::string selected_row() {
        for (const DumpNode& n : latest_nodes())
            if (n.role == "row" && n.has_state("selected")) return n.label;
        return {};
    }
    static std::string name_of(std::size_t index) { return fmt::format("f{:03}.txt", index); }
};

TEST_F(PagingOnX11, PageDownAndUpMoveByTheRowsShownInTheListAndInTheGrid) {
    const fs::path many = temp / "many";
    fs::create_directories(many);
    for (std::size_t i = 0; i < 300; ++i) std::ofstream(many / name_of(i)) << i;
    RunningChild program = launch({many.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(*window)}));
    ASSERT_TRUE(eventually([&] { return shows_row(name_of(0)); })) << output();

    const struct {
        std::string mode_button; // empty: the details view the window opens with
        std::string list_id;
    } views[] = {{"", "rows"}, {"status:view:icons", "grid"}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.list_id);
        if (!view.mode_button.empty()) {
            const auto button = find_node([&](const DumpNode& n) { return n.element_id == view.mode_button; });
            ASSERT_TRUE(button && press_at(std::to_string(*window), *button, "1"));
            ASSERT_TRUE(eventually([&] { return shows_id(view.list_id); })) << output();
        }
        ASSERT_TRUE(key("Home"));
        ASSERT_TRUE(eventually([&] { return selected_row() == name_of(0); })) << output();
        std::optional<ShownLines> rows;
        ASSERT_TRUE(eventually([&] { return (rows = shown(view.list_id)).has_value(); }));
        const std::size_t page = rows->whole_lines * rows->columns;
        ASSERT_NE(page, 10u) << "a window that shows ten entries cannot tell a page from ten entries";

        ASSERT_TRUE(key("Next"));
        EXPECT_TRUE(eventually([&] { return selected_row() == name_of(page); })) << "selected " << selected_row();
        ASSERT_TRUE(key("Next"));
        EXPECT_TRUE(eventually([&] { return selected_row() == name_of(2 * page); })) << "selected " << selected_row();
        ASSERT_TRUE(key("Prior"));
        EXPECT_TRUE(eventually([&] { return selected_row() == name_of(page); })) << "selected " << selected_row();
    }
}

} // namespace
} // namespace vorna::ui
