// "Find Similar Files" in the real program on a private X server: with the
// tiny text model installed and the start folder indexed, the context menu
// of a document lists its two near copies, and a row shows its file.
#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "core/update/model_table.h"
#include "testing/explorer_on_x11.h"
#include "testing/tiny_models.h"

namespace vorna::ui::e2e {
namespace {

class SimilarFilesOnX11 : public ExplorerOnX11 {};

TEST_F(SimilarFilesOnX11, ADocumentsContextMenuListsItsTwoNearCopies) {
    // Copies that agree in the characters a document vector reads.
    std::string shared;
    for (int i = 0; shared.size() < 2000; ++i) shared += (i % 3 ? "the river stone plan " : "a folder of notes ");
    temp.write_file("start/plan.txt", shared + " first");
    temp.write_file("start/plan copy.txt", shared + " second");
    temp.write_file("start/plan draft.txt", shared + " third");
    temp.write_file("start/zebra.txt", "quarterly figures 42 47 19 zebra yak xylophone");

    std::optional<IndexedWindow> opened = open_indexed_window();
    ASSERT_TRUE(opened);
    const std::string& window = opened->window;
    const std::optional<std::uint32_t> id = opened->id;

    choose_from_row_menu(window, "plan.txt", "Find Similar Files");

    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "semantic-file1"; })) << output();
    std::vector<std::string> shown;
    for (const DumpNode& n : newest_window_nodes())
        if (n.element_id.starts_with("semantic-file") && n.element_id != "semantic-files") shown.push_back(n.label);
    ASSERT_GE(shown.size(), 2u);
    std::vector<std::string> first_two(shown.begin(), shown.begin() + 2);
    std::ranges::sort(first_two);
    EXPECT_EQ(first_two, (std::vector<std::string>{"Show plan copy.txt in Folder", "Show plan draft.txt in Folder"}))
        << ::testing::PrintToString(shown);
    screenshot(*id, "similar-files.png");

    // A row shows its file selected in its folder, the sheet closed.
    click_node(window, [](const DumpNode& n) { return n.element_id == "semantic-file0"; });
    ASSERT_TRUE(eventually([&] {
        const std::vector<DumpNode> nodes = newest_window_nodes();
        return std::ranges::none_of(nodes, [](const DumpNode& n) { return n.element_id == "semantic-files"; });
    })) << output();
}

} // namespace
} // namespace vorna::ui::e2e
