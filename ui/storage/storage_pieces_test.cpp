// The values the storage view's pieces are drawn from: the volumes' used
// share, the items' shares, percentages and sizes, and the block map's cells.
#include "ui/storage/storage_pieces.h"

#include <gtest/gtest.h>

#include "core/text/size_format.h"

namespace vorna::ui {
namespace {

using core::StorageEntry;

StorageEntry item(std::string name, std::uint64_t allocated, bool folder = false) {
    return StorageEntry{
        .path = "/f/" + name, .name = name, .size = allocated, .allocated = allocated, .files = 1, .is_folder = folder};
}

TEST(StoragePieces, VolumeUsedShareStaysWithinTheTrack) {
    struct Case {
        std::uint64_t total, available;
        double used;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 0},     // no size: an empty bar
                                           {0, 500, 0},   // nothing to divide by
                                           {100, 250, 0}, // more available than total
                                           {100, 100, 0},
                                           {100, 25, 0.75},
                                           {100, 0, 1}}) {
        EXPECT_DOUBLE_EQ(volume_used_fraction({"v", "/v", c.total, c.available}), c.used)
            << c.total << " " << c.available;
    }
}

TEST(StoragePieces, SharesAndPercentagesOfTheItemList) {
    EXPECT_EQ(share_percent_text(0.374f), "37%");
    EXPECT_EQ(share_percent_text(item_share(374, 1000)), "37%");
    EXPECT_EQ(share_percent_text(item_share(5, 5)), "100%");
    // A list whose bytes add up to 0: every share is 0.
    EXPECT_EQ(item_share(0, 0), 0.f);
    EXPECT_EQ(share_percent_text(item_share(0, 0)), "0%");
}

TEST(StoragePieces, AnIncompleteFolderSizeIsALowerBound) {
    StorageEntry folder = item("big", 3'000'000, true);
    const std::string size = core::format_byte_size(core::UiLanguage::English, 3'000'000);
    EXPECT_EQ(item_size_text(core::UiLanguage::English, folder), size);
    folder.complete = false;
    EXPECT_EQ(item_size_text(core::UiLanguage::English, folder), size + " or more");
}

TEST(StoragePieces, BlocksCoverItemsWithSpaceOnDiskAndNameThemWhereTheNameFits) {
    const std::vector<StorageEntry> items = {item("videos", 600'000, true), item("empty.txt", 0),
                                             item("notes.txt", 300'000), item("a-rather-long-file-name.iso", 1)};
    const std::vector<TreemapCell> cells = storage_treemap_cells(items, core::UiLanguage::English);
    ASSERT_EQ(cells.size(), 3u) << "the empty file takes no block";
    EXPECT_EQ(cells[0].item, 0u);
    EXPECT_EQ(cells[1].item, 2u) << "blocks keep the item's place in the list";
    EXPECT_EQ(cells[2].item, 3u);
    float area = 0;
    for (const TreemapCell& cell : cells) {
        EXPECT_GE(cell.x, 0.f);
        EXPECT_LE(cell.x + cell.width, treemap_units_wide + 0.01f);
        EXPECT_LE(cell.y + cell.height, treemap_units_high + 0.01f);
        area += cell.width * cell.height;
    }
    EXPECT_NEAR(area, treemap_units_wide * treemap_units_high, 1.f);
    EXPECT_TRUE(cells[0].show_name && cells[0].show_size);
    EXPECT_FALSE(cells[2].show_name || cells[2].show_size) << "a sliver shows neither";

    // The name's width decides alone whether it shows; wide characters count more.
    const std::vector<StorageEntry> pair = {item("a", 100), item(std::string(70, 'x'), 100)};
    const std::vector<TreemapCell> halves = storage_treemap_cells(pair, core::UiLanguage::English);
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_TRUE(halves[0].show_name);
    EXPECT_FALSE(halves[1].show_name) << "70 narrow characters need more than the half of 800 units";
    const std::vector<StorageEntry> wide = {
        item("a", 100), item("가나다라마바사아자차카타파하가나다라마바사아자차카타파하가나다라마바사아", 100)};
    EXPECT_FALSE(storage_treemap_cells(wide, core::UiLanguage::English)[1].show_name);
}

TEST(StoragePieces, TheBlockMapHoldsTheFirstHundredAndTwentyItemsAtMost) {
    std::vector<StorageEntry> items;
    for (int i = 0; i < 150; ++i)
        items.push_back(item("f" + std::to_string(i), 1000 - i));
    const std::vector<TreemapCell> cells = storage_treemap_cells(items, core::UiLanguage::English);
    ASSERT_EQ(cells.size(), treemap_max_cells);
    EXPECT_EQ(cells.back().item, treemap_max_cells - 1);
    EXPECT_TRUE(storage_treemap_cells(std::vector<StorageEntry>{item("z", 0)}, core::UiLanguage::English).empty());
}

} // namespace
} // namespace vorna::ui
