// The listing of the real program on a private X server, as a user meets it:
// the details columns fill the pane in the first frame shown, and fit each
// pane of a split, beside the Info panel and without it; the columns mode keeps the current folder's column in view;
// every scrolling view (the listing in each mode, a pane without focus, the
// sidebar) has a scroll bar whose thumb is sized to the content and follows
// the pointer. Windows start with the Info panel shown, so the panes end
// where the panel begins, and a table of columns the user made wider than its
// pane is cut off there.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "core/view_state/view_state.h"
#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

class ListingOnX11 : public ExplorerOnX11 {
  protected:
    std::string window_id;

    std::optional<std::uint32_t> start_program(RunningChild& program) {
        const std::optional<std::uint32_t> window = window_of(program.pid());
        if (window) window_id = std::to_string(*window);
        return window;
    }
    std::optional<DumpNode> node(const std::string& id) {
        return find_node([&](const DumpNode& n) { return n.element_id == id; });
    }
    // The node as the newest dump has it, without waiting.
    std::optional<DumpNode> shown(const std::string& id) const {
        for (const DumpNode& n : latest_nodes()) {
            if (n.element_id == id) return n;
        }
        return std::nullopt;
    }
    double window_width() { return node("explorer")->width; }
    // The panes' right edge: the Info panel's left one while it is shown.
    double pane_right() {
        const std::optional<DumpNode> panel = shown("inspector");
        return panel ? panel->x : window_width();
    }
    // The view settings the program finds saved when it starts.
    void save_view_state(std::string_view json) {
        std::filesystem::create_directories(temp / "data" / "explorer");
        std::ofstream(temp / "data" / "explorer" / "view-state.json") << json;
    }
    // The details columns Name, Date Modified and Size, whose widths add up
    // to less than the pane beside the panel (the four default ones do not).
    void show_three_columns() { save_view_state(R"({"visibleColumns": ["name", "modified", "size"]})"); }
    bool click_id(const std::string& id) {
        const std::optional<DumpNode> target = node(id);
        return target && press_at(window_id, *target, "1");
    }
    vorna::testing::GrabbedImage grab() {
        auto image = vorna::testing::grab_window(server->display(), static_cast<std::uint32_t>(std::stoul(window_id)));
        EXPECT_TRUE(image) << image.error();
        return image ? *image : vorna::testing::GrabbedImage{};
    }
};

// Where the thumb is drawn in a vertical bar: the first and last pixel rows
// down the bar's middle dark enough to be the thumb. The track lets the rows
// under it show, and they are white or a light grey under the pointer.
struct DrawnThumb {
    int top = -1;
    int bottom = -1;
    int length() const { return bottom - top + 1; }
};
DrawnThumb drawn_thumb(const vorna::testing::GrabbedImage& image, const DumpNode& bar) {
    const int x = static_cast<int>(bar.x + bar.width / 2);
    const int first = static_cast<int>(bar.y), last = static_cast<int>(bar.y + bar.height) - 1;
    if (image.width <= x || image.height <= last) return {};
    DrawnThumb thumb;
    for (int y = first; y <= last; ++y) {
        const std::uint32_t c = image.rgb(x, y);
        const std::uint32_t brightest = std::max({c >> 16, (c >> 8) & 0xFF, c & 0xFF});
        if (brightest >= 0xD8) continue;
        if (thumb.top < 0) thumb.top = y;
        thumb.bottom = y;
    }
    return thumb;
}

