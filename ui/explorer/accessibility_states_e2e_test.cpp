// What a screen reader hears of the real window on a private X server, read
// from the accessibility tree the window hands out: greyed menu entries are
// disabled, ticked ones checked, the status bar's current view button is
// pressed, and text fields give their name, their text and their focus, as the
// window draws them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

class AccessibilityStatesOnX11 : public ExplorerOnX11 {
protected:
    void SetUp() override {
        ExplorerOnX11::SetUp();
        // A folder as full as a person's: the listing scrolls, only some rows exist.
        for (int i = 1; i <= 1000; ++i) std::ofstream(start / fmt::format("file-{:04}.txt", i)) << i;
    }

    // Launches the window on `start` and focuses it.
    RunningChild open_window(std::vector<std::string> extra = {}) {
        RunningChild program = launch({start.string()}, std::move(extra));
        const std::optional<std::uint32_t> id = window_of(program.pid());
        EXPECT_TRUE(id) << output();
        if (id) {
            window = std::to_string(*id);
            EXPECT_TRUE(xdotool({"windowfocus", "--sync", window}));
        }
        return program;
    }

    // The window's nodes in the first frame where one matches: the states
    // read from it are those drawn with it.
    std::vector<DumpNode> frame_showing(const std::function<bool(const DumpNode&)>& match) const {
        std::vector<DumpNode> nodes;
        eventually([&] {
            nodes = newest_window_nodes();
            return std::ranges::any_of(nodes, match);
        });
        return nodes;
    }

    // The states of the node that matches in `nodes`, or "absent".
    static std::string states_of(const std::vector<DumpNode>& nodes, const std::function<bool(const DumpNode&)>& match) {
        const auto found = std::ranges::find_if(nodes, match);
        if (found == nodes.end()) return "absent";
        std::string text = "[";
        for (const std::string& s : found->states) text += (text.size() > 1 ? " " : "") + s;
        return text + "]";
    }
    // The node that matches in `nodes`.
    static std::optional<DumpNode> pick(const std::vector<DumpNode>& nodes, const std::function<bool(const DumpNode&)>& match) {
        const auto found = std::ranges::find_if(nodes, match);
        if (found == nodes.end()) return std::nullopt;
        return *found;
    }
    static auto menu_item(std::string label) {
        return [label = std::move(label)](const DumpNode& n) {
            return n.role.starts_with("menuitem") && n.label == label;
        };
    }
    static auto textbox(std::string label) {
        return [label = std::move(label)](const DumpNode& n) { return n.role == "textbox" && n.label == label; };
    }
    static auto state_is(std::string state) {
        return [state = std::move(state)](const DumpNode& n) { return n.has_state(state); };
    }
    static auto both(std::function<bool(const DumpNode&)> a, std::function<bool(const DumpNode&)> b) {
        return [a = std::move(a), b = std::move(b)](const DumpNode& n) { return a(n) && b(n); };
    }

    // For each entry, whether the frame gives it the state; the entries all must be there.
    static void expect_state(const std::vector<DumpNode>& nodes, const std::string& state,
                             const std::vector<std::pair<std::string, bool>>& entries) {
        for (const auto& [label, has] : entries) {
            const auto found = std::ranges::find_if(nodes, menu_item(label));
            ASSERT_NE(found, nodes.end()) << label;
            EXPECT_EQ(found->has_state(state), has) << label << " " << states_of(nodes, menu_item(label));
        }
    }

    std::string window;
};

