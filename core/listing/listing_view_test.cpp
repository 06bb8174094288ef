#include "core/listing/listing_view.h"

#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/fs/folder_listing.h"
#include "core/fs/local_file_system.h"
#include "core/path/path.h"
#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

Entry file(std::string path, std::optional<std::uint64_t> size = 10) {
    Entry entry = Entry::make(path, true);
    entry.size = size;
    return entry;
}

Entry folder(std::string path) {
    return Entry::make(path, false);
}

Entry modified_at(std::string path, std::optional<double> modified) {
    Entry entry = file(std::move(path));
    entry.modified = modified;
    return entry;
}

std::vector<std::string> names(const View& view) {
    std::vector<std::string> out;
    for (const EntryRow* row : view.entry_rows())
        out.emplace_back(row->entry()->name());
    return out;
}

// Headers as "#<count>" between the names, to see the grouping at a glance;
// each entry row's place among the entry rows is checked on the way.
std::vector<std::string> layout(const View& view) {
    std::vector<std::string> out;
    for (std::size_t index = 0; index < view.rows.size(); ++index) {
        if (const GroupHeaderRow* header = view.group_header(index)) {
            EXPECT_FALSE(view.position_of_row(index).has_value()) << index;
            out.push_back("#" + std::to_string(header->count));
            continue;
        }
        const EntryRow& row = *view.rows[index].entry_row();
        const std::optional<std::size_t> position = view.position_of_row(index);
        EXPECT_TRUE(position && view.row_of_position(*position) == index && &view.entry_row(*position) == &row)
            << index;
        out.push_back(std::string(row.depth(), '>').append(row.entry()->name()));
    }
    EXPECT_FALSE(view.position_of_row(view.rows.size()).has_value());
    return out;
}

std::vector<std::string> selected_names(const View& view) {
    std::vector<std::string> out;
    for (const std::string& path : view.selected_paths())
        out.emplace_back(Entry::make(path, true).name());
    return out;
}

View loaded(std::vector<Entry> entries) {
    View view;
    view.replace_entries(std::move(entries));
    return view;
}