// Panes side by side in a window of the default size: the focused pane's
// table shows the columns that fit at no less than their narrowest, the names
// always, and wraps the rest off its rows instead of cutting them to a few
// letters. In longer languages a column is at least as wide as its title
// ("Date de modification" is wider than the column's own narrowest), and a
// column left off is not there for a screen reader either.
TEST_F(ListingOnX11, SplitPanesShowTheColumnsThatFitAndKeepTheNames) {
    for (int i = 0; i < 10; ++i)
        std::ofstream(start / fmt::format("file{:02}.txt", i)) << "x";
    const struct {
        const char* language;
        const char* layout; // the Split View menu's entry
        bool info_panel;
        int panes;
        int window_width; // 0: the default
    } cases[] = {{"de", "dropdown:5", false, 4, 0},
                 // Two panes beside the Info panel, each too narrow for the date at its title's width.
                 {"fr", "dropdown:1", true, 2, 1100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        std::filesystem::remove_all(temp / "dumps");
        std::filesystem::create_directories(temp / "dumps");
        std::filesystem::remove_all(temp / "data");
        RunningChild program = launch({start.string()}, {std::string("VORNA_LANG=") + c.language});
        ASSERT_TRUE(start_program(program)) << output();
        ASSERT_TRUE(node("column:3")) << output();
        if (c.window_width != 0) {
            ASSERT_TRUE(xdotool({"windowsize", "--sync", window_id, std::to_string(c.window_width), "760"}));
            ASSERT_TRUE(eventually([&] { return std::abs(window_width() - c.window_width) < 1; })) << "laid out anew";
        }
        if (!c.info_panel) {
            ASSERT_TRUE(click_id("cmd:info"));
            ASSERT_TRUE(eventually([&] { return !shown("inspector"); }));
        }
        ASSERT_TRUE(click_id("cmd:layout"));
        ASSERT_TRUE(click_id(c.layout));

        std::string seen;
        const bool laid_out = eventually([&] {
            const std::vector<DumpNode> nodes = latest_nodes();
            std::vector<DumpNode> headers;
            for (const DumpNode& n : nodes)
                if (n.element_id == "table-header") headers.push_back(n);
            seen.clear();
            // Only the focused pane draws a table; the others show plain lists.
            if (headers.size() != 1 || headers.front().width > window_width() / c.panes) return false;
            for (const DumpNode& header : headers) {
                int names = 0;
                double end = 0;
                for (const DumpNode& n : nodes) {
                    if (n.role != "columnheader" || n.x < header.x - 1 || n.x >= header.x + header.width) continue;
                    const int column = std::stoi(n.element_id.substr(n.element_id.find(':') + 1));
                    seen += n.element_id + " " + std::to_string(n.x) + "+" + std::to_string(n.width) + "@" +
                            std::to_string(n.y) + (n.text_fits() ? "" : " cut") + "; ";
                    if (std::abs(n.y - header.y) > 1) return false; // wrapped off the header's line, yet in the dump
                    if (n.width + 1 < core::min_column_width(static_cast<core::ListColumn>(column))) return false;
                    if (!n.text_fits()) return false;
                    names += column == 0;
                    end = std::max(end, n.x + n.width);
                }
                seen += "| ";
                if (names != 1 || std::abs(end + 12 - (header.x + header.width)) > 1) return false;
            }
            return true;
        });
        screenshot(static_cast<std::uint32_t>(std::stoul(window_id)), std::string("split-panes-") + c.language + ".png");
        EXPECT_TRUE(laid_out) << seen;
        EXPECT_FALSE(shown("table-x-bar"));

        ASSERT_TRUE(
            vorna::testing::send_delete_window(server->display(), static_cast<std::uint32_t>(std::stoul(window_id))));
        EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
    }
}

TEST_F(ListingOnX11, TheFirstFrameHasItsColumnsLaidOutForThePane) {
    for (int i = 0; i < 60; ++i)
        std::ofstream(start / fmt::format("file{:03}.txt", i)) << "x";
    show_three_columns();
    // Nothing may move the pointer over the window: the frame must be right without a second one.
    ASSERT_TRUE(xdotool({"mousemove", "1599", "999"}));
    RunningChild program = launch({start.string()});
    ASSERT_TRUE(start_program(program)) << output();

    const std::optional<DumpNode> size_header = node("column:3");
    ASSERT_TRUE(size_header) << output();
    const DumpNode header = *shown("table-header");
    const double right = pane_right();
    ASSERT_LT(right, window_width()) << "a new window shows the Info panel";
    EXPECT_NEAR(size_header->x + size_header->width + 12, right, 1) << "the names fill the pane in the first frame";
    EXPECT_NEAR(header.x + header.width, right, 1);
    // The frame on screen: the header's bottom line runs to the pane's edge.
    const vorna::testing::GrabbedImage image = grab();
    screenshot(static_cast<std::uint32_t>(std::stoul(window_id)), "first-frame.png");
    const int line = static_cast<int>(header.y + header.height) - 1;
    ASSERT_GT(image.width, static_cast<int>(right) - 1);
    EXPECT_EQ(image.rgb(static_cast<int>(right) - 4, line), image.rgb(static_cast<int>(header.x) + 200, line))
        << "the header's line reaches the pane's right edge";
    EXPECT_NE(image.rgb(static_cast<int>(right) - 4, line), image.rgb(static_cast<int>(right) - 4, line - 6));

    ASSERT_TRUE(
        vorna::testing::send_delete_window(server->display(), static_cast<std::uint32_t>(std::stoul(window_id))));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

// The default four columns are wider than a pane of a split (and than the
// whole listing beside the Info panel): they give way until the last one ends
// at the pane's edge, and the frame on screen draws the last title there.
TEST_F(ListingOnX11, TheDefaultColumnsFitEachPaneOfASplitWithAndWithoutTheInfoPanel) {
    for (int i = 0; i < 10; ++i)
        std::ofstream(start / fmt::format("file{:02}.txt", i)) << "x";
    RunningChild program = launch({start.string()});
    ASSERT_TRUE(start_program(program)) << output();
    ASSERT_TRUE(node("column:3")) << output();
    // The columns the header shows (on its line; a column wrapped off it lies
    // below) are no narrower than their narrowest, the names among them, and
    // the last ends at `right`, the table's padding before it, with no
    // sideways bar; the grabbed frame has that column's title inside it and
    // the line under the header up to the edge.
    const auto last_shown = [&]() -> std::optional<DumpNode> {
        const std::optional<DumpNode> header = shown("table-header");
        std::optional<DumpNode> last;
        bool names = false, narrow = false;
        for (const DumpNode& n : latest_nodes()) {
            if (!header || n.role != "columnheader" || std::abs(n.y - header->y) > 1) continue;
            if (n.x < header->x || n.x + n.width > header->x + header->width + 1) continue;
            const int column = std::stoi(n.element_id.substr(n.element_id.find(':') + 1));
            names = names || column == 0;
            narrow = narrow || n.width + 1 < core::min_column_width(static_cast<core::ListColumn>(column));
            if (!last || n.x > last->x) last = n;
        }
        if (!names || narrow) return std::nullopt;
        return last;
    };
    const auto expect_fits = [&](const std::string& when, const std::function<double()>& right) {
        SCOPED_TRACE(when);
        const bool fits = eventually([&] {
            const std::optional<DumpNode> last = last_shown(), header = shown("table-header");
            return last && header && std::abs(last->x + last->width + 12 - right()) <= 1 &&
                   std::abs(header->x + header->width - right()) <= 1 && !shown("table-x-bar");
        });
        const std::optional<DumpNode> size = last_shown(), header = shown("table-header");
        std::string columns;
        for (const DumpNode& n : latest_nodes()) {
            if (n.role == "columnheader")
                columns += n.element_id + " " + std::to_string(n.x) + "+" + std::to_string(n.width) + "@" +
                           std::to_string(n.y) + "; ";
        }
        ASSERT_TRUE(fits && size && header) << "right edge " << right() << ", last column ends at "
                                            << (size ? size->x + size->width : -1) << ", header at "
                                            << (header ? header->x + header->width : -1) << "; " << columns;
        const vorna::testing::GrabbedImage image = grab();
        screenshot(static_cast<std::uint32_t>(std::stoul(window_id)), "fit-" + std::to_string(when.size()) + ".png");
        const int top = static_cast<int>(size->y), bottom = static_cast<int>(size->y + size->height) - 2;
        const int left = static_cast<int>(size->x), end = static_cast<int>(size->x + size->width);
        ASSERT_GT(image.width, end);
        int letters = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < end; ++x) letters += image.rgb(x, y) != image.rgb(end - 1, top + 2);
        }
        EXPECT_GT(letters, 20) << "the last column's title is drawn inside it";
        const int line = static_cast<int>(header->y + header->height) - 1;
        EXPECT_EQ(image.rgb(static_cast<int>(right()) - 4, line), image.rgb(static_cast<int>(header->x) + 60, line))
            << "the header's line reaches the pane's right edge";
    };
    expect_fits("the first frame beside the Info panel", [&] { return pane_right(); });

    ASSERT_TRUE(click_id("cmd:layout"));
    ASSERT_TRUE(click_id("dropdown:1"));
    const double middle = (node("sidebar-resize")->x + pane_right()) / 2;
    ASSERT_TRUE(eventually([&] {
        const auto names = shown("column:0");
        return names && names->x > middle;
    })) << "the focused pane is the new one, on the right";
    expect_fits("the new right pane beside the Info panel", [&] { return pane_right(); });
    const double right_pane_left = shown("table-header")->x;

    // The left pane, given the focus by a press on it, fits up to where the right one starts.
    ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, std::to_string(static_cast<int>(middle) - 60),
                         std::to_string(static_cast<int>(shown("table-header")->y) + 200)}));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(eventually([&] {
        const auto names = shown("column:0");
        return names && names->x < middle;
    })) << "the left pane took the focus";
    // Where the left pane ends: its table's edge, a few pixels of divider before the right pane.
    const auto header_right = [&] { return shown("table-header")->x + shown("table-header")->width; };
    expect_fits("the left pane beside the Info panel", header_right);
    const double divider = header_right();
    EXPECT_LE(divider, right_pane_left);
    EXPECT_GE(divider, right_pane_left - 8) << "the left pane's table reaches the divider";

    // Without the panel both panes are wider, and still fit.
    ASSERT_TRUE(click_id("cmd:info"));
    ASSERT_TRUE(eventually([&] { return !shown("inspector") && shown("table-header") && header_right() > divider + 50; }));
    expect_fits("the left pane without the Info panel", header_right);
    const double wide_divider = header_right();
    EXPECT_NEAR(wide_divider - node("sidebar-resize")->x, window_width() - wide_divider, 12) << "the panes share the width";
    ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, std::to_string(static_cast<int>(wide_divider) + 60),
                         std::to_string(static_cast<int>(shown("table-header")->y) + 200)}));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(eventually([&] {
        const auto names = shown("column:0");
        return names && names->x > wide_divider;
    })) << "the right pane took the focus";
    expect_fits("the right pane without the Info panel", [&] { return window_width(); });

    ASSERT_TRUE(
        vorna::testing::send_delete_window(server->display(), static_cast<std::uint32_t>(std::stoul(window_id))));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