TEST_F(AccessibilityStatesOnX11, MenusTellTheGreyedEntriesAsDisabledAndTheTickedOnesAsChecked) {
    const std::filesystem::path trash = temp / "home" / ".local" / "share" / "Trash";
    std::filesystem::create_directories(trash / "files");
    std::filesystem::create_directories(trash / "info");
    std::ofstream(trash / "files" / "old.txt") << "from the trash";
    std::ofstream(trash / "info" / "old.txt.trashinfo")
        << "[Trash Info]\nPath=" << (start / "old.txt").string() << "\nDeletionDate=2026-01-02T03:04:05\n";
    RunningChild program = open_window({"XDG_DATA_HOME=" + (temp / "home" / ".local" / "share").string()});
    ASSERT_FALSE(window.empty());

    // The menu of the only tab: nothing in it can be done.
    const auto tab = find_node([](const DumpNode& n) { return n.role == "tab"; });
    ASSERT_TRUE(tab) << output();
    ASSERT_TRUE(press_at(window, *tab, "3"));
    std::vector<DumpNode> nodes = frame_showing(menu_item("Close Tabs to the Right"));
    expect_state(nodes, "disabled", {{"Close Tab", true}, {"Close Other Tabs", true}, {"Close Tabs to the Right", true}});
    close_menu();

    // The View menu ticks the current mode and the shown columns; a column
    // toggled there is ticked at once, the menu staying open.
    click_node(window, id_is("cmd:view"));
    nodes = frame_showing(menu_item("Date Created"));
    expect_state(nodes, "checked",
                 {{"List", true}, {"Simple List", false}, {"Icons", false}, {"Columns", false},
                  {"Apply This View to All Folders", false}, {"Date Modified", true}, {"Size", true},
                  {"Date Created", false}, {"Tags", false}});
    expect_state(nodes, "disabled", {{"List", false}, {"Date Created", false}});
    click_settled_node(window, menu_item("Date Created"));
    ASSERT_TRUE(find_node(id_is("column:4"))) << "the column is shown";
    nodes = frame_showing(both(menu_item("Date Created"), state_is("checked")));
    expect_state(nodes, "checked", {{"Date Created", true}, {"List", true}});
    close_menu();

    // Sort By ticks the key the listing is sorted by.
    click_node(window, id_is("cmd:sort"));
    nodes = frame_showing(menu_item("Date Created"));
    expect_state(nodes, "checked", {{"Name", true}, {"Date Modified", false}, {"Size", false}});
    close_menu();

    // An item of the Trash can be opened, restored and copied, not renamed,
    // packed, duplicated, linked or cut.
    click_node(window, id_is("row:trash"));
    const auto trashed = find_node(row_named("old.txt"));
    ASSERT_TRUE(trashed) << output();
    ASSERT_TRUE(press_at(window, *trashed, "1"));
    ASSERT_TRUE(find_node(selected_row_named("old.txt")));
    ASSERT_TRUE(press_at(window, *trashed, "3"));
    nodes = frame_showing(menu_item("Show in Folder"));
    expect_state(nodes, "disabled",
                 {{"Open", false},
                  {"Restore", false},
                  {"Rename", true},
                  {"Compress This File", true},
                  {"Duplicate", true},
                  {"Make Alias", true},
                  {"Cut Files", true},
                  {"Copy Files", false},
                  {"Copy Path", false},
                  {"Show in Folder", false}});
    close_menu();
}

TEST_F(AccessibilityStatesOnX11, TheStatusBarPressesTheButtonOfTheCurrentViewAndItFollowsTheChoice) {
    RunningChild program = open_window();
    ASSERT_FALSE(window.empty());
    const std::vector<std::string> buttons = {"status:view:columns", "status:view:icons", "status:view:list",
                                              "status:view:details", "status:view:grouped", "status:view:gallery"};
    const auto pressed_only = [&](const std::vector<DumpNode>& nodes, const std::string& current) {
        for (const std::string& id : buttons) {
            const auto found = std::ranges::find_if(nodes, id_is(id));
            ASSERT_NE(found, nodes.end()) << id;
            EXPECT_EQ(found->has_state("pressed"), id == current) << id << " " << states_of(nodes, id_is(id));
        }
    };
    const auto pressed = [](const std::vector<DumpNode>& nodes, const std::string& id) {
        const std::optional<DumpNode> found = pick(nodes, id_is(id));
        return found && found->has_state("pressed");
    };
    std::vector<DumpNode> nodes = frame_showing(id_is("column:0"));
    pressed_only(nodes, "status:view:details");
    // The command bar's toggles are pressed while on: the info panel shows, hidden files do not.
    EXPECT_TRUE(pressed(nodes, "cmd:info")) << states_of(nodes, id_is("cmd:info"));
    EXPECT_FALSE(pressed(nodes, "cmd:hidden")) << states_of(nodes, id_is("cmd:hidden"));

    // Icons: the details header goes, the icons button is the pressed one.
    click_node(window, id_is("status:view:icons"));
    ASSERT_TRUE(eventually([&] { return std::ranges::none_of(newest_window_nodes(), id_is("column:0")); }));
    pressed_only(frame_showing(id_is("status:view:icons")), "status:view:icons");

    // The info panel closed: its button is no longer pressed.
    click_node(window, id_is("cmd:info"));
    ASSERT_TRUE(eventually([&] { return std::ranges::none_of(nodes = newest_window_nodes(), id_is("inspector")); }));
    ASSERT_TRUE(pick(nodes, id_is("cmd:info"))) << output();
    EXPECT_FALSE(pressed(nodes, "cmd:info")) << states_of(nodes, id_is("cmd:info"));
}