// A row is one word: its entry, depth and header index must come back
// whole, and a header must never read as an entry row nor one as a header.
TEST(ListingRow, KeepsEntryDepthAndHeaderIndexInOneWord) {
    const std::unique_ptr<const Entry> heap_entry = std::make_unique<Entry>(file("/d/a"));
    const std::vector<Entry> level = {file("/d/b"), file("/d/c")};
    struct Case {
        std::uint32_t depth;
        std::uint32_t kept;
    };
    const std::vector<Case> cases = {
        {0, 0},
        {1, 1},
        {2048, 2048},
        {EntryRow::depth_limit - 1, EntryRow::depth_limit - 1},
        {EntryRow::depth_limit, EntryRow::depth_limit},
        {EntryRow::depth_limit + 1, EntryRow::depth_limit},
        {0xffff'ffffU, EntryRow::depth_limit},
    };
    for (const Entry* entry : {heap_entry.get(), &level[0], &level[1]}) {
        for (const Case& c : cases) {
            const ListingRow row(EntryRow(entry, c.depth));
            ASSERT_FALSE(row.is_group_header()) << entry->path << " at " << c.depth;
            EXPECT_EQ(row.entry_row()->entry(), entry) << entry->path << " at " << c.depth;
            EXPECT_EQ(row.entry_row()->depth(), c.kept) << entry->path << " at " << c.depth;
        }
    }
    for (const std::uint32_t index : {0U, 1U, 2U, 0x7fff'ffffU, 0xffff'ffffU}) {
        const ListingRow header = ListingRow::group_header(index);
        EXPECT_TRUE(header.is_group_header()) << index;
        EXPECT_EQ(header.entry_row(), nullptr) << index;
        EXPECT_EQ(header.group_header_index(), index);
    }

    // Rows are equal when their depths are and their entries are, or hold the same.
    const Entry same_as_b = level[0];
    EXPECT_EQ(EntryRow(&level[0], 1), EntryRow(&same_as_b, 1));
    EXPECT_NE(EntryRow(&level[0], 1), EntryRow(&level[0], 2));
    EXPECT_NE(EntryRow(&level[0], 0), EntryRow(&level[1], 0));
    EXPECT_NE(EntryRow(&level[0], 0), EntryRow());
    EXPECT_EQ(EntryRow(), EntryRow(nullptr, 0));
}

TEST(ListingView, FilterTextHiddenRuleAndKinds) {
    Entry hidden = file("/d/.secret");
    Entry titled = file("/d/x.bin");
    titled.set_display_name("Alpha");
    View view = loaded({file("/d/cat.png"), file("/d/dog.txt"), hidden, titled, folder("/d/sub")});
    EXPECT_EQ(names(view), (std::vector<std::string>{"sub", "x.bin", "cat.png", "dog.txt"})); // x.bin by its title

    view.set_filter("   ");
    EXPECT_EQ(view.filter, "");
    EXPECT_EQ(view.entry_row_count(), 4u);

    view.kinds = 16; // images, consulted only with a filter text
    view.rebuild_rows();
    EXPECT_EQ(view.entry_row_count(), 4u);
    view.set_filter(" a ");
    EXPECT_EQ(names(view), (std::vector<std::string>{"cat.png"}));
    view.kinds = 0;
    view.rebuild_rows();
    EXPECT_EQ(names(view), (std::vector<std::string>{"x.bin", "cat.png"})); // x.bin by its display name

    view.set_filter("");
    view.show_hidden = true;
    view.rebuild_rows();
    EXPECT_EQ(view.entry_row_count(), 5u);
}

TEST(ListingView, RowsThatDisappearLeaveTheSelection) {
    View view = loaded({file("/d/a"), file("/d/.b"), file("/d/c")});
    view.show_hidden = true;
    view.rebuild_rows();
    view.select_all();
    view.show_hidden = false;
    view.rebuild_rows();
    view.show_hidden = true;
    view.rebuild_rows();
    EXPECT_EQ(selected_names(view), (std::vector<std::string>{"a", "c"}));

    view.select_path("/d/c", false, false);
    view.set_filter("a");
    EXPECT_TRUE(view.selection.empty());
    EXPECT_EQ(view.cursor, std::nullopt);
    view.set_filter("");
    EXPECT_TRUE(view.selection.empty());
}

TEST(ListingView, ReloadKeepsSelectionAndFilterButANewPlaceClearsThem) {
    View view = loaded({file("/d/a1"), file("/d/a2"), file("/d/b")});
    view.set_filter("a");
    view.select(1, false, false);
    view.update_entries({file("/d/a2"), file("/d/a3"), file("/d/b")});
    EXPECT_EQ(view.filter, "a");
    EXPECT_EQ(selected_names(view), (std::vector<std::string>{"a2"}));
    EXPECT_EQ(view.cursor_row_index(), 0u);

    view.replace_entries({file("/e/a2")});
    EXPECT_EQ(view.filter, "");
    EXPECT_TRUE(view.selection.empty());
    EXPECT_EQ(view.cursor, std::nullopt);
}

TEST(ListingView, ExpandedFoldersShowTheirChildrenOnce) {
    View view = loaded({folder("/d/a"), file("/d/a/x"), file("/d/z")});
    EXPECT_FALSE(view.set_children("/d/z", {file("/d/z/q")}));    // a file
    EXPECT_FALSE(view.set_children("/d/none", {file("/d/n/q")})); // unknown
    EXPECT_TRUE(view.set_children("/d/a/", {file("/d/a/y"), file("/d/a/x"), folder("/d/a/sub")}));
    EXPECT_TRUE(view.set_children("/d/a/sub", {file("/d/a/sub/deep")}));
    // The top-level "x" is the same path as the child shown first: shown once.
    EXPECT_EQ(layout(view), (std::vector<std::string>{"a", ">sub", ">>deep", ">x", ">y", "z"}));
    EXPECT_TRUE(view.is_expanded("/d/a"));

    view.set_filter("y");
    EXPECT_FALSE(view.set_children("/d/a", {}));
    view.set_filter("");

    EXPECT_TRUE(view.collapse("/d/a"));
    EXPECT_FALSE(view.collapse("/d/a"));
    EXPECT_EQ(layout(view), (std::vector<std::string>{"a", "x", "z"}));
}

// Every row's key is the normal form of its own entry's path, and finds
// that row, however the rows are filtered, ordered, grouped or nested.
TEST(ListingView, EachRowHasItsOwnEntrysKey) {
    struct Case {
        const char* name;
        ViewGrouping grouping;
        bool ascending;
        bool show_hidden;
        const char* filter;
        bool expand;
    };
    const Case cases[] = {
        {"sorted", ViewGrouping::None, true, true, "", false},
        {"reversed, hidden left out", ViewGrouping::None, false, false, "", false},
        {"grouped by kind", ViewGrouping::Kind, true, false, "", false},
        {"filtered", ViewGrouping::None, true, true, "b", false},
        {"expanded", ViewGrouping::None, false, true, "", true},
    };
    for (const Case& c : cases) {
        View view;
        view.grouping = c.grouping;
        view.ascending = c.ascending;
        view.show_hidden = c.show_hidden;
        view.replace_entries({file("/d/c.txt"), file("/d/.hidden"), folder("/d/sub"), file("/d/a\\b.png"),
                              file("/d/b.txt"), file("C:/Win/b.doc"), file("/d/"), file("relative/b")});
        view.set_filter(c.filter);
        if (c.expand) ASSERT_TRUE(view.set_children("/d/sub", {file("/d/sub/z"), file("/d/sub/b")})) << c.name;
        ASSERT_GT(view.entry_row_count(), 2u) << c.name;
        for (std::size_t i = 0; i < view.entry_row_count(); ++i) {
            const Entry* entry = view.entry_row(i).entry();
            EXPECT_EQ(row_key_form(std::string(view.row_keys()[i])), normalize_path(entry->path))
                << c.name << ": " << entry->path;
            EXPECT_EQ(view.entry_by_path(entry->path), entry) << c.name << ": " << entry->path;
        }
    }
}

// Rows point at the loaded entries: a copy must point at its own, so it
// outlives the view it was copied from (the sanitizer sees any stale row).
TEST(ListingView, CopiesAndMovesKeepTheirRowsOwnEntries) {
    std::optional<View> original(std::in_place);
    original->replace_entries({file("/d/b"), folder("/d/a")});
    ASSERT_TRUE(original->set_children("/d/a", {file("/d/a/x")}));
    View copy(*original);
    View assigned;
    assigned = *original;
    original.reset();
    const std::vector<std::string> expected = {"a", ">x", "b"};
    EXPECT_EQ(layout(copy), expected);
    EXPECT_EQ(layout(assigned), expected);
    View moved(std::move(copy));
    EXPECT_EQ(layout(moved), expected);
    ASSERT_EQ(moved.children.size(), 1u);
    EXPECT_EQ(moved.entry_by_path("/d/a/x"), &moved.children.begin()->second[0]);
}

TEST(ListingView, MonthGroupsNewestFirstAndNoDateLast) {
    constexpr double jan_2024 = 1704067200 + 86400;  // 2024-01-02 UTC
    constexpr double dec_2023 = 1703980800 + 3600;   // 2023-12-31 01:00 UTC
    constexpr double end_of_march = 1711929600 - 60; // 2024-03-31 23:59 UTC
    View view;
    view.grouping = ViewGrouping::Month;
    view.replace_entries({modified_at("/d/old", dec_2023), modified_at("/d/none", std::nullopt),
                          modified_at("/d/new", jan_2024), modified_at("/d/edge", end_of_march)});
    EXPECT_EQ(layout(view), (std::vector<std::string>{"#1", "edge", "#1", "new", "#1", "old", "#1", "none"}));
    EXPECT_EQ(view.group_header(0)->key, (GroupKey{GroupKey::Month{YearMonth{2024, 3}}}));

    view.utc_offset = 3600; // an hour east: the last minute of March is in April
    view.rebuild_rows();
    EXPECT_EQ(view.group_header(0)->key, (GroupKey{GroupKey::Month{YearMonth{2024, 4}}}));
    EXPECT_EQ(month_of(-1, 0), (YearMonth{1969, 12}));
    EXPECT_EQ(month_of(std::nan(""), 0), (YearMonth{1970, 1}));

    // Grouping pauses while a folder is expanded.
    view.replace_entries({folder("/d/f"), modified_at("/d/g", jan_2024)});
    ASSERT_TRUE(view.set_children("/d/f", {modified_at("/d/f/c", dec_2023)}));
    EXPECT_EQ(layout(view), (std::vector<std::string>{"f", ">c", "g"}));
    view.collapse("/d/f");
    EXPECT_EQ(layout(view), (std::vector<std::string>{"#1", "g", "#1", "f"}));
}

TEST(ListingView, SizeGroupsFoldersFirstThenGrowingBuckets) {
    View view;
    view.grouping = ViewGrouping::Size;
    view.replace_entries({file("/d/big", 2'000'000'000), file("/d/16k", 16384), file("/d/small", 16383),
                          folder("/d/dir"), file("/d/empty", 0), file("/d/unknown", std::nullopt)});
    EXPECT_EQ(layout(view), (std::vector<std::string>{"#1", "dir", "#1", "unknown", "#1", "empty", "#1", "small", "#1",
                                                      "16k", "#1", "big"}));
    EXPECT_EQ(size_bucket(16384), SizeBucket::Below1MiB);
    EXPECT_EQ(size_bucket(1073741824), SizeBucket::Huge);
}

TEST(ListingView, FirstLetterAndKindGroupsInOrderOfAppearance) {
    struct Case {
        std::string name;
        std::string letter;
    };
    const Case cases[] = {{"한글", "ㅎ"}, {"가방", "ㄱ"}, {"banana", "B"}, {"élan", "E"},
                          {"ωmega", "Ω"}, {"7up", "#"},   {"_x", "#"}};
    for (const Case& c : cases)
        EXPECT_EQ(first_letter_of(file("/d/" + c.name)), c.letter) << c.name;

    View view;
    view.grouping = ViewGrouping::FirstLetter;
    view.replace_entries({file("/d/apple"), file("/d/Avocado"), file("/d/berry")});
    EXPECT_EQ(layout(view), (std::vector<std::string>{"#2", "apple", "Avocado", "#1", "berry"}));

    Entry text = file("/d/b.txt");
    text.kind_label = 577; // "텍스트 문서"
    Entry picture = file("/d/a.png");
    picture.kind_label = 582; // "이미지"
    Entry other_text = file("/d/c.txt");
    other_text.kind_label = 577; // "텍스트 문서"
    view.grouping = ViewGrouping::Kind;
    view.replace_entries({text, folder("/d/z"), picture, other_text});
    EXPECT_EQ(layout(view), (std::vector<std::string>{"#1", "z", "#1", "a.png", "#2", "b.txt", "c.txt"}));
}

TEST(ListingView, DriveLetterPathsResolveByAliasUnlessAmbiguous) {
    View view = loaded({file("C:\\Data\\Report.txt"), file("C:\\Data\\other.txt")});
    EXPECT_EQ(view.resolve_key("c:/DATA/report.TXT"), row_key_of("C:\\Data\\Report.txt"));
    EXPECT_NE(view.entry_by_path("C:\\data\\REPORT.txt"), nullptr);
    view.select_path("c:\\data\\report.txt", false, false);
    EXPECT_TRUE(view.is_selected("C:\\Data\\Report.txt"));

    // A row stored in lower case answers to its other spellings too.
    View lower = loaded({file("c:\\data\\notes.txt")});
    EXPECT_EQ(lower.resolve_key("C:\\DATA\\Notes.TXT"), row_key_of("c:\\data\\notes.txt"));

    View twins = loaded({file("C:\\Data\\a.txt"), file("C:\\data\\A.txt")});
    EXPECT_EQ(twins.entry_row_count(), 2u);
    EXPECT_EQ(twins.resolve_key("C:\\DATA\\A.TXT"), row_key_of("C:\\DATA\\A.TXT")); // no row: its own key
    EXPECT_EQ(twins.entry_by_path("C:\\DATA\\A.TXT"), nullptr);

    View posix = loaded({file("/d/Report")});
    EXPECT_EQ(posix.entry_by_path("/d/report"), nullptr);
}

TEST(ListingView, ClickSelectionWithExtendAndToggle) {
    View view = loaded({file("/d/a"), file("/d/b"), file("/d/c"), file("/d/d"), file("/d/e")});
    view.select(2, true, false); // extend without an anchor: just that row
    EXPECT_EQ(selected_names(view), (std::vector<std::string>{"c"}));
    EXPECT_EQ(view.anchor, std::nullopt);

    view.select(0, false, true); // toggle: flips the row, anchor moves there
    EXPECT_EQ(selected_names(view), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(view.anchor, "/d/a");
    view.select(4, true, true); // extend and toggle: adds the range to the selection
    EXPECT_EQ(selected_names(view), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    view.select(1, true, false); // extend alone: exactly the range
    EXPECT_EQ(selected_names(view), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(view.cursor_path(), "/d/b");
    view.select(0, false, true);
    EXPECT_EQ(selected_names(view), (std::vector<std::string>{"b"}));
    view.select(9, false, false); // beyond the rows
    EXPECT_EQ(selected_names(view), (std::vector<std::string>{"b"}));
}

// What is made from the selected paths (a drag's payload, the bars' totals)
// is kept while the stamp stays: every change to the selection or to the
// rows' order moves it.
TEST(ListingView, TheSelectionStampMovesWithEveryChangeOfTheSelectedPaths) {
    struct Case {
        const char* name;
        void (*change)(View&);
    };
    const std::vector<Case> cases = {
        {"a click", [](View& v) { v.select(0, false, false); }},
        {"a toggle", [](View& v) { v.select(1, false, true); }},
        {"a range", [](View& v) { v.select(2, true, false); }},
        {"paths asked for", [](View& v) { v.select_paths(std::vector<std::string>{"/d/a"}); }},
        {"all", [](View& v) { v.select_all(); }},
        {"none", [](View& v) { v.clear_selection(); }},
        {"the order",
         [](View& v) {
             v.ascending = false;
             v.rebuild_rows();
         }},
        {"a filter", [](View& v) { v.set_filter("b"); }},
        {"a reload", [](View& v) { v.update_entries({file("/d/b")}); }},
        {"rows taken",
         [](View& v) {
             View built = loaded({file("/d/c"), file("/d/b")});
             v.take_rows_of(built, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view = loaded({file("/d/a"), file("/d/b"), file("/d/c")});
        view.select(1, false, false);
        const std::uint64_t before = view.selection_stamp();
        EXPECT_EQ(view.selected_totals().count, 1u); // counted before the change
        c.change(view);
        EXPECT_NE(view.selection_stamp(), before);
        std::uint64_t size = 0;
        for (const std::string& path : view.selected_paths())
            size += view.entry_by_path(path)->size.value_or(0);
        EXPECT_EQ(view.selected_totals().count, view.selected_paths().size());
        EXPECT_EQ(view.selected_totals().size, size);
    }
    // Two views never share a stamp, whatever they hold.
    EXPECT_NE(loaded({file("/d/a")}).selection_stamp(), loaded({file("/d/a")}).selection_stamp());
}

// A few rows of many are found by their keys, more by a pass over the rows;
// either way the paths come in row order, also after the order changed.
TEST(ListingView, SelectedPathsComeInRowOrderWhateverTheSelectionsSize) {
    std::vector<Entry> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back(file("/d/f" + std::to_string(100 + i)));
    const struct {
        const char* name;
        std::vector<std::size_t> toggled; // positions, in the order clicked
    } cases[] = {
        {"one", {17}},
        {"a few, clicked backwards", {30, 2, 21, 9}},
        {"half", {39, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {"all but one",
         [] {
             std::vector<std::size_t> all(39);
             std::iota(all.begin(), all.end(), std::size_t{1});
             return all;
         }()},
    };
    for (const auto& c : cases) {
        for (const bool ascending : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (ascending ? " ascending" : " descending"));
            View view = loaded(entries);
            view.ascending = ascending;
            view.rebuild_rows();
            for (const std::size_t position : c.toggled)
                view.select(position, false, true);
            std::vector<std::string> expected;
            std::vector<std::size_t> positions;
            for (std::size_t i = 0; i < view.entry_row_count(); ++i) {
                const std::string& path = view.entry_row(i).entry()->path;
                if (!view.is_selected(path)) continue;
                expected.push_back(path);
                positions.push_back(i);
            }
            EXPECT_EQ(expected.size(), c.toggled.size());
            EXPECT_EQ(view.selected_paths(), expected);
            EXPECT_EQ(view.selected_positions(), positions);
            EXPECT_EQ(view.selected_totals().count, expected.size());
            EXPECT_EQ(view.selected_totals().size, 10 * expected.size());
        }
    }
}

// Rows taken on a reload keep the selected keys whose rows remain: a large
// selection is walked beside the rows before, so rows gone, new, moved or
// all of these at once must each still come out right.
TEST(ListingView, RowsTakenOnAReloadKeepTheSelectedRowsThatRemain) {
    const auto numbered = [](int from, int to, std::uint64_t size = 10) {
        std::vector<Entry> out;
        for (int i = from; i < to; ++i)
            out.push_back(file("/d/f" + std::to_string(100 + i), size));
        return out;
    };
    const auto joined = [](std::vector<Entry> a, const std::vector<Entry>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* name;
        std::vector<Entry> before;
        std::vector<Entry> after;
        std::vector<std::size_t> unselected; // positions before
        bool by_size = false;
        ViewGrouping grouping = ViewGrouping::None;
    } cases[] = {
        {"the same rows", numbered(0, 30), numbered(0, 30), {}},
        {"rows gone at both ends and inside", numbered(0, 30), joined(numbered(2, 14), numbered(15, 28)), {}},
        {"rows new at both ends and inside", numbered(5, 25), joined(numbered(0, 12), numbered(12, 30)), {}},
        {"gone and new together, some unselected",
         numbered(0, 30),
         joined(numbered(0, 10), numbered(12, 35)),
         {3, 11, 20}},
        {"every row gone", numbered(0, 20), numbered(40, 60), {}},
        {"rows moved by their new sizes",
         numbered(0, 24),
         [&] {
             std::vector<Entry> out = numbered(0, 24);
             out[3].size = 99; // to the end
             out[20].size = 1; // to the front
             out.erase(out.begin() + 8);
             return out;
         }(),
         {0, 23},
         true},
        {"every row in another order",
         numbered(0, 24),
         [&] {
             std::vector<Entry> out = numbered(0, 24);
             for (std::size_t i = 0; i < out.size(); ++i)
                 out[i].size = 100 - i;
             out.erase(out.begin() + 5);
             return out;
         }(),
         {7},
         true},
        {"grouped, rows moved between groups",
         joined(numbered(0, 24), {file("C:/d/f", 10)}),
         [&] {
             std::vector<Entry> out = joined(numbered(0, 24), {file("C:/d/f", 0)});
             out[4].size = 20'000; // to the next group
             out[9].size = 0;      // to the group before
             out.erase(out.begin() + 15);
             return out;
         }(),
         {2, 10},
         false,
         ViewGrouping::Size},
    };
    // Walked on arrival, with or without the positions counted before, or
    // carried over where the new rows were made from the selection noted
    // when they were asked for.
    enum class How { walked, counted, carried };
    for (const auto& c : cases) {
        for (const How how : {How::walked, How::counted, How::carried}) {
            SCOPED_TRACE(std::string(c.name) + (how == How::counted   ? ", positions counted before"
                                                : how == How::carried ? ", carried where the rows were made"
                                                                      : ""));
            View view;
            if (c.by_size) view.sort_key = ColumnKind::size;
            view.grouping = c.grouping;
            view.replace_entries(c.before);
            view.select_all();
            for (const std::size_t position : c.unselected)
                view.select(position, false, true);
            std::set<std::string> kept;
            for (std::size_t i = 0; i < view.entry_row_count(); ++i) {
                if (view.is_selected(view.entry_row(i).entry()->path)) kept.insert(view.entry_row(i).entry()->path);
            }
            if (how == How::counted) EXPECT_EQ(view.selected_positions().size(), kept.size());
            const std::shared_ptr<View::SelectionImage> image = how == How::carried ? view.selection_image() : nullptr;
            if (how == How::carried) ASSERT_NE(image, nullptr);
            View built;
            built.sort_key = view.sort_key;
            built.grouping = view.grouping;
            built.replace_entries(c.after);
            std::optional<View::CarriedSelection> carried;
            if (image) carried = built.carry_selection(*image);
            std::vector<std::string> expected;
            for (std::size_t i = 0; i < built.entry_row_count(); ++i) {
                if (kept.contains(built.entry_row(i).entry()->path))
                    expected.push_back(built.entry_row(i).entry()->path);
            }
            EXPECT_EQ(view.take_rows_of(built, true, carried ? &*carried : nullptr), how == How::carried);
            EXPECT_EQ(view.selected_paths(), expected);
            EXPECT_EQ(view.selection.size(), expected.size()) << "no key without its row";
            EXPECT_EQ(view.selected_totals().count, expected.size());
            std::uint64_t size = 0;
            for (const std::string& path : expected)
                size += view.entry_by_path(path)->size.value_or(0);
            EXPECT_EQ(view.selected_totals().size, size);
        }
    }
}

// A reload's selection is noted when the listing is asked for and carried
// over where its rows are made; whatever changed the selection or either
// view's rows before they arrive wins, and the tab ends as if the arrival had
// found it all itself.
TEST(ListingView, ASelectionCarriedWhereTheRowsWereMadeYieldsToWhatChangedSince) {
    const auto entries = [](int from, int to) {
        std::vector<Entry> out{folder("/d/box"), folder("/d/crate")};
        for (int i = from; i < to; ++i)
            out.push_back(file("/d/f" + std::to_string(100 + i), i));
        return out;
    };
    const struct {
        const char* name;
        void (*meanwhile)(View& shown, View& built);
        bool carried_used;
    } cases[] = {
        {"nothing", [](View&, View&) {}, true},
        {"a row toggled off", [](View& v, View&) { v.select(5, false, true); }, false},
        {"one row toggled off, another on: as many selected",
         [](View& v, View&) {
             v.select(5, false, true);
             v.select(12, false, true);
         },
         false},
        {"one row clicked", [](View& v, View&) { v.select(7, false, false); }, false},
        {"none", [](View& v, View&) { v.clear_selection(); }, false},
        {"all once more", [](View& v, View&) { v.select_all(); }, false},
        {"the rows shown sorted again",
         [](View& v, View&) {
             v.ascending = false;
             v.rebuild_rows();
         },
         false},
        {"the rows made sorted again",
         [](View&, View& b) {
             b.ascending = false;
             b.rebuild_rows();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All selected but one, the cursor and anchor on a row that goes.
        const auto arrive = [&](bool noted) {
            View shown = loaded(entries(0, 30));
            shown.select_all();
            shown.select(12, false, true);
            shown.select(2, false, true); // f100, twice: selected again, the cursor on it
            shown.select(2, false, true);
            const std::shared_ptr<View::SelectionImage> image = noted ? shown.selection_image() : nullptr;
            EXPECT_EQ(image != nullptr, noted);
            View built = loaded(entries(1, 36)); // f100 gone, f130 to f135 new
            std::optional<View::CarriedSelection> carried;
            if (image) carried = built.carry_selection(*image);
            c.meanwhile(shown, built);
            EXPECT_EQ(shown.take_rows_of(built, true, carried ? &*carried : nullptr), noted && c.carried_used);
            return shown;
        };
        const View walked = arrive(false);
        const View carried = arrive(true);
        EXPECT_EQ(carried.selected_paths(), walked.selected_paths());
        EXPECT_EQ(carried.selection, walked.selection);
        EXPECT_EQ(carried.cursor, walked.cursor);
        EXPECT_EQ(carried.anchor, walked.anchor);
        const View::SelectedTotals a = carried.selected_totals();
        const View::SelectedTotals b = walked.selected_totals();
        EXPECT_EQ(std::tie(a.count, a.size, a.folders, a.file_bytes),
                  std::tie(b.count, b.size, b.folders, b.file_bytes));
    }
    // A small selection, or none, is kept at little cost on arrival: no image.
    View one = loaded(entries(0, 30));
    EXPECT_EQ(one.selection_image(), nullptr);
    one.select(3, false, false);
    EXPECT_EQ(one.selection_image(), nullptr);
}

TEST(ListingView, KeyboardMovesClampAtTheEnds) {
    View view = loaded({file("/d/a"), file("/d/b"), file("/d/c")});
    view.move_cursor_by(1, false);
    EXPECT_EQ(view.cursor_row_index(), 0u);
    view.clear_selection();
    view.move_cursor_by(-1, false);
    EXPECT_EQ(view.cursor_row_index(), 2u);
    view.move_cursor_by(5, false);
    EXPECT_EQ(view.cursor_row_index(), 2u);
    view.move_cursor_by(-2, true);
    EXPECT_EQ(selected_names(view), (std::vector<std::string>{"a", "b", "c"}));
    view.move_cursor_by(-9, false);
    EXPECT_EQ(view.cursor_row_index(), 0u);

    view.clear_selection();
    view.select_all();
    EXPECT_EQ(view.cursor_row_index(), 0u);
    EXPECT_EQ(view.selection.size(), 3u);
    view.select_last(true);
    EXPECT_EQ(selected_names(view), (std::vector<std::string>{"a", "b", "c"}));
    view.select_first(false);
    EXPECT_EQ(selected_names(view), (std::vector<std::string>{"a"}));

    View empty;
    empty.move_cursor_by(1, true);
    empty.select_all();
    EXPECT_EQ(empty.cursor, std::nullopt);
}

TEST(ListingView, TypeAheadCyclesAndWraps) {
    View view = loaded({file("/d/apple"), file("/d/bat"), file("/d/cat"), file("/d/bee"), file("/d/Ball")});
    // Rows in natural order: apple, Ball, bat, bee, cat.
    EXPECT_TRUE(view.select_by_typing("b"));
    EXPECT_EQ(view.cursor_path(), "/d/Ball");
    EXPECT_TRUE(view.select_by_typing("bb")); // a repeated letter moves on
    EXPECT_EQ(view.cursor_path(), "/d/bat");
    EXPECT_TRUE(view.select_by_typing("ba")); // a longer prefix keeps a matching row
    EXPECT_EQ(view.cursor_path(), "/d/bat");
    view.select(3, false, false);
    EXPECT_TRUE(view.select_by_typing("bbb")); // wraps past the end
    EXPECT_EQ(view.cursor_path(), "/d/Ball");
    EXPECT_FALSE(view.select_by_typing("z"));
    EXPECT_FALSE(view.select_by_typing(""));
}

TEST(ListingView, RecentOrderIsNewestFirstWithUndatedLast) {
    Entry a = file("/r/a");
    a.last_used = 100;
    Entry b = file("/r/b");
    Entry c = file("/r/c");
    c.last_used = 300;
    Entry d = file("/r/d");
    d.last_used = std::nan("");
    View view;
    view.recent_order = true;
    view.replace_entries({b, a, d, c});
    EXPECT_EQ(names(view), (std::vector<std::string>{"c", "a", "b", "d"}));
}

// The rows of a folder sorted with its titles keyed as it was read are the
// rows sorted without those keys, in every order and with hidden entries left
// out; a name that is not UTF-8 is keyed by its title, the repaired text, so
// that no title is keyed again in the sort, and two equal titles keep the
// order they were read in.
TEST(ListingView, RowsSortedByTitlesKeyedAsTheFolderWasReadAreTheRowsSortedWithout) {
    vorna::testing::TempFolder temp;
    // Beyond 8,192 names: several read blocks, and a sort spread over threads.
    const std::vector<std::string> starts = {"Report", "report", "2024-01-02 ", "IMG_", "\xea\xb0\x80\xeb\x82\x98 ",
                                             "\xce\xa3", "e\xcc\x81", "\xef\xbc\x91\xef\xbc\x92", "00", ".",
                                             "a long shared start of a name "};
    const std::vector<std::string> ends = {"", ".txt", " (copy)", "b", ".tar.gz", "007"};
    for (std::size_t i = 0; i < 9000; ++i) {
        const std::string name = starts[i % starts.size()] + std::to_string(i * 7919 % 4001) + ends[i / 7 % ends.size()];
        if (i % 97 == 0) {
            temp.make_folder("big/" + name);
        } else {
            temp.write_file("big/" + name, std::string(i % 4, 'x'));
        }
    }
    temp.write_file("small/b", "");
    temp.write_file("small/a10", "xx");
    temp.write_file("small/a9\xff", "x");
    temp.write_file("small/A9\xef\xbf\xbd", "x");
    // Its title equals the repaired title of "a9\xff": the two share a rank.
    temp.write_file("small/a9\xef\xbf\xbd", "x");
    vorna::testing::RealCoreOs os;
    const DiskFileSystem disk(os);
    struct Shape {
        ColumnKind column;
        bool ascending;
        bool show_hidden;
    };
    const Shape shapes[] = {{ColumnKind::name, true, true},
                            {ColumnKind::name, false, false},
                            {ColumnKind::size, true, true},
                            {ColumnKind::kind, false, true},
                            {ColumnKind::modified, true, false}};
    const auto paths = [](const View& view) {
        std::vector<std::string> out;
        for (const EntryRow* row : view.entry_rows())
            out.push_back(row->entry()->path);
        return out;
    };
    for (const char* folder : {"big", "small"}) {
        for (const Shape& shape : shapes) {
            auto listing = list_folder_listing(UiLanguage::English, disk, (temp.path() / folder).string());
            ASSERT_TRUE(listing && listing->title_keys && listing->title_keys->ranked()) << folder;
            for (std::size_t i = 0; i < listing->entries.size(); ++i) {
                EXPECT_EQ(listing->entries[i].title(), vorna::base::utf8_lossy(listing->entries[i].name()));
            }
            View keyed;
            View plain;
            for (View* view : {&keyed, &plain}) {
                view->sort_key = shape.column;
                view->ascending = shape.ascending;
                view->show_hidden = shape.show_hidden;
            }
            plain.replace_entries(listing->entries);
            keyed.replace_entries(std::move(listing->entries), std::move(listing->title_keys));
            EXPECT_EQ(paths(keyed), paths(plain)) << folder << " " << static_cast<int>(shape.column);
        }
    }
}

} // namespace
} // namespace vorna::core