// Sorting a folder of many rows by another column: the window answers the
// click with a frame whose header shows the new order while the rows are
// still being ordered in the background, and then shows the ordered rows.
TEST_F(ListingOnX11, SortingAFolderOfManyRowsShowsFramesWhileTheRowsAreOrdered) {
    const std::filesystem::path many = temp / "many";
    std::filesystem::create_directories(many);
    constexpr int count = 50'000;
    for (int i = 0; i < count; ++i) std::ofstream(many / fmt::format("f{:05}", i));
    std::ofstream(many / "f00000") << "the only file with bytes, last by size";
    RunningChild program = launch({many.string()});
    ASSERT_TRUE(start_program(program)) << output();
    const auto first_row = [&]() -> std::string {
        const std::optional<DumpNode> row = shown("row:0");
        return row ? row->label : "";
    };
    ASSERT_TRUE(eventually([&] { return first_row() == "f00000"; })) << output();

    ASSERT_TRUE(click_id("column:3"));
    bool header_before_rows = false;
    ASSERT_TRUE(eventually([&] {
        const std::optional<DumpNode> size = shown("column:3");
        const bool sorted_header = size && size->has_state("ascending");
        if (sorted_header && first_row() == "f00000") header_before_rows = true;
        return sorted_header && first_row() == "f00001";
    })) << "first row " << first_row() << "\n" << output();
    EXPECT_TRUE(header_before_rows) << "no frame was drawn while the rows were ordered";
}