TEST_F(AccessibilityStatesOnX11, TextFieldsGiveTheirNameTheirTextAndTheirFocus) {
    RunningChild program = open_window();
    ASSERT_FALSE(window.empty());

    // The typed path, as a click on the current folder's crumb starts it: the
    // folder's path, the field focused.
    click_node(window, [](const DumpNode& n) { return n.label.starts_with("Edit folder path: "); });
    std::vector<DumpNode> nodes = frame_showing(id_is("address:input"));
    const std::optional<DumpNode> address = pick(nodes, id_is("address:input"));
    ASSERT_TRUE(address) << output();
    EXPECT_EQ(address->role, "textbox");
    EXPECT_EQ(address->label, "Folder Path");
    EXPECT_EQ(address->value, start.string());
    EXPECT_TRUE(address->has_state("focused")) << states_of(nodes, id_is("address:input"));
    // Escape gives the keyboard back to the window, which says so.
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(eventually([&] { return std::ranges::none_of(nodes = newest_window_nodes(), id_is("address:input")); }));
    EXPECT_EQ(states_of(nodes, id_is("explorer")), "[focused]");

    // Batch Rename over four files: three named fields, the first focused.
    click_node(window, row_named("file-0001.txt"));
    ASSERT_TRUE(find_node(selected_row_named("file-0001.txt")));
    ASSERT_TRUE(xdotool({"key", "shift+Down", "shift+Down", "shift+Down"}));
    ASSERT_TRUE(find_node(selected_row_named("file-0004.txt")));
    ASSERT_TRUE(xdotool({"key", "F2"}));
    nodes = frame_showing(id_is("rename-number"));
    for (const char* label : {"Text to Find", "Replacement Text", "Prefix"}) {
        const auto field = std::ranges::find_if(nodes, textbox(label));
        ASSERT_NE(field, nodes.end()) << label << " is not in the tree";
        EXPECT_EQ(field->value, "") << label;
        EXPECT_EQ(field->has_state("focused"), std::string_view(label) == "Text to Find") << label;
    }
    EXPECT_EQ(states_of(nodes, id_is("rename-number")), "[]") << "numbering starts off";
    const std::optional<DumpNode> confirm = pick(nodes, id_is("dialog-confirm"));
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(confirm->has_state("disabled")) << "nothing to rename yet";

    // What is typed is the field's text; Tab moves the focus to the next one.
    ASSERT_TRUE(xdotool({"type", "--delay", "5", "file"}));
    nodes = frame_showing(both(textbox("Text to Find"), [](const DumpNode& n) { return n.value == "file"; }));
    ASSERT_TRUE(pick(nodes, textbox("Text to Find"))) << output();
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    ASSERT_TRUE(find_node(both(textbox("Replacement Text"), state_is("focused"))));
    ASSERT_TRUE(xdotool({"type", "--delay", "5", "doc"}));
    nodes = frame_showing(both(textbox("Replacement Text"), [](const DumpNode& n) { return n.value == "doc"; }));
    const std::optional<DumpNode> find_field = pick(nodes, textbox("Text to Find"));
    ASSERT_TRUE(find_field) << output();
    EXPECT_FALSE(find_field->has_state("focused"));
    EXPECT_EQ(find_field->value, "file");

    // The numbering switch is a check box, ticked once chosen.
    click_node(window, id_is("rename-number"));
    const std::optional<DumpNode> numbering =
        pick(frame_showing(both(id_is("rename-number"), state_is("checked"))), id_is("rename-number"));
    ASSERT_TRUE(numbering && numbering->has_state("checked")) << output();
    EXPECT_EQ(numbering->role, "checkbox");
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(eventually([&] { return std::ranges::none_of(newest_window_nodes(), id_is("rename-number")); }));

    // A single item's name field holds its name.
    click_node(window, row_named("file-0002.txt"));
    ASSERT_TRUE(find_node(selected_row_named("file-0002.txt")));
    ASSERT_TRUE(xdotool({"key", "F2"}));
    nodes = frame_showing(id_is("dialog-confirm"));
    const std::optional<DumpNode> name = pick(nodes, textbox("New Name"));
    ASSERT_TRUE(name) << "the name field is not in the tree";
    EXPECT_EQ(name->value, "file-0002.txt");
    EXPECT_TRUE(name->has_state("focused"));
}

} // namespace
} // namespace vorna::ui
