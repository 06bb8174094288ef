// The sheets in the real program on X11, driven with xdotool as a user
// would: New Folder, Rename with its notes under the field, and a copy that
// finds its name taken.
#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

class SheetsOnX11 : public ExplorerOnX11 {
protected:
    bool dump_has(const std::function<bool(const DumpNode&)>& match) {
        return eventually([&] { return std::ranges::any_of(latest_nodes(), match); });
    }
    bool type(const std::string& text) { return xdotool({"type", "--delay", "40", text}); }
    // Drawn as a PNG for a look by eye when VORNA_TEST_SCREENSHOTS names a folder.
    void screenshot(std::uint32_t window, const std::string& name) {
        const char* folder = std::getenv("VORNA_TEST_SCREENSHOTS");
        if (folder == nullptr) return;
        auto image = vorna::testing::grab_window(server->display(), window);
        ASSERT_TRUE(image) << image.error();
        ASSERT_TRUE(vorna::testing::write_png(fs::path(folder) / (name + ".png"), *image));
    }
};

TEST_F(SheetsOnX11, NewFolderRenameAndAConflictAnsweredWithEnter) {
    fs::create_directories(start / "inner");
    std::ofstream(start / "a.txt") << "outer";
    std::ofstream(start / "inner" / "a.txt") << "inner";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(*window)}));
    ASSERT_TRUE(dump_has([](const DumpNode& n) { return n.label == "a.txt"; })) << output();

    // New Folder: the sheet opens with its name selected; typing replaces it.
    ASSERT_TRUE(key("ctrl+shift+n"));
    ASSERT_TRUE(dump_has([](const DumpNode& n) { return n.element_id == "dialog-scrim"; })) << output();
    screenshot(*window, "new-folder-sheet");
    ASSERT_TRUE(type("Reports"));
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(eventually([&] { return fs::is_directory(start / "Reports"); })) << output();
    EXPECT_TRUE(dump_has([](const DumpNode& n) { return n.label == "Reports" && n.has_state("selected"); }))
        << "the new folder is selected";

    // F2 renames the selected folder.
    ASSERT_TRUE(eventually([&] {
        return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "dialog-scrim"; });
    })) << "the sheet has closed";
    ASSERT_TRUE(key("F2"));
    ASSERT_TRUE(dump_has([](const DumpNode& n) { return n.element_id == "dialog-scrim"; })) << output();
    ASSERT_TRUE(type("Quarterly"));
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(eventually([&] { return fs::is_directory(start / "Quarterly") && !fs::exists(start / "Reports"); }))
        << output();
    ASSERT_TRUE(dump_has([](const DumpNode& n) { return n.label == "Quarterly" && n.has_state("selected"); }))
        << "the listing shows the new name, still selected";

    // Copy a.txt, open "inner" (which holds an a.txt too) and paste: the
    // conflict sheet asks; Enter keeps both.
    ASSERT_TRUE(type("a"));
    ASSERT_TRUE(dump_has([](const DumpNode& n) { return n.label == "a.txt" && n.has_state("selected"); })) << output();
    ASSERT_TRUE(key("ctrl+c"));
    ASSERT_TRUE(type("in"));
    ASSERT_TRUE(dump_has([](const DumpNode& n) { return n.label == "inner" && n.has_state("selected"); })) << output();
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(eventually([&] {
        return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.label == "Quarterly"; });
    })) << "the inner folder is open";
    ASSERT_TRUE(key("ctrl+v"));
    ASSERT_TRUE(dump_has([](const DumpNode& n) { return n.element_id == "conflict-keep"; })) << output();
    screenshot(*window, "conflict-sheet");
    // One item, counted in the singular; the skip answer speaks of copying.
    const auto label_of = [&](const std::string& id) {
        for (const DumpNode& n : latest_nodes())
            if (n.element_id == id) return n.label;
        return std::string("(none)");
    };
    EXPECT_EQ(label_of("conflict-card"), "Copying 1 item to 'inner'");
    EXPECT_EQ(label_of("conflict-question"), "'inner' already has an item named a.txt. What would you like to do?");
    EXPECT_EQ(label_of("conflict-skip:detail"), "Existing files stay as they are and only the rest are copied.");
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(eventually([&] { return fs::exists(start / "inner" / "a (2).txt"); })) << output();
    EXPECT_EQ(read_text(start / "inner" / "a.txt"), "inner");
}