// A large folder read from the disk opens with its rows in the natural order
// of their names, folders first: "photo 2" before "photo 10"; a press on the
// Name header turns the files' order round and keeps the folder first.
TEST_F(ListingOnX11, AFolderOfThousandsOfRowsOpensInTheNaturalOrderOfItsNames) {
    const std::filesystem::path many = temp / "photos";
    std::filesystem::create_directories(many / "album");
    constexpr int count = 3'000;
    // Made out of order, so that the folder's own order is not the rows'.
    for (int i = 0; i < count; ++i) std::ofstream(many / fmt::format("photo {}.jpg", (i * 1'777) % count + 1));
    // Hidden, so the rows are some of the folder's entries, not all.
    std::ofstream(many / ".thumbnails");
    RunningChild program = launch({many.string()});
    ASSERT_TRUE(start_program(program)) << output();
    const auto row = [&](int position) -> std::string {
        const std::optional<DumpNode> shown_row = shown("row:" + std::to_string(position));
        return shown_row ? shown_row->label : "";
    };
    ASSERT_TRUE(eventually([&] { return row(0) == "album"; })) << output();
    EXPECT_EQ(row(1), "photo 1.jpg");
    EXPECT_EQ(row(2), "photo 2.jpg");
    EXPECT_EQ(row(3), "photo 3.jpg");
    screenshot(static_cast<std::uint32_t>(std::stoul(window_id)), "thousands-of-rows.png");

    ASSERT_TRUE(click_id("column:0"));
    ASSERT_TRUE(eventually([&] { return row(1) == "photo 3000.jpg"; })) << "first file " << row(1) << "\n" << output();
    EXPECT_EQ(row(0), "album");
    EXPECT_EQ(row(2), "photo 2999.jpg");
    EXPECT_TRUE(shown("column:0")->has_state("descending"));
    EXPECT_TRUE(std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.label == ".thumbnails"; }));
    screenshot(static_cast<std::uint32_t>(std::stoul(window_id)), "thousands-of-rows-descending.png");
}

TEST_F(ListingOnX11, ATableWiderThanThePaneIsCutOffWhereTheInfoPanelBegins) {
    for (int i = 0; i < 20; ++i)
        std::ofstream(start / fmt::format("file{:02}.txt", i)) << "x";
    // Wide names put the dates' text across the panel's left edge.
    save_view_state(R"({"widths": {"name": 600}})");
    RunningChild program = launch({start.string()});
    ASSERT_TRUE(start_program(program)) << output();

    ASSERT_TRUE(node("table-x-bar")) << output();
    const std::optional<DumpNode> panel = shown("inspector");
    ASSERT_TRUE(panel) << "a new window shows the Info panel";
    const DumpNode header = *shown("table-header");
    EXPECT_GT(header.x + header.width, panel->x + 100) << "the table is wider than its pane";
    const DumpNode sideways = *shown("table-x-bar");
    EXPECT_NEAR(sideways.x + sideways.width, panel->x, 1) << "its sideways bar ends at the pane";

    // Just right of the panel's border, over the header and the rows, the
    // panel is as blank as a little further in (between its title and the
    // empty state's icon): nothing of the table shows there.
    const vorna::testing::GrabbedImage image = grab();
    screenshot(static_cast<std::uint32_t>(std::stoul(window_id)), "table-beside-panel.png");
    const int left = static_cast<int>(panel->x) + 2, blank = static_cast<int>(panel->x) + 60;
    ASSERT_GT(image.width, blank);
    int differing = 0;
    for (int y = static_cast<int>(header.y); y < static_cast<int>(header.y) + 20 * 26; ++y) {
        for (int x = left; x < left + 12; ++x)
            differing += image.rgb(x, y) != image.rgb(blank, y);
    }
    EXPECT_EQ(differing, 0) << "pixels of the table painted under the panel";
}

TEST_F(ListingOnX11, TheColumnsModeKeepsTheCurrentFolderInViewAsColumnsComeAndTheWindowNarrows) {
    std::filesystem::create_directories(start / "one" / "two" / "three");
    // Every folder in the columns mode, as the shared view setting gives it.
    save_view_state(
        R"({"shared": true, "common": {"mode": "columns", "sortKey": "name", "ascending": true, "tileSize": 150.0}})");
    RunningChild program = launch({(start / "one").string()});
    ASSERT_TRUE(start_program(program)) << output();
    const auto current_column_ends_at_the_edge = [&](const std::string& folder_row) {
        return eventually([&] {
            const auto current = shown("columns");
            const auto panel = shown("inspector");
            const bool listed = std::ranges::any_of(latest_nodes(), [&](const DumpNode& n) {
                return n.role == "row" && n.label == folder_row && n.x >= current.value_or(DumpNode{}).x;
            });
            return current && panel && listed && std::abs(current->x + current->width - panel->x) < 1;
        });
    };
    EXPECT_TRUE(current_column_ends_at_the_edge("two")) << "the first frame";

    // A column added: the folder opened from the current column.
    const auto two = find_node([](const DumpNode& n) { return n.role == "row" && n.label == "two"; });
    ASSERT_TRUE(two);
    ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, std::to_string(static_cast<int>(two->x + 40)),
                         std::to_string(static_cast<int>(two->y + two->height / 2))}));
    ASSERT_TRUE(xdotool({"click", "--repeat", "2", "1"}));
    EXPECT_TRUE(current_column_ends_at_the_edge("three")) << "opened a folder: one more column";

    // The window made narrower.
    ASSERT_TRUE(xdotool({"windowsize", "--sync", window_id, "900", "700"}));
    EXPECT_TRUE(eventually([&] { return shown("explorer") && shown("explorer")->width == 900; }));
    EXPECT_TRUE(current_column_ends_at_the_edge("three")) << "narrowed";
    screenshot(static_cast<std::uint32_t>(std::stoul(window_id)), "columns-narrowed.png");
}

