// Folder colours in the real program on a private X server, chosen as a user
// would: a right click on a folder row, Customize Folder in the menu, a row
// of the sheet. The folder's glyph turns that colour, the label is saved in
// folder-colors.json, and the Default Color row takes it away again. In the
// dark appearance a stored label takes its dark shade.
#include <gtest/gtest.h>

#include "core/json/json_reader.h"
#include "core/path/path.h"
#include "core/stores/folder_colors.h"
#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

class FolderColorOnX11 : public ExplorerOnX11 {
protected:
    static bool is_folder_row(const DumpNode& n) { return n.role == "row" && n.label == "inner"; }
    // Right-clicks the folder's row and picks Customize Folder; the sheet shows.
    void open_customize_sheet(const std::string& window) {
        const auto row = find_node(is_folder_row);
        ASSERT_TRUE(row) << output();
        ASSERT_TRUE(press_at(window, *row, "3"));
        click_node(window, [](const DumpNode& n) { return n.role == "menuitem" && n.label == "Customize Folder…"; });
        ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "folder-color:default"; })) << output();
    }
    bool sheet_closed() {
        return eventually([&] {
            return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "dialog-scrim"; });
        });
    }
    // The label folder-colors.json holds for the folder, "" for none.
    std::string stored_label(const std::filesystem::path& folder) {
        auto value = core::json::parse_json_value(read_text(temp / "data" / "explorer" / "folder-colors.json"));
        if (!value || value->find("colors") == nullptr) return "<unreadable>";
        const auto* label = value->find("colors")->find(core::path_key(folder.string()));
        return label != nullptr && label->is_string() ? label->as_string() : "";
    }
    // The green glyph face's pixels in the row, split by the shade their
    // green channel shows: the face is a gradient from the label's colour
    // mixed a tenth with white down to the colour itself, so the light green
    // (#34C759) keeps its channel within 199-205 and the dark (#30D158)
    // within 209-214.
    struct GreenShades {
        int light = 0;
        int dark = 0;
    };
    GreenShades green_face_shades(std::uint32_t window, const DumpNode& row) {
        GreenShades shades;
        auto image = vorna::testing::grab_window(server->display(), window);
        if (!image) return shades;
        for (int y = static_cast<int>(row.y); y < static_cast<int>(row.y + row.height) && y < image->height; ++y) {
            for (int x = static_cast<int>(row.x); x < static_cast<int>(row.x + row.width) && x < image->width; ++x) {
                const std::uint32_t rgb = image->rgb(x, y);
                const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF),
                          b = static_cast<int>(rgb & 0xFF);
                if (r >= 90 || b >= 130) continue;
                if (g >= 197 && g <= 206) ++shades.light;
                if (g >= 207 && g <= 216) ++shades.dark;
            }
        }
        return shades;
    }
    // Pixels of the row that are plainly green (the label's hue, far from the
    // palette's blue folder and the selection's accent).
    int green_pixels_in(std::uint32_t window, const DumpNode& row) {
        auto image = vorna::testing::grab_window(server->display(), window);
        if (!image) return -1;
        int green = 0;
        for (int y = static_cast<int>(row.y); y < static_cast<int>(row.y + row.height) && y < image->height; ++y) {
            for (int x = static_cast<int>(row.x); x < static_cast<int>(row.x + row.width) && x < image->width; ++x) {
                const std::uint32_t rgb = image->rgb(x, y);
                const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF),
                          b = static_cast<int>(rgb & 0xFF);
                if (g > 120 && g - r > 60 && g - b > 50) ++green;
            }
        }
        return green;
    }
};

TEST_F(FolderColorOnX11, AColorChosenInTheSheetShowsOnTheRowIsSavedAndDefaultTakesItAway) {
    const std::filesystem::path folder = start / "inner";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
    const auto row = find_node(is_folder_row);
    ASSERT_TRUE(row) << output();
    EXPECT_EQ(green_pixels_in(*window, *row), 0) << "an unlabelled folder is drawn in the palette's colours";

    // No label yet: Default Color is the checked row.
    open_customize_sheet(id);
    EXPECT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "folder-color:default" && n.has_state("checked"); }));
    screenshot(*window, "customize-folder-sheet.png");
    click_node(id, [](const DumpNode& n) { return n.element_id == "folder-color:green"; });
    ASSERT_TRUE(sheet_closed()) << "a colour row closes the sheet";
    EXPECT_TRUE(eventually([&] { return stored_label(folder) == "green"; })) << stored_label(folder);

    // The glyph is drawn in the label's colour; another row is not.
    const auto colored = find_node(is_folder_row);
    ASSERT_TRUE(colored);
    EXPECT_TRUE(eventually([&] { return green_pixels_in(*window, *colored) > 20; }))
        << green_pixels_in(*window, *colored) << " green pixels";
    const auto note = find_node([](const DumpNode& n) { return n.role == "row" && n.label == "note.txt"; });
    ASSERT_TRUE(note);
    EXPECT_EQ(green_pixels_in(*window, *note), 0);
    screenshot(*window, "folder-coloured-green.png");

    // The sheet opened again shows the label; Default Color removes it.
    open_customize_sheet(id);
    EXPECT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "folder-color:green" && n.has_state("checked"); }));
    click_node(id, [](const DumpNode& n) { return n.element_id == "folder-color:default"; });
    ASSERT_TRUE(sheet_closed());
    EXPECT_TRUE(eventually([&] { return stored_label(folder).empty(); })) << stored_label(folder);
    EXPECT_TRUE(eventually([&] { return green_pixels_in(*window, *colored) == 0; })) << "the glyph's own colours are back";
    screenshot(*window, "folder-colour-cleared.png");
}

TEST_F(FolderColorOnX11, InTheDarkAppearanceALabelTakesItsDarkShade) {
    core::FolderColors colors;
    colors.set_label((start / "inner").string(), core::FolderColor::green);
    ASSERT_TRUE(core::write_folder_colors(temp / "data" / "explorer" / "folder-colors.json", colors));
    RunningChild program = launch({start.string()}, {"VORNA_THEME=dark"});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const auto row = find_node(is_folder_row);
    ASSERT_TRUE(row) << output();
    GreenShades shades;
    EXPECT_TRUE(eventually([&] {
        shades = green_face_shades(*window, *row);
        return shades.dark > 20;
    })) << shades.dark << " pixels of the dark shade";
    // Edges blended with the background may pass through the light range; the face does not.
    EXPECT_GT(shades.dark, 3 * shades.light) << shades.light << " pixels of the light shade";
    screenshot(*window, "folder-coloured-green-dark.png");
}

} // namespace
} // namespace vorna::ui