// Undo takes back the newest file operation, a New Folder as well: the
// folder, still empty, goes to the Trash.
TEST_F(SheetsOnX11, CtrlZAfterNewFolderTakesTheFolderBack) {
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(*window)}));
    ASSERT_TRUE(dump_has([](const DumpNode& n) { return n.label == "note.txt"; })) << output();
    ASSERT_TRUE(key("ctrl+shift+n"));
    ASSERT_TRUE(dump_has([](const DumpNode& n) { return n.element_id == "dialog-scrim"; })) << output();
    ASSERT_TRUE(type("Made"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(dump_has([](const DumpNode& n) { return n.label == "Made" && n.has_state("selected"); })) << output();
    ASSERT_TRUE(fs::is_directory(start / "Made"));
    ASSERT_TRUE(key("ctrl+z"));
    EXPECT_TRUE(eventually([&] { return !fs::exists(start / "Made"); })) << output();
    EXPECT_TRUE(eventually([&] {
        return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.label == "Made"; });
    })) << "the listing no longer shows it";
    EXPECT_TRUE(fs::exists(start / "note.txt"));
}

TEST_F(SheetsOnX11, RenameWarnsOfAChangedExtensionAndNamesATakenName) {
    std::ofstream(start / "archive.tar.gz") << "a";
    std::ofstream(start / "taken.txt") << "t";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(*window)}));
    ASSERT_TRUE(dump_has([](const DumpNode& n) { return n.label == "archive.tar.gz"; })) << output();
    ASSERT_TRUE(type("ar"));
    ASSERT_TRUE(dump_has([](const DumpNode& n) { return n.label == "archive.tar.gz" && n.has_state("selected"); }))
        << output();
    ASSERT_TRUE(key("F2"));
    ASSERT_TRUE(dump_has([](const DumpNode& n) { return n.element_id == "dialog-scrim"; })) << output();
    const auto shown = [&](std::string_view id) {
        return std::ranges::any_of(latest_nodes(), [&](const DumpNode& n) { return n.element_id == id; });
    };
    const auto label_of = [&](std::string_view id) {
        for (const DumpNode& n : latest_nodes())
            if (n.element_id == id) return n.label;
        return std::string("(none)");
    };

    // The notes under the field change as each letter arrives ("archive." cannot be used, "a" has another
    // extension too), so the test reads them once the field holds the whole name: that frame's notes answer it.
    const auto field_holds = [&](std::string_view name) {
        return std::ranges::any_of(latest_nodes(), [&](const DumpNode& n) { return n.role == "textbox" && n.value == name; });
    };
    ASSERT_TRUE(key("ctrl+a"));
    ASSERT_TRUE(type("archive.tar"));
    ASSERT_TRUE(eventually([&] { return field_holds("archive.tar"); })) << output();
    EXPECT_TRUE(shown("rename-extension-warning")) << ".gz became .tar";
    EXPECT_EQ(label_of("rename-extension-warning"), "Changing the extension may make the file open in a different app.");
    EXPECT_FALSE(shown("rename-issue")) << label_of("rename-issue");
    screenshot(*window, "rename-extension-notice");

    ASSERT_TRUE(key("ctrl+a"));
    ASSERT_TRUE(type("taken.txt"));
    // The line changes as each letter arrives ("taken." cannot be used), so wait for the whole name's answer.
    EXPECT_TRUE(eventually([&] {
        return label_of("rename-issue") == "This name is already in use." && !shown("rename-extension-warning");
    })) << "a taken name is named, and no extension notice goes with it; the line reads: " << label_of("rename-issue");

    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(eventually([&] { return !shown("dialog-scrim"); }));
    EXPECT_TRUE(fs::exists(start / "archive.tar.gz")) << "nothing renamed";
    EXPECT_EQ(read_text(start / "taken.txt"), "t");
}

} // namespace
} // namespace vorna::ui
