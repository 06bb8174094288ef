// The listing's layout rules and texts, read without a window.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/listing/listing_view.h"
#include "kelv/layout/element_tree.h"
#include "ui/listing/grid_layout.h"
#include "ui/listing/group_headers.h"
#include "ui/listing/inline_rename.h"
#include "ui/listing/listing_cells.h"
#include "test_support/temp_folder.h"

namespace vorna::ui {
namespace {

kelv::Element& element(const kelv::AnyElement& any) { return *any.get(); }

// Tiles that carry their entry index as their id, so a row tells which entries it holds.
std::vector<kelv::AnyElement> rows_of(const GridLayout& layout, std::size_t first, std::size_t end) {
    return grid_rows(layout, first, end,
                     [](std::size_t index, const GridLayout&) { return kelv::AnyElement(kelv::div().id(kelv::ElementId("t", index))); });
}

std::vector<std::uint64_t> tile_indexes(const kelv::AnyElement& row) {
    std::vector<std::uint64_t> indexes;
    for (const kelv::AnyElement& tile : element(row).children) indexes.push_back(*tile->element_id->number);
    return indexes;
}

TEST(GridRows, SplitEntriesIntoFullHeightRowsOfOnePitch) {
    GridLayout layout{.count = 13, .columns = 6, .tile_width = 120, .content_height = 132, .row_gap = 6};
    ASSERT_EQ(layout.rows(), 3u);
    const std::vector<kelv::AnyElement> rows = rows_of(layout, 0, 3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(tile_indexes(rows[0]), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(tile_indexes(rows[1]), (std::vector<std::uint64_t>{6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(tile_indexes(rows[2]), (std::vector<std::uint64_t>{12}));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const kelv::Style& style = element(rows[r]).style;
        EXPECT_EQ(style.height, kelv::px(138)) << "row " << r << " keeps the full height whatever it holds";
        EXPECT_EQ(style.padding.left, kelv::px(16));
        EXPECT_EQ(style.padding.right, kelv::px(16));
        EXPECT_EQ(style.padding.top, kelv::px(0)) << "the space above row 0 is the list's: rows keep one pitch";
        EXPECT_EQ(style.gap_x, 8);
    }

    // A row past the entries is an empty full-height row.
    const std::vector<kelv::AnyElement> later = rows_of(layout, 1, 4);
    ASSERT_EQ(later.size(), 3u);
    EXPECT_TRUE(element(later[2]).children.empty());
    EXPECT_EQ(element(later[2]).style.height, kelv::px(138));

    // A range of 70 rows gives 70 rows in order.
    GridLayout many = layout;
    many.count = 70 * 6;
    const std::vector<kelv::AnyElement> seventy = rows_of(many, 0, 70);
    ASSERT_EQ(seventy.size(), 70u);
    for (std::size_t r = 0; r < seventy.size(); ++r) EXPECT_EQ(tile_indexes(seventy[r]).front(), r * 6);

    GridLayout empty = layout;
    empty.count = 0;
    EXPECT_EQ(empty.rows(), 0u);
}

// Arrow keys over 13 entries in rows of 6: rows 0-5, 6-11 and 12 alone.
TEST(GridMoves, UpAndDownGoARowLeftAndRightAnEntry) {
    struct Case {
        std::optional<std::size_t> from;
        GridMove move;
        std::size_t to;
    };
    const Case cases[] = {
        {2, GridMove::down, 8},  {8, GridMove::up, 2},     {2, GridMove::up, 2},       // the top row stays
        {8, GridMove::down, 12}, {6, GridMove::down, 12},  {12, GridMove::down, 12},   // a short last row
        {12, GridMove::up, 6},   {5, GridMove::right, 6},  {6, GridMove::left, 5},     // across row ends
        {0, GridMove::left, 0},  {12, GridMove::right, 12},                            // the ends stay
        {{}, GridMove::down, 0}, {{}, GridMove::right, 0}, {{}, GridMove::up, 12}, {{}, GridMove::left, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid_move(c.from, 13, 6, c.move), c.to)
            << (c.from ? std::to_string(*c.from) : "none") << " move " << int(c.move);
    }
    EXPECT_EQ(grid_move(3, 4, 1, GridMove::down), 3u) << "one column: Down at the end stays";
    EXPECT_EQ(grid_move(1, 12, 6, GridMove::down), 7u) << "a full last row";
    EXPECT_EQ(grid_move(7, 12, 6, GridMove::down), 7u);
}

struct GridCase {
    float width;
    double tile;
    bool gallery;
    std::size_t columns;
    float tile_width, icon, content_height, row_gap;
};

TEST(GridLayoutSetUp, ColumnsAndTileSizesFollowTheListingWidth) {
    const GridCase cases[] = {
        // icons: pitch 136, at most 168 wide, 132 high, gap 6
        {100, 150, false, 1, 128, 111, 132, 6},
        {900, 150, false, 6, 138, 111, 132, 6},
        {1280, 150, false, 9, (1248.f - 64) / 9, 111, 132, 6},
        {1280, 90, false, 9, (1248.f - 64) / 9, 70, 132, 6},
        // gallery: pitch T + 8, at most 1.5 T wide, icon + 74 high, gap 14
        {100, 260, true, 1, 128, 192.4f, 266.4f, 14},
        {900, 150, true, 5, (868.f - 32) / 5, 111, 185, 14},
        {1280, 90, true, 12, (1248.f - 88) / 12, 70, 144, 14},
        {1280, 260, true, 4, 306, 192.4f, 266.4f, 14},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " tile " << c.tile << " gallery " << c.gallery);
        const GridLayout layout = grid_layout(c.width, c.tile, c.gallery, 100);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_NEAR(layout.tile_width, c.tile_width, 0.01);
        EXPECT_NEAR(layout.icon_size, c.icon, 0.01);
        EXPECT_NEAR(layout.content_height, c.content_height, 0.01);
        EXPECT_FLOAT_EQ(layout.row_gap, c.row_gap);
        EXPECT_EQ(layout.rows(), (100 + c.columns - 1) / c.columns);
    }
}

core::Entry file_entry(std::string name, std::optional<std::uint64_t> size) {
    core::Entry entry = core::Entry::make("/f/" + name, true);
    entry.size = size;
    return entry;
}

TEST(ColumnCellText, EachColumnShowsItsValueOrNothing) {
    core::Entry folder = core::Entry::make("/f/Photos", false);
    core::Entry pdf = file_entry("report.pdf", 1536);
    pdf.set_display_name("Quarterly Report");
    pdf.set_version("2.1");
    core::Entry unsized = file_entry("notes.txt", std::nullopt);
    const DateContext dates{2024, 0};
    pdf.modified = 1709650020; // 2024-03-05 14:47 UTC: this year, so a time rather than the year
    pdf.created = 1646489220;  // 2022-03-05

    using core::ListColumn;
    const core::UiLanguage en = core::UiLanguage::English;
    EXPECT_EQ(column_cell_text(en, pdf, ListColumn::name, dates), "Quarterly Report");
    EXPECT_EQ(column_cell_text(en, folder, ListColumn::name, dates), "Photos");
    EXPECT_EQ(column_cell_text(en, folder, ListColumn::size, dates), "--");
    EXPECT_EQ(column_cell_text(en, unsized, ListColumn::size, dates), "--");
    EXPECT_EQ(column_cell_text(en, pdf, ListColumn::size, dates), "2KB");
    EXPECT_EQ(column_cell_text(en, folder, ListColumn::kind, dates), "Folder");
    EXPECT_EQ(column_cell_text(en, pdf, ListColumn::kind, dates), "PDF Document");
    EXPECT_EQ(column_cell_text(core::UiLanguage::Korean, pdf, ListColumn::kind, dates), "PDF 문서");
    EXPECT_EQ(column_cell_text(en, pdf, ListColumn::version, dates), "2.1");
    EXPECT_EQ(column_cell_text(en, pdf, ListColumn::description, dates), "");
    EXPECT_EQ(column_cell_text(en, folder, ListColumn::modified, dates), "") << "no date, no text";
    const std::string this_year = column_cell_text(en, pdf, ListColumn::modified, dates);
    const std::string earlier = column_cell_text(en, pdf, ListColumn::created, dates);
    EXPECT_EQ(this_year.find("2024"), std::string::npos) << this_year;
    EXPECT_NE(earlier.find("2022"), std::string::npos) << earlier;
}

TEST(ColumnCellText, TagsShowColorNamesInTheLanguageAndOtherNamesAsStored) {
    using Strings = std::vector<std::string>;
    const struct {
        core::UiLanguage language;
        Strings tags;
        std::string text;
    } cases[] = {
        {core::UiLanguage::English, {}, ""},
        {core::UiLanguage::English, {"빨간색", "work"}, "Red, work"},
        {core::UiLanguage::French, {" purple ", "Grey"}, "Violet, Grey"},
        {core::UiLanguage::Korean, {"Blue", "여행"}, "파란색, 여행"},
    };
    for (const auto& c : cases) EXPECT_EQ(tags_cell_text(c.language, c.tags), c.text) << c.text;
}

TEST(ColumnCellText, FurtherDatesTheEntryLacksComeFromTheItemItself) {
    vorna::testing::TempFolder temp;
    const auto path = temp.write_file("old.txt", "x");
    const timespec times[2] = {{1646489220, 0}, {0, UTIME_OMIT}}; // accessed 2022-03-05
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    core::Entry entry = core::Entry::make(path.string(), true);
    const DateContext dates{2024, 0};
    EXPECT_NE(column_cell_text(core::UiLanguage::English, entry, core::ListColumn::lastUsed, dates).find("2022"),
              std::string::npos);
    entry.last_used = 1583331000; // 2020: the entry's own value wins
    EXPECT_NE(column_cell_text(core::UiLanguage::English, entry, core::ListColumn::lastUsed, dates).find("2020"),
              std::string::npos);
    EXPECT_EQ(column_cell_text(core::UiLanguage::English, entry, core::ListColumn::added, dates), "");
}

TEST(ColumnTitlesAndOrder, NameComesFirstAndTitlesFollowTheColumns) {
    using core::ListColumn;
    EXPECT_EQ(details_column_order({ListColumn::name, ListColumn::size}),
              (std::vector<ListColumn>{ListColumn::name, ListColumn::size}));
    EXPECT_EQ(details_column_order({ListColumn::kind, ListColumn::name, ListColumn::size}),
              (std::vector<ListColumn>{ListColumn::name, ListColumn::kind, ListColumn::size}));
    EXPECT_EQ(details_column_order({ListColumn::modified}), (std::vector<ListColumn>{ListColumn::name, ListColumn::modified}));
    EXPECT_EQ(column_title(core::UiLanguage::English, ListColumn::name), "Name");
    EXPECT_EQ(column_title(core::UiLanguage::English, ListColumn::modified), "Date Modified");
    EXPECT_EQ(column_title(core::UiLanguage::English, ListColumn::tags), "Tags");
    EXPECT_EQ(column_title(core::UiLanguage::Korean, ListColumn::size), "크기");
}

TEST(InlineRenameStem, SelectsAFilesNameUpToItsLastDotAndAFoldersWholeName) {
    struct Case {
        std::string_view name;
        bool is_file;
        std::size_t stem;
    };
    const Case cases[] = {{"report.pdf", true, 6},       {"archive.tar.gz", true, 11}, {".bashrc", true, 7},
                          {"README", true, 6},           {"v1.2", false, 4},           {"보고서.hwp", true, 9},
                          {"trailing.", true, 8}};
    for (const Case& c : cases) EXPECT_EQ(rename_stem_length(c.name, c.is_file), c.stem) << c.name;
}

TEST(GroupHeaderLabel, NamesEachKindOfGroup) {
    using core::GroupKey;
    struct Case {
        GroupKey key;
        core::UiLanguage language;
        std::string label;
    };
    const Case cases[] = {
        {{GroupKey::Folders{}}, core::UiLanguage::English, "Folders"},
        {{GroupKey::Kind{"PDF 문서"}}, core::UiLanguage::English, "PDF Document"},
        {{GroupKey::Letter{"ㄱ"}}, core::UiLanguage::English, "ㄱ"},
        {{GroupKey::Size{core::SizeBucket::Unknown}}, core::UiLanguage::English, "Unknown Size"},
        {{GroupKey::Size{core::SizeBucket::Below16KiB}}, core::UiLanguage::English, "Tiny"},
        {{GroupKey::Size{core::SizeBucket::Huge}}, core::UiLanguage::English, "Huge"},
        {{GroupKey::Month{core::YearMonth{2024, 3}}}, core::UiLanguage::English, "March 2024"},
        {{GroupKey::Month{core::YearMonth{2024, 3}}}, core::UiLanguage::Korean, "2024년 3월"},
        // A heading starts with a capital where month names are written in lower case.
        {{GroupKey::Month{core::YearMonth{2026, 12}}}, core::UiLanguage::Spanish, "Diciembre de 2026"},
        {{GroupKey::Month{core::YearMonth{2026, 8}}}, core::UiLanguage::French, "Août 2026"},
        {{GroupKey::Month{core::YearMonth{2026, 3}}}, core::UiLanguage::German, "März 2026"},
        {{GroupKey::Month{std::nullopt}}, core::UiLanguage::English, "No Date"},
    };
    for (const Case& c : cases) EXPECT_EQ(group_header_label(c.language, c.key), c.label);
}

} // namespace
} // namespace vorna::ui
