// Menus and the status bar in the smallest window the program allows
// (690 x 420), driven as a person would on Xvfb: each menu a window offers
// (a file's and a folder's, a sidebar place's and a tab's, New, Sort By,
// View, Split View and More) opens inside the window, its every entry comes
// into view as the arrow keys reach it, the wheel scrolls a long one, and an
// entry low in the list is chosen with the pointer; the status bar keeps its
// controls inside the window and the View menu reaches every view mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <ranges>
#include <string>
#include <vector>

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/workspace/saved_workspaces.h"
#include "testing/explorer_on_x11.h"
#include "ui/chrome/place_labels.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

std::string english(core::TextId id) {
    return std::string(core::ui_text(core::UiLanguage::English, id));
}

bool is_entry(const DumpNode& n) {
    return n.role == "menuitem" || n.role == "menuitemcheckbox";
}
bool is_menu(const DumpNode& n) {
    return n.role == "menu";
}

class MenuFitOnX11 : public ExplorerOnX11 {
  protected:
    // A thousand files and a few folders in the start folder.
    void fill_start_folder() {
        for (int i = 0; i < 1000; ++i)
            std::ofstream(start / fmt::format("file {:04}.txt", i)) << "x";
        fs::create_directories(start / "reports");
    }

    // The program's window, made as small as it goes and focused, kept as `number` and `window`.
    bool open_small(const RunningChild& program) {
        const std::optional<std::uint32_t> id = open_small_window(program);
        if (!id) return false;
        number = *id;
        window = std::to_string(number);
        return true;
    }

    static bool inside_window(const DumpNode& n) {
        return n.x >= 0 && n.y >= 0 && n.x + n.width <= small_width && n.y + n.height <= small_height;
    }
    // The open menu's panel, where two dumps in a row agree.
    std::optional<DumpNode> settled_menu() { return settled_node(is_menu); }
    // The entry lies wholly in the part of the menu shown, and the menu in the window.
    bool in_view(const DumpNode& entry) const {
        const std::vector<DumpNode> nodes = latest_nodes();
        const auto menu = std::ranges::find_if(nodes, is_menu);
        return menu != nodes.end() && inside_window(*menu) && entry.y >= menu->y &&
               entry.y + entry.height <= menu->y + menu->height;
    }
    std::optional<DumpNode> entry_now(const std::string& label) const {
        for (const DumpNode& n : latest_nodes())
            if (is_entry(n) && n.label == label) return n;
        return std::nullopt;
    }
    std::optional<DumpNode> highlighted_now() const {
        for (const DumpNode& n : latest_nodes())
            if (is_entry(n) && n.has_state("current")) return n;
        return std::nullopt;
    }
    // Every entry of the open menu, top first.
    std::string entries_now() const {
        std::string all;
        for (const DumpNode& n : latest_nodes())
            if (is_entry(n))
                all += fmt::format("'{}' at {}+{}{}; ", n.label, n.y, n.height,
                                   n.has_state("current") ? " (current)" : "");
        return all;
    }

    // From the first entry, the Down key steps the highlight to each label in
    // turn, and each is in view once the highlight is on it.
    void reach_by_keys(const std::vector<std::string>& labels) {
        ASSERT_TRUE(key("Home"));
        ASSERT_TRUE(eventually([&] {
            const std::optional<DumpNode> first = highlighted_now();
            return first &&
                   first->y == std::ranges::min(latest_nodes() | std::views::filter(is_entry), {}, &DumpNode::y).y;
        })) << entries_now();
        for (const std::string& label : labels) {
            for (int steps = 0;; ++steps) {
                const std::optional<DumpNode> now = highlighted_now();
                ASSERT_TRUE(now) << entries_now();
                if (now->label == label) break;
                ASSERT_LT(steps, 60) << "the keys never reach " << label << ": " << entries_now();
                ASSERT_TRUE(key("Down"));
                ASSERT_TRUE(eventually([&] {
                    const std::optional<DumpNode> next = highlighted_now();
                    return next && next->label != now->label;
                })) << "Down stayed on "
                    << now->label << " before reaching " << label << ": " << entries_now();
            }
            const std::optional<DumpNode> reached = settled_node(
                [&](const DumpNode& n) { return is_entry(n) && n.label == label && n.has_state("current"); });
            ASSERT_TRUE(reached) << label;
            EXPECT_TRUE(in_view(*reached)) << label << " is highlighted out of sight: " << entries_now();
        }
    }

