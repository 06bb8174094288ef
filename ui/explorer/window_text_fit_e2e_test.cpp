// Every language fits: the real window in each of the six opens every
// menu (the app menu, the command bar's, a row's and the sidebar's) and the
// sheets a user meets first, and no text of any of them is wider or taller
// than the box it is drawn in (the accessibility dump gives each node's text
// drawn whole beside the box it is given).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

// The nodes whose text overflows its box, one "id (role) label: extent in box" line each.
std::string cut_texts(const std::vector<DumpNode>& nodes) {
    std::string found;
    for (const DumpNode& n : nodes) {
        if (n.text_fits()) continue;
        const auto& [extent, box] = *n.text;
        found += n.element_id + " (" + n.role + ") \"" + n.label + "\": " + std::to_string(extent.width) + "x" +
                 std::to_string(extent.height) + " in " + std::to_string(box.width) + "x" + std::to_string(box.height) + "\n";
    }
    return found;
}

struct FitCase {
    const char* code;
    core::UiLanguage language;
};

class WindowTextFit : public ExplorerOnX11, public ::testing::WithParamInterface<FitCase> {
protected:
    std::string text_of(core::TextId id) const { return std::string(core::ui_text(GetParam().language, id)); }

    // The dump once two in a row agree on where the node that matches lies: what opened has
    // taken its size and place.
    std::vector<DumpNode> settled_with(const std::function<bool(const DumpNode&)>& match) {
        EXPECT_TRUE(settled_node(match)) << output();
        return newest_window_nodes();
    }
    static bool is_menu(const DumpNode& n) { return n.role == "menu"; }
    static auto item_starting(std::string label) {
        return [label](const DumpNode& n) {
            return (n.role == "menuitem" || n.role == "menuitemcheckbox") && n.label.starts_with(label);
        };
    }
    void click_menu_item_starting(const std::string& window, const std::string& label) {
        const std::optional<DumpNode> item = settled_node(item_starting(label));
        ASSERT_TRUE(item) << label << "\n" << output();
        ASSERT_TRUE(press_at(window, *item, "1"));
    }
    void expect_fits(const std::vector<DumpNode>& nodes, const std::string& what) {
        EXPECT_GT(std::ranges::count_if(nodes, [](const DumpNode& n) { return n.text.has_value(); }), 10)
            << "the dump gives the texts' extents";
        EXPECT_EQ(cut_texts(nodes), "") << what << " in " << GetParam().code;
    }
};

TEST_P(WindowTextFit, EveryMenuAndSheetShowsItsTextsWhole) {
    const FitCase& language = GetParam();
    std::ofstream(start / "two.txt") << "ab";
    fs::create_directories(start / "reports");
    // Enough items for four-digit counts in the status bar, listed after the ones clicked.
    for (int i = 1000; i < 2230; ++i) std::ofstream(start / ("zz" + std::to_string(i))) << "z";
    RunningChild program = launch({start.string()}, {std::string("VORNA_LANG=") + language.code});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
    ASSERT_TRUE(find_node(row_named("two.txt"))) << output();
    expect_fits(settled_with(row_named("two.txt")), "the window as it opens");
    const std::string code = language.code;
    screenshot(*window, "fit-window-" + code + ".png");

    // Everything selected: the status bar counts thousands beside the index line.
    ASSERT_TRUE(key("ctrl+a"));
    ASSERT_TRUE(find_node(selected_row_named("two.txt"))) << output();
    const std::vector<DumpNode> all = settled_with(selected_row_named("two.txt"));
    EXPECT_TRUE(std::ranges::any_of(all, [](const DumpNode& n) { return n.element_id == "status:counts" && n.text; }))
        << "the counts are in the dump";
    expect_fits(all, "the window with everything selected");
    screenshot(*window, "fit-all-selected-" + code + ".png");
    click_node(id, row_named("two.txt"));
    ASSERT_TRUE(find_node(selected_row_named("two.txt"))) << output();

    // The menus.
    const struct {
        const char* button;
        const char* shot; // a screenshot of the menu, or none
    } buttons[] = {{"app-menu", "app-menu"}, {"cmd:new", "new-menu"}, {"cmd:sort", nullptr}, {"cmd:view", nullptr},
                   {"cmd:layout", nullptr},  {"cmd:more", "more-menu"}, {"search:scope", nullptr}};
    for (const auto& button : buttons) {
        click_settled_node(id, id_is(button.button));
        expect_fits(settled_with(is_menu), std::string("the menu of ") + button.button);
        if (button.shot) screenshot(*window, std::string("fit-") + button.shot + "-" + code + ".png");
        close_menu();
    }
    const std::optional<DumpNode> row = settled_node(row_named("two.txt"));
    ASSERT_TRUE(row) << output();
    ASSERT_TRUE(press_at(id, *row, "3"));
    expect_fits(settled_with(is_menu), "a row's menu");
    screenshot(*window, "fit-row-menu-" + code + ".png");
    close_menu();
    const std::optional<DumpNode> place =
        settled_node([](const DumpNode& n) { return n.element_id.starts_with("branch:loc:"); });
    ASSERT_TRUE(place) << output();
    ASSERT_TRUE(press_at(id, *place, "3"));
    expect_fits(settled_with(is_menu), "the sidebar's menu of " + place->label);
    close_menu();

    // The sheets.
    ASSERT_TRUE(key("ctrl+shift+n"));
    expect_fits(settled_with(id_is("dialog-scrim")), "New Folder");
    close_sheet();

    click_node(id, row_named("two.txt"));
    ASSERT_TRUE(find_node(selected_row_named("two.txt"))) << output();
    ASSERT_TRUE(key("F2"));
    expect_fits(settled_with(id_is("dialog-scrim")), "Rename");
    screenshot(*window, "fit-rename-" + code + ".png");
    close_sheet();

    ASSERT_TRUE(press_at(id, *row, "3"));
    click_menu_item_starting(id, text_of(core::text::compress_file));
    expect_fits(settled_with(id_is("dialog-scrim")), "Compress");
    screenshot(*window, "fit-compress-" + code + ".png");
    close_sheet();

    for (const auto& [item, sheet] : {std::pair{core::text::save_current_workspace, "Save Workspace"},
                                      std::pair{core::text::connect_to_server, "Connect to Server"}}) {
        click_settled_node(id, id_is("cmd:more"));
        click_menu_item_starting(id, text_of(item));
        expect_fits(settled_with(id_is("dialog-scrim")), sheet);
        close_sheet();
    }

    click_settled_node(id, id_is("search:scope"));
    click_menu_item_starting(id, text_of(core::text::content_index_settings));
    expect_fits(settled_with(id_is("index:panel")), "Content Index Settings");
    close_sheet();

    click_settled_node(id, id_is("cmd:storage"));
    click_settled_node(id, id_is("storage-sync"));
    expect_fits(settled_with(id_is("dialog-scrim")), "Compare and Sync");
    screenshot(*window, "fit-compare-sync-" + code + ".png");
    close_sheet();

    click_settled_node(id, id_is("storage-cleanup"));
    expect_fits(settled_with(id_is("dialog-scrim")), "Clean Up Caches");
    close_sheet();
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, WindowTextFit,
                         ::testing::Values(FitCase{"de", core::UiLanguage::German},
                                           FitCase{"ja", core::UiLanguage::Japanese},
                                           FitCase{"es", core::UiLanguage::Spanish},
                                           FitCase{"fr", core::UiLanguage::French},
                                           FitCase{"ko", core::UiLanguage::Korean},
                                           FitCase{"en", core::UiLanguage::English}),
                         [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.code); });

} // namespace
} // namespace vorna::ui