TEST_F(ListingOnX11, EveryScrollingViewHasABarWhoseThumbIsSizedToTheContentAndDraggable) {
    constexpr int files = 3000;
    for (int i = 0; i < files; ++i)
        std::ofstream(start / fmt::format("file{:04}.txt", i)) << "x";
    // A table that fits its pane, so that only blank row ends lie under the bar.
    show_three_columns();
    RunningChild program = launch({start.string()});
    ASSERT_TRUE(start_program(program)) << output();

    // The details table: 3,001 rows of 26 px, so the thumb has its least length.
    const std::optional<DumpNode> bar = find_node([](const DumpNode& n) {
        return n.element_id == "listing-scroll-bar" && n.role == "scrollbar" && n.label.empty();
    });
    ASSERT_TRUE(bar) << output();
    EXPECT_NEAR(bar->x + bar->width, pane_right(), 1) << "over the pane's right edge";
    ASSERT_TRUE(eventually([&] { return drawn_thumb(grab(), *bar).top >= 0; }));
    DrawnThumb thumb = drawn_thumb(grab(), *bar);
    EXPECT_NEAR(thumb.top, bar->y, 1);
    EXPECT_NEAR(thumb.length(), 24, 1) << "never shorter than 24 px";

    // Dragged to the middle of the track, the thumb takes the rows with it.
    const int x = static_cast<int>(bar->x + bar->width / 2);
    ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, std::to_string(x), std::to_string(thumb.top + 12)}));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    const int middle = static_cast<int>(bar->y + bar->height / 2);
    ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, std::to_string(x), std::to_string(middle)}));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_TRUE(eventually([&] {
        return std::ranges::any_of(latest_nodes(),
                                   [](const DumpNode& n) { return n.role == "row" && n.label == "file1500.txt"; });
    })) << "the rows half way down are in view";
    thumb = drawn_thumb(grab(), *bar);
    EXPECT_NEAR((thumb.top + thumb.bottom) / 2.0, middle, 2) << "the thumb stayed under the pointer";
    EXPECT_FALSE(std::ranges::any_of(latest_nodes(), [](const DumpNode& n) {
        return n.role == "row" && n.has_state("selected");
    })) << "the press on the bar selected no row under it";
    screenshot(static_cast<std::uint32_t>(std::stoul(window_id)), "scroll-bar-dragged.png");

    // The other modes and a pane without focus have the bar too.
    const struct {
        const char* mode;
        const char* listing; // the id of the mode's scrolling list
    } modes[] = {{"list", "simple"}, {"icons", "grid"}, {"columns", "columns"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        ASSERT_TRUE(click_id(std::string("status:view:") + m.mode));
        EXPECT_TRUE(eventually([&] { return shown(m.listing) && shown("listing-scroll-bar"); }));
    }
    ASSERT_TRUE(click_id("cmd:layout"));
    ASSERT_TRUE(click_id("dropdown:1"));
    EXPECT_TRUE(node("inactive-scroll-bar:0")) << "the pane left without focus";
    // The sidebar of a low window.
    ASSERT_TRUE(xdotool({"windowsize", "--sync", window_id, "1180", "400"}));
    EXPECT_TRUE(node("sidebar-scroll-bar"));
}

} // namespace
} // namespace vorna::ui