    // Back at the top by Home, the wheel over the menu scrolls until the entry is in view.
    void reach_by_wheel(const std::string& label) {
        ASSERT_TRUE(key("Home"));
        ASSERT_TRUE(eventually([&] {
            const std::optional<DumpNode> entry = entry_now(label);
            return entry && !in_view(*entry);
        })) << label
            << " should lie below the part shown: " << entries_now();
        const std::optional<DumpNode> menu = settled_menu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(
            xdotool({"mousemove", "--window", window, std::to_string(static_cast<int>(menu->x + menu->width / 2)),
                     std::to_string(static_cast<int>(menu->y + menu->height / 2))}));
        for (int turns = 0;; ++turns) {
            const std::optional<DumpNode> entry = entry_now(label);
            ASSERT_TRUE(entry) << entries_now();
            if (in_view(*entry)) break;
            ASSERT_LT(turns, 40) << "the wheel never brings " << label << " into view: " << entries_now();
            ASSERT_TRUE(xdotool({"click", "5"}));
            ASSERT_TRUE(eventually([&] {
                const std::optional<DumpNode> moved = entry_now(label);
                return moved && moved->y < entry->y;
            })) << "the wheel did not scroll the menu: "
                << entries_now();
        }
    }

    // Clicks the entry where two dumps agree, once it is in view.
    void choose(const std::string& label) {
        const std::optional<DumpNode> entry =
            settled_node([&](const DumpNode& n) { return is_entry(n) && n.label == label; });
        ASSERT_TRUE(entry) << entries_now();
        ASSERT_TRUE(in_view(*entry)) << label << ": " << entries_now();
        ASSERT_TRUE(press_at(window, *entry, "1"));
    }
    std::string clipboard_text() {
        return run_child({"xclip", "-o", "-selection", "clipboard"},
                         {.extra_environment = {"DISPLAY=" + server->display()}})
            .out;
    }
    // What view-state.json keeps: a field of the start folder's view, or the shown columns.
    std::string saved_view_field(const std::string& field) {
        auto value = core::json::parse_json_value(read_text(temp / "data" / "explorer" / "view-state.json"));
        if (!value || value->find("folders") == nullptr) return {};
        for (const core::json::JsonMember& folder : value->find("folders")->as_object()) {
            const auto* found = folder.value.find(field);
            if (folder.key.ends_with("start") && found != nullptr && found->is_string()) return found->as_string();
        }
        return {};
    }
    bool column_saved(const std::string& column) {
        auto value = core::json::parse_json_value(read_text(temp / "data" / "explorer" / "view-state.json"));
        const auto* columns = value ? value->find("visibleColumns") : nullptr;
        return columns != nullptr && columns->is_array() &&
               std::ranges::any_of(columns->as_array(), [&](const core::json::JsonValue& c) {
                   return c.is_string() && c.as_string() == column;
               });
    }

    std::uint32_t number = 0;
    std::string window;
};

