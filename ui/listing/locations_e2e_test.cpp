// The real program on a private X server: a tagged file shows its colour dot
// in the listing, and an item of the user's Trash is put back from the Trash
// location with the pointer.
#include <gtest/gtest.h>

#include "core/stores/tag_store.h"
#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

class LocationsOnX11 : public ExplorerOnX11 {
protected:
    std::filesystem::path trash = temp / "home" / ".local" / "share" / "Trash";

    std::optional<DumpNode> find_id(const std::string& id) {
        return find_node([&](const DumpNode& n) { return n.element_id == id; });
    }
};

// Pixels close to the red of the red tag within a node's left part.
int red_pixels(const vorna::testing::GrabbedImage& image, const DumpNode& node) {
    int count = 0;
    for (int y = static_cast<int>(node.y); y < static_cast<int>(node.y + node.height) && y < image.height; ++y) {
        for (int x = static_cast<int>(node.x); x < static_cast<int>(node.x + 80) && x < image.width; ++x) {
            const std::uint32_t c = image.rgb(x, y);
            const int dr = int(c >> 16) - 0xFF, dg = int((c >> 8) & 0xFF) - 0x3B, db = int(c & 0xFF) - 0x30;
            if (dr * dr + dg * dg + db * db < 40 * 40) ++count;
        }
    }
    return count;
}

TEST_F(LocationsOnX11, ATaggedFileShowsItsDotAndATrashedItemIsPutBack) {
    ASSERT_TRUE(core::TagStore::open(temp / "data" / "explorer" / "tags.json")
                    .set_tags((start / "note.txt").string(), std::vector<std::string>{"Red"}));
    std::filesystem::create_directories(trash / "files");
    std::filesystem::create_directories(trash / "info");
    std::ofstream(trash / "files" / "old.txt") << "from the trash";
    std::ofstream(trash / "info" / "old.txt.trashinfo")
        << "[Trash Info]\nPath=" << (start / "old.txt").string() << "\nDeletionDate=2026-01-02T03:04:05\n";

    RunningChild program = launch({start.string()}, {"XDG_DATA_HOME=" + (temp / "home" / ".local" / "share").string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);

    const auto note = find_node([](const DumpNode& n) { return n.role == "row" && n.label == "note.txt"; });
    const auto inner = find_node([](const DumpNode& n) { return n.role == "row" && n.label == "inner"; });
    ASSERT_TRUE(note && inner) << output();
    std::this_thread::sleep_for(300ms);
    screenshot(*window, "locations-tagged.png");
    auto image = vorna::testing::grab_window(server->display(), *window);
    ASSERT_TRUE(image) << image.error();
    EXPECT_GT(red_pixels(*image, *note), 20) << "the red dot on the tagged file's icon";
    EXPECT_EQ(red_pixels(*image, *inner), 0);

    const auto trash_place = find_id("row:trash");
    ASSERT_TRUE(trash_place) << "the sidebar's Trash row";
    ASSERT_TRUE(press_at(window_id, *trash_place, "1"));
    const auto trashed = find_node([](const DumpNode& n) { return n.role == "row" && n.label == "old.txt"; });
    ASSERT_TRUE(trashed) << "the Trash lists the item";
    ASSERT_TRUE(press_at(window_id, *trashed, "1"));
    ASSERT_TRUE(eventually([&] {
        const auto row = find_node([](const DumpNode& n) { return n.role == "row" && n.label == "old.txt"; });
        return row && row->has_state("selected");
    }));
    const auto restore = find_id("trash-restore");
    ASSERT_TRUE(restore);
    std::this_thread::sleep_for(200ms);
    screenshot(*window, "locations-trash.png");
    ASSERT_TRUE(press_at(window_id, *restore, "1"));
    EXPECT_TRUE(eventually([&] { return read_text(start / "old.txt") == "from the trash"; })) << output();
    EXPECT_FALSE(std::filesystem::exists(trash / "files" / "old.txt"));
    EXPECT_FALSE(std::filesystem::exists(trash / "info" / "old.txt.trashinfo"));

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

} // namespace
} // namespace vorna::ui