TEST_F(MenuFitOnX11, EveryEntryOfEveryMenuComesIntoViewAndCanBeChosenInTheSmallestWindow) {
    fill_start_folder();
    // Saved workspaces are listed only at the end of the More menu.
    core::SavedWorkspaces saved;
    for (const char* name : {"Monday", "Tuesday", "Reports"})
        saved.add(name,
                  core::ExplorerWorkspace::make(core::Location{core::Location::Folder{(start / "reports").string()}}));
    fs::create_directories(temp / "data" / "explorer");
    ASSERT_TRUE(core::save_saved_workspaces(saved, core::saved_workspaces_path(temp / "data")));

    RunningChild program = launch({start.string()});
    ASSERT_TRUE(open_small(program)) << output();
    ASSERT_TRUE(settled_node(row_named("file 0000.txt"))) << output();
    screenshot(number, "small-window.png");

    // Selects the row and opens its menu.
    const auto open_row_menu = [&](const std::function<bool(const DumpNode&)>& target) {
        const std::optional<DumpNode> node = settled_node(target);
        ASSERT_TRUE(node) << output();
        ASSERT_TRUE(press_at(window, *node, "1"));
        ASSERT_TRUE(press_at(window, *node, "3"));
    };
    const auto click_button = [&](const std::string& id) {
        ASSERT_TRUE(eventually([&] { return std::ranges::none_of(latest_nodes(), is_menu); }));
        click_settled_node(window, [&](const DumpNode& n) { return n.element_id == id; });
    };
    // The lowest file row drawn whole above the status bar.
    const auto lowest_file_row = [&]() -> std::optional<DumpNode> {
        const std::vector<DumpNode> nodes = latest_nodes();
        const auto status = std::ranges::find_if(nodes, [](const DumpNode& n) { return n.element_id == "status"; });
        if (status == nodes.end()) return std::nullopt;
        std::optional<DumpNode> lowest;
        for (const DumpNode& n : nodes)
            if (n.role == "row" && n.label.starts_with("file ") && n.y + n.height <= status->y &&
                (!lowest || n.y > lowest->y))
                lowest = n;
        return lowest;
    };
    std::string lowest_file; // the file row whose menu is opened
    const std::string copy_path = english(core::text::copy_path);
    const std::string share = english(core::text::share);
    const std::string delete_reports =
        core::fill_placeholders(english(core::text::delete_named_workspace), {{"name", "Reports"}});

    const struct Case {
        const char* menu;
        std::function<void()> open;
        std::vector<std::string> reached; // in menu order, the last ones of the menu among them
        std::string chosen;
        bool by_wheel; // brought into view by the wheel before it is chosen
        std::function<bool()> done;
        std::function<void()> after;
    } cases[] = {
        {"a tab's",
         [&] {
             click_button("tab:new");
             ASSERT_TRUE(eventually([&] { return shown_tabs() == 2; })) << output();
             const std::optional<DumpNode> tab =
                 settled_node([](const DumpNode& n) { return n.role == "tab" && n.label == "start"; });
             ASSERT_TRUE(tab) << output();
             ASSERT_TRUE(press_at(window, *tab, "3"));
         },
         {english(core::text::close_tab), english(core::text::close_other_tabs)},
         english(core::text::close_other_tabs),
         false,
         [&] { return shown_tabs() == 1; },
         nullptr},
        {"a file's",
         [&] {
             const std::optional<DumpNode> row = lowest_file_row();
             ASSERT_TRUE(row) << output();
             lowest_file = row->label;
             open_row_menu(row_named(lowest_file));
         },
         {english(core::text::copy_files), share, copy_path},
         copy_path,
         true,
         [&] { return clipboard_text() == (start / lowest_file).string(); },
         nullptr},
        {"a folder's",
         [&] { open_row_menu(row_named("reports")); },
         {share, copy_path, english(core::text::customize_folder), english(core::text::open_in_terminal)},
         copy_path,
         false,
         [&] { return clipboard_text() == (start / "reports").string(); },
         nullptr},
        {"a sidebar place's",
         [&] {
             // A left click would open the place.
             const std::optional<DumpNode> place = settled_node(
                 [](const DumpNode& n) { return n.element_id.starts_with("branch:loc:") && n.label == "Home"; });
             ASSERT_TRUE(place) << output();
             ASSERT_TRUE(press_at(window, *place, "3"));
         },
         {english(core::text::open), english(core::text::open_in_new_tab), copy_path},
         copy_path,
         false,
         [&] { return clipboard_text() == (temp / "home").string(); },
         nullptr},
        {"New",
         [&] { click_button("cmd:new"); },
         {english(core::text::new_folder), english(core::text::new_csv_document),
          english(core::text::new_from_template)},
         english(core::text::new_csv_document),
         false,
         [&] {
             return std::ranges::any_of(fs::directory_iterator(start),
                                        [](const fs::directory_entry& e) { return e.path().extension() == ".csv"; });
         },
         [&] { close_sheet(); }}, // the new document's name, offered for renaming
        {"Sort By",
         [&] { click_button("cmd:sort"); },
         {english(column_label(core::ListColumn::name)), english(column_label(core::ListColumn::created))},
         english(column_label(core::ListColumn::created)),
         false,
         [&] { return saved_view_field("sortKey") == "created"; },
         nullptr},
        {"View",
         [&] { click_button("cmd:view"); },
         {english(column_label(core::ListColumn::created)), english(column_label(core::ListColumn::tags))},
         english(column_label(core::ListColumn::tags)),
         false,
         [&] { return column_saved("tags"); },
         [&] { close_menu(); }},
        {"Split View",
         [&] { click_button("cmd:layout"); },
         {english(core::text::no_split), english(core::text::two_by_two_grid)},
         english(core::text::two_by_two_grid),
         false,
         [&] {
             const auto panes = saved_panes();
             return panes && panes->size() == 4;
         },
         nullptr},
        {"More",
         [&] { click_button("cmd:more"); },
         {english(core::text::connect_to_server), english(core::text::save_current_workspace), "Monday", "Reports",
          delete_reports},
         "Reports",
         true,
         [&] {
             const auto panes = saved_panes();
             return panes && panes->size() == 1 && current_folder(panes->front()) == (start / "reports").string();
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " menu");
        c.open();
        if (HasFatalFailure()) return;
        const std::optional<DumpNode> menu = settled_menu();
        ASSERT_TRUE(menu) << output();
        EXPECT_TRUE(inside_window(*menu)) << menu->x << "," << menu->y << " " << menu->width << "x" << menu->height;
        screenshot(number, std::string("small-menu-") + c.menu + ".png");
        reach_by_keys(c.reached);
        if (c.by_wheel) reach_by_wheel(c.chosen);
        if (HasFatalFailure()) return;
        choose(c.chosen);
        const bool done = eventually(c.done);
        if (!done) screenshot(number, std::string("small-menu-failed-") + c.menu + ".png");
        EXPECT_TRUE(done) << c.chosen << " did not take effect; " << entries_now() << "\n" << output();
        if (c.after) c.after();
        if (HasFatalFailure()) return;
    }
}

// The status bar of the smallest window, with nothing and then everything
// selected (the counts grow), in English and in German: each control it shows
// lies inside the window, those that do not fit are left off, and the View
// menu still sets every view mode.
TEST_F(MenuFitOnX11, TheStatusBarLeavesOffWhatDoesNotFitAndTheViewMenuReachesEveryMode) {
    fill_start_folder();
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        // Each launch starts from no settings and no dumps of the window before.
        fs::remove_all(temp / "data");
        fs::remove_all(temp / "dumps");
        fs::create_directories(temp / "dumps");
        RunningChild program = launch({start.string()}, {std::string("VORNA_LANG=") + language});
        ASSERT_TRUE(open_small(program)) << output();
        ASSERT_TRUE(settled_node(row_named("file 0000.txt"))) << output();
        // Every node of the bar, where two dumps in a row agree on the bar's controls.
        const auto status_nodes = [&] {
            std::vector<DumpNode> nodes;
            EXPECT_TRUE(settled_node([](const DumpNode& n) { return n.element_id == "status:transfer"; })) << output();
            // The index line comes once the content index has said where it stands.
            EXPECT_TRUE(settled_node(id_is("status:index"))) << output();
            for (const DumpNode& n : latest_nodes())
                if (n.element_id == "status" || n.element_id.starts_with("status:")) nodes.push_back(n);
            return nodes;
        };
        const auto expect_inside = [&](const std::string& when) {
            std::string past;
            bool counts_shown = false;
            double line = 0, index_height = 0;
            for (const DumpNode& n : status_nodes()) {
                if (n.x < 0 || n.x + n.width > small_width + 0.5)
                    past += fmt::format("{} at {}+{}; ", n.element_id, n.x, n.width);
                if (n.element_id == "status:counts") {
                    counts_shown = n.width > 0 && n.text_fits();
                    line = n.height;
                }
                if (n.element_id == "status:index") index_height = n.height;
            }
            EXPECT_EQ(past, "") << when << ": past the window's edge";
            // What is left off is what does not fit, never the counts the bar is for.
            EXPECT_TRUE(counts_shown) << when << ": the counts are shown whole";
            // The index line wraps rather than lose its end, but onto two lines at most,
            // so that the bar leaves the listing its room.
            EXPECT_GT(index_height, 0) << when << ": the index line is shown";
            EXPECT_LE(index_height, 2 * line + 1) << when << ": the index line takes " << index_height << " px";
        };
        expect_inside("nothing selected");
        screenshot(number, std::string("small-status-") + language + ".png");
        ASSERT_TRUE(key("ctrl+a"));
        ASSERT_TRUE(find_node(selected_row_named("file 0000.txt"))) << output();
        expect_inside("everything selected");
        screenshot(number, std::string("small-status-selected-") + language + ".png");

        for (const char* mode : {"list", "icons", "gallery", "columns", "grouped", "details"}) {
            ASSERT_TRUE(eventually([&] { return std::ranges::none_of(latest_nodes(), is_menu); }));
            click_settled_node(window, [](const DumpNode& n) { return n.element_id == "cmd:view"; });
            const std::string id = std::string("dropdown:view:") + mode;
            const std::optional<DumpNode> entry = settled_node([&](const DumpNode& n) { return n.element_id == id; });
            ASSERT_TRUE(entry) << output();
            ASSERT_TRUE(in_view(*entry)) << mode << ": " << entries_now();
            ASSERT_TRUE(press_at(window, *entry, "1"));
            EXPECT_TRUE(eventually([&] { return saved_view_field("mode") == mode; }))
                << mode << ": " << read_text(temp / "data" / "explorer" / "view-state.json");
        }
        expect_inside("back in the list view");

        ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), number));
        EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
    }
}

} // namespace
} // namespace vorna::ui
