// The panes on the test platform over real folders: what the pointer and
// the keys do to rows and columns, inline rename on disk, every view mode
// over a large folder, and the states of a pane with nothing to list.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "kelv/testing/png_reader.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/listing/app_icons.h"
#include "ui/listing/inactive_rows.h"
#include "ui/listing/listing_cells.h"
#include "ui/listing/listing_requests.h"
#include "ui/listing/pane_rows.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;

class PaneView : public ::testing::Test {
protected:
    TempFolder temp;
    ScopedEnv home{"HOME", (temp / "home").string()};
    ExplorerHarness h{temp / "data"};
    kelv::Entity<ExplorerView> view;

    std::filesystem::path folder(std::vector<std::string> files, std::vector<std::string> folders = {}) {
        const std::filesystem::path place = temp.make_folder("place");
        for (const std::string& name : files) temp.write_file("place/" + name, "x");
        for (const std::string& name : folders) temp.make_folder("place/" + name);
        return place;
    }
    kelv::WindowId window() const { return h.last_window; }
    void hide_sidebar() {
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
            v.sidebar_hidden = true;
            cx.notify();
        });
        h.t.run_until_parked();
    }
    kelv::Point centre(const std::string& id) {
        const std::optional<kelv::Bounds> bounds = h.t.bounds_of(window(), id);
        EXPECT_TRUE(bounds) << "no element " << id;
        return bounds ? bounds->center() : kelv::Point{};
    }
    std::vector<std::string> selected() {
        std::vector<std::string> names;
        for (const core::RowSnapshot& row : h.read(view).focused_pane().rows) {
            if (row.selected) names.emplace_back(std::get<core::Entry>(row.row).name());
        }
        return names;
    }
    void mode(core::ViewMode mode) { h.dispatch(view, {core::ScreenCommand::SetViewMode{mode}}); }
};

TEST_F(PaneView, ClicksSelectExtendAndToggleRowsAndADoubleClickOpensAFolder) {
    view = h.open(folder({"a.txt", "b.txt", "c.txt"}, {"sub"}).string());
    ASSERT_EQ(h.row_names(view), (std::vector<std::string>{"sub", "a.txt", "b.txt", "c.txt"})) << "folders first";
    struct Step {
        const char* row;
        kelv::Modifiers held;
        std::vector<std::string> selected;
    };
    const Step steps[] = {
        {"row:2", {}, {"b.txt"}},
        {"row:0", {.shift = true}, {"sub", "a.txt", "b.txt"}},
        {"row:1", {.control = true}, {"sub", "b.txt"}},
        {"row:1", {}, {"a.txt"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.row);
        h.t.click(window(), centre(step.row), step.held);
        h.t.run_until_parked();
        EXPECT_EQ(selected(), step.selected);
    }

    // A right press selects an unselected row alone and keeps a selection it lands in.
    h.t.click(window(), centre("row:3"), {.shift = true});
    h.t.mouse_down(window(), centre("row:2"), kelv::MouseButton::right);
    h.t.mouse_up(window(), centre("row:2"), kelv::MouseButton::right);
    EXPECT_EQ(selected(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    h.t.key(window(), "escape"); // the items menu it opened
    h.t.mouse_down(window(), centre("row:0"), kelv::MouseButton::right);
    h.t.mouse_up(window(), centre("row:0"), kelv::MouseButton::right);
    EXPECT_EQ(selected(), (std::vector<std::string>{"sub"}));
    h.t.key(window(), "escape");

    // Typing a name's start finds it.
    h.t.key(window(), "b");
    EXPECT_EQ(selected(), (std::vector<std::string>{"b.txt"}));

    const kelv::Point sub = centre("row:0");
    h.t.mouse_down(window(), sub, kelv::MouseButton::left, 1);
    h.t.mouse_up(window(), sub, kelv::MouseButton::left, 1);
    h.t.mouse_down(window(), sub, kelv::MouseButton::left, 2);
    h.t.mouse_up(window(), sub, kelv::MouseButton::left, 2);
    h.t.run_until_parked();
    EXPECT_EQ(h.location(view), (temp / "place" / "sub").string());
}

TEST_F(PaneView, TheHeaderSortsMovesAndResizesColumnsWithinTheirLimits) {
    view = h.open(folder({"a.txt", "b.txt", "c.txt"}).string());
    hide_sidebar(); // all four columns in the 800 px window
    h.t.click_id(window(), "column:0");
    h.t.run_until_parked();
    EXPECT_EQ(h.row_names(view), (std::vector<std::string>{"c.txt", "b.txt", "a.txt"}));

    // Default columns: name, modified (1), kind (2), size (3). Kind dropped on size takes its place.
    h.t.drag(window(), centre("column:2"), centre("column:3"));
    h.t.run_until_parked();
    EXPECT_EQ(h.read(view).screen.view_state.visible_columns,
              (std::vector<core::ListColumn>{core::ListColumn::name, core::ListColumn::modified, core::ListColumn::size,
                                             core::ListColumn::kind}));
    // The name column never moves.
    h.t.drag(window(), centre("column:0"), centre("column:3"));
    h.t.run_until_parked();
    EXPECT_EQ(h.read(view).screen.view_state.visible_columns.front(), core::ListColumn::name);

    // A press and release on an edge without moving changes nothing.
    const double before = h.read(view).screen.view_state.column_width(core::ListColumn::name);
    const kelv::Point edge = centre("column-resize:0");
    h.t.mouse_down(window(), edge);
    h.t.mouse_up(window(), edge);
    EXPECT_EQ(h.read(view).screen.view_state.column_width(core::ListColumn::name), before);
    EXPECT_EQ(focused_pane_listing(h.read(view)).resized_column, no_column);

    // Drags to the window's left edge (past the 140 px minimum), there again
    // (a drag that leaves the width as it was still counts), and back out by 40 px.
    struct Resize {
        float to_x; // none: 40 px right of the edge
        double width;
    };
    const std::filesystem::path view_state_file = temp / "data" / "explorer" / "view-state.json";
    const auto saved_text = [&] {
        std::ifstream saved(view_state_file);
        return std::string((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    };
    for (const Resize& r : {Resize{1, 140}, Resize{1, 140}, Resize{-1, 180}}) {
        SCOPED_TRACE(r.width);
        const kelv::Point from = centre("column-resize:0");
        const float to = r.to_x >= 0 ? r.to_x : from.x + 40;
        h.t.mouse_down(window(), from);
        h.t.mouse_move(window(), {(from.x + to) / 2, from.y}, kelv::MouseButton::left);
        h.t.mouse_move(window(), {to, from.y}, kelv::MouseButton::left);
        EXPECT_EQ(h.read(view).screen.view_state.column_width(core::ListColumn::name), r.width) << "live while dragging";
        EXPECT_EQ(focused_pane_listing(h.read(view)).resized_column, static_cast<std::uint8_t>(core::ListColumn::name));
        h.t.mouse_up(window(), {to, from.y});
        h.t.run_until_parked();
        EXPECT_EQ(focused_pane_listing(h.read(view)).column_resize.column, no_column) << "the release ends the resize";
        EXPECT_EQ(focused_pane_listing(h.read(view)).resized_column, no_column);
        // The release stored the width with the view state.
        const std::string text = saved_text();
        EXPECT_NE(text.find(std::to_string(static_cast<int>(r.width))), std::string::npos) << text;
    }

    // A drag of the date column's edge that ends where it began still gives
    // the column the width it shows as its own.
    ASSERT_EQ(saved_text().find("\"modified\": "), std::string::npos) << saved_text();
    const kelv::Point edge_of_dates = centre("column-resize:1");
    h.t.mouse_down(window(), edge_of_dates);
    h.t.mouse_move(window(), edge_of_dates, kelv::MouseButton::left);
    EXPECT_EQ(focused_pane_listing(h.read(view)).resized_column, static_cast<std::uint8_t>(core::ListColumn::modified));
    h.t.mouse_up(window(), edge_of_dates);
    h.t.run_until_parked();
    EXPECT_NE(saved_text().find("\"modified\": 170"), std::string::npos) << saved_text();
}

TEST_F(PaneView, AnUnsizedNameColumnFillsThePaneAndIsPinnedOnlyWhenAnotherColumnIsResized) {
    view = h.open(folder({"a.txt"}).string());
    hide_sidebar();
    h.t.platform_window(window()).simulate_resize({1100, 600});
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.screen.view_state.widths.erase(core::ListColumn::name);
        cx.notify();
    });
    h.t.run_until_parked();
    const auto fills_the_pane = [&](const char* id_of_last) {
        EXPECT_NEAR(h.t.bounds_of(window(), id_of_last)->right() + 12, h.t.bounds_of(window(), "table-viewport")->right(),
                    1.0)
            << "the columns fill the pane";
        EXPECT_FALSE(h.t.bounds_of(window(), "table-x-bar")) << "nothing to scroll sideways";
    };
    EXPECT_FALSE(h.read(view).screen.view_state.widths.contains(core::ListColumn::name)) << "laid out, not stored";
    const float first = h.t.bounds_of(window(), "column:0")->size.width;
    EXPECT_GT(first, core::default_column_width(core::ListColumn::name)) << "the 1100 px pane leaves spare width";
    fills_the_pane("column:3");

    // A column shown later still fits: the names give up the room.
    h.dispatch(view, {core::ScreenCommand::ToggleColumn{core::ListColumn::tags}});
    h.t.run_until_parked();
    ASSERT_TRUE(h.t.bounds_of(window(), "column:9"));
    EXPECT_LT(h.t.bounds_of(window(), "column:0")->size.width, first);
    fills_the_pane("column:9");

    // Resizing another column first gives the names the width they were laid out at.
    const float laid_out = h.t.bounds_of(window(), "column:0")->size.width;
    const auto handle = h.t.bounds_of(window(), "column-resize:1");
    ASSERT_TRUE(handle);
    h.t.mouse_down(window(), handle->center());
    h.t.mouse_up(window(), handle->center());
    h.t.run_until_parked();
    const core::ViewState& state = h.read(view).screen.view_state;
    ASSERT_TRUE(state.widths.contains(core::ListColumn::name));
    EXPECT_NEAR(state.column_width(core::ListColumn::name), laid_out, 0.5);
}

// A name that turns its own letters around ("invoice\u202Efdp.exe" reads as a
// .pdf ending in exe) is drawn in the field with the override as its escape,
// and the rename keeps every byte of it.
TEST_F(PaneView, InlineRenameDrawsADirectionOverrideAsItsEscapeAndKeepsItsBytes) {
    const std::string spoof = "invoice\u202Efdp.exe";
    const std::filesystem::path place = folder({spoof});
    view = h.open(place.string());
    h.t.click(window(), centre("row:0"));
    h.t.key(window(), "shift-f2");
    ASSERT_TRUE(focused_pane_listing(h.read(view)).rename_field.has_value());
    auto* field = dynamic_cast<kelv::TextInput*>(h.t.window(window()).element_by_id("rename-field:input"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->display_text(), "invoice\\u{202e}fdp.exe");
    h.t.key(window(), "end");
    h.t.type_text(window(), "2");
    h.t.key(window(), "enter");
    h.t.run_until_parked();
    EXPECT_TRUE(std::filesystem::exists(place / (spoof + "2")));
}

TEST_F(PaneView, InlineRenameSelectsTheStemCommitsOnEnterAndDropsOnEscape) {
    const std::filesystem::path place = folder({"draft.txt", "keep.md"});
    view = h.open(place.string());
    h.t.click(window(), centre("row:0"));
    h.t.key(window(), "shift-f2");
    ASSERT_TRUE(focused_pane_listing(h.read(view)).rename_field.has_value()) << "Shift+F2 renames in place (F2 opens the sheet)";
    ASSERT_TRUE(h.t.bounds_of(window(), "rename-field"));
    EXPECT_FALSE(h.read(view).sheet.has_value());
    const kelv::TextInputHandle input = focused_pane_listing(h.read(view)).rename_field->input;
    EXPECT_EQ(input.text(), "draft.txt");
    EXPECT_EQ(input.selection().start, 0u);
    EXPECT_EQ(input.selection().end, 5u) << "the stem, not the extension";

    h.t.type_text(window(), "final");
    EXPECT_EQ(input.text(), "final.txt");
    h.t.key(window(), "enter");
    h.t.run_until_parked();
    EXPECT_TRUE(std::filesystem::exists(place / "final.txt"));
    EXPECT_FALSE(std::filesystem::exists(place / "draft.txt"));
    EXPECT_FALSE(focused_pane_listing(h.read(view)).rename_field.has_value());

    // Escape leaves the name as it was.
    h.t.click(window(), centre("row:1"));
    ASSERT_EQ(selected(), (std::vector<std::string>{"keep.md"}));
    h.t.key(window(), "shift-f2");
    h.t.type_text(window(), "gone");
    h.t.key(window(), "escape");
    h.t.run_until_parked();
    EXPECT_TRUE(std::filesystem::exists(place / "keep.md"));
    EXPECT_FALSE(std::filesystem::exists(place / "gone.md"));
    EXPECT_FALSE(h.t.bounds_of(window(), "rename-field"));
}

// Fraction of the pane's pixels that differ from its corner pixel, and the number of distinct colours.
struct FrameStatistics {
    double inked = 0;
    std::size_t colors = 0;
};

FrameStatistics statistics(const kelv::Picture& picture, kelv::Bounds area) {
    auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * picture.width + x) * 4;
        return std::uint32_t(picture.rgba[i]) << 16 | std::uint32_t(picture.rgba[i + 1]) << 8 | picture.rgba[i + 2];
    };
    const int left = static_cast<int>(area.left()) + 1, top = static_cast<int>(area.top()) + 1;
    const int right = std::min(static_cast<int>(area.right()) - 1, picture.width);
    const int bottom = std::min(static_cast<int>(area.bottom()) - 1, picture.height);
    const std::uint32_t background = at(right - 1, bottom - 1);
    std::size_t inked = 0, total = 0;
    std::set<std::uint32_t> colors;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::uint32_t c = at(x, y);
            ++total;
            if (c != background) ++inked;
            if (colors.size() < 1000) colors.insert(c);
        }
    }
    return {total ? double(inked) / double(total) : 0, colors.size()};
}

// The icon grid as drawn: 14 px above the first row, rows one pitch apart
// and clear of each other, arrows that follow the rows, and a cursor moved
// far down scrolled into view in the grid and in the grouped table alike.
TEST_F(PaneView, GridArrowsFollowTheRowsAndTheCursorStaysInView) {
    std::vector<std::string> files;
    for (int i = 0; i < 400; ++i) files.push_back("f" + std::to_string(1000 + i) + (i % 2 ? ".txt" : ".md"));
    view = h.open(folder(files).string());
    hide_sidebar();
    mode(core::ViewMode::icons);
    h.t.run_until_parked();
    const kelv::Bounds grid = *h.t.bounds_of(window(), "grid");
    const kelv::Bounds first = *h.t.bounds_of(window(), "tile:0");
    std::size_t columns = 1;
    while (h.t.bounds_of(window(), "tile:" + std::to_string(columns)) &&
           h.t.bounds_of(window(), "tile:" + std::to_string(columns))->top() == first.top()) {
        ++columns;
    }
    ASSERT_GT(columns, 2u);
    const kelv::Bounds below = *h.t.bounds_of(window(), "tile:" + std::to_string(columns));
    EXPECT_EQ(first.top() - grid.top(), 14) << "the space above the first row";
    EXPECT_EQ(below.top() - first.top(), 138) << "one pitch between rows";
    EXPECT_LE(first.bottom(), below.top()) << "row 0's tiles end before row 1's begin";

    h.t.click(window(), centre("tile:1"));
    h.t.key(window(), "down");
    EXPECT_EQ(selected(), (std::vector<std::string>{h.row_names(view)[1 + columns]})) << "Down goes one row";
    h.t.key(window(), "right");
    EXPECT_EQ(selected(), (std::vector<std::string>{h.row_names(view)[2 + columns]}));
    h.t.key(window(), "shift-up");
    EXPECT_EQ(selected().size(), columns + 1) << "Shift+Up extends over a row";
    h.t.key(window(), "up");
    EXPECT_EQ(selected(), (std::vector<std::string>{h.row_names(view)[2]})) << "the top row stays";

    // Far down by keys: the cursor's tile is in view, in the grid and in grouped rows.
    for (core::ViewMode m : {core::ViewMode::icons, core::ViewMode::grouped}) {
        SCOPED_TRACE(int(m));
        mode(m);
        if (m == core::ViewMode::grouped) h.dispatch(view, {core::ScreenCommand::SetGrouping{core::ViewGrouping::Kind}});
        h.t.key(window(), "home");
        h.t.key(window(), "end");
        h.t.run_until_parked();
        const std::size_t rows = h.read(view).focused_pane().rows.size();
        if (m == core::ViewMode::grouped) {
            ASSERT_GT(rows, 400u) << "a header above the entries";
        }
        const std::string last = m == core::ViewMode::icons ? "tile:399" : "row:" + std::to_string(rows - 1);
        const std::optional<kelv::Bounds> shown = h.t.bounds_of(window(), last);
        ASSERT_TRUE(shown) << last << " is built";
        const kelv::Bounds list = *h.t.bounds_of(window(), m == core::ViewMode::icons ? "grid" : "rows");
        EXPECT_GE(shown->top(), list.top());
        EXPECT_LE(shown->bottom(), list.bottom() + 0.5f);
    }
}

TEST_F(PaneView, EveryModeDrawsTenThousandKoreanNamedEntriesInBothPalettes) {
    const std::filesystem::path place = temp.make_folder("many");
    const char* extensions[] = {".txt", ".pdf", ".hwp", ".mp3", ".zip"};
    for (int i = 0; i < 10'000; ++i) {
        const std::string stem = "보고서 " + std::to_string(i);
        if (i % 10 == 0) {
            std::filesystem::create_directory(place / stem);
        } else {
            std::ofstream(place / (stem + extensions[i % 5])) << i;
        }
    }
    view = h.open(place.string());
    hide_sidebar(); // the pane's pixels alone, as wide as the window allows
    ASSERT_EQ(h.read(view).focused_pane().entry_count, 10'000u);

    struct ModeCase {
        core::ViewMode mode;
        const char* list;
        const char* first_item;
    };
    const ModeCase modes[] = {
        {core::ViewMode::details, "rows", "row:0"},  {core::ViewMode::list, "simple", "row:0"},
        {core::ViewMode::icons, "grid", "tile:0"},   {core::ViewMode::gallery, "grid", "tile:0"},
        {core::ViewMode::columns, "columns", "row:0"}, {core::ViewMode::grouped, "rows", "group:0"},
    };
    for (bool dark : {false, true}) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            v.palette = uikit::Palette::for_mode(dark);
            cx.notify();
        });
        for (const ModeCase& m : modes) {
            SCOPED_TRACE(::testing::Message() << m.list << (dark ? " dark" : " light"));
            mode(m.mode);
            ASSERT_TRUE(h.t.bounds_of(window(), m.list));
            EXPECT_TRUE(h.t.bounds_of(window(), m.first_item));
            EXPECT_FALSE(h.t.bounds_of(window(), "row:9999")) << "rows out of view are not built";
            const std::filesystem::path png = temp / (std::string(m.list) + std::to_string(int(m.mode)) + (dark ? "-dark.png" : ".png"));
            ASSERT_TRUE(h.t.write_png(window(), png));
            if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS")) {
                std::filesystem::copy_file(png, std::filesystem::path(shots) / ("listing-" + png.filename().string()),
                                           std::filesystem::copy_options::overwrite_existing);
            }
            const std::optional<kelv::Picture> picture = kelv::read_png(png);
            ASSERT_TRUE(picture);
            const FrameStatistics stats = statistics(*picture, *h.t.bounds_of(window(), "pane:0"));
            EXPECT_GT(stats.inked, 0.015) << "the pane shows its entries";
            EXPECT_LT(stats.inked, 0.9);
            EXPECT_GT(stats.colors, 20u) << "glyphs and text, not flat fills";
        }
    }
}

// Names from archives and trash records may carry controls and bidi
// overrides: the window shows them escaped in every view mode, the tab and
// the address bar, and the kind still follows the real name.
TEST_F(PaneView, NamesShowTheirControlsEscapedWhileTheKindFollowsTheRealName) {
    const std::filesystem::path place = temp.make_folder("in\u202Ebox");
    temp.write_file("in\u202Ebox/invoice\u202Efdp.exe", "x");
    temp.write_file("in\u202Ebox/two\nlines\x1b.txt", "x");
    view = h.open(place.string());
    ASSERT_EQ(h.read(view).focused_pane().entry_count, 2u);

    const auto nodes = [&] { return h.t.platform_window(window()).accessibility_tree().nodes; };
    const auto labels_of = [&](std::string_view role) {
        std::vector<std::string> labels;
        for (const kelv::AccessibilityNode& node : nodes()) {
            if (node.role == role) labels.push_back(node.label);
        }
        return labels;
    };
    const auto shows = [](const std::vector<std::string>& labels, std::string_view label) {
        return std::ranges::find(labels, label) != labels.end();
    };
    for (core::ViewMode m : {core::ViewMode::details, core::ViewMode::list, core::ViewMode::icons,
                             core::ViewMode::gallery, core::ViewMode::columns, core::ViewMode::grouped}) {
        SCOPED_TRACE(static_cast<int>(m));
        mode(m);
        h.t.run_until_parked();
        const std::vector<std::string> rows = labels_of("row");
        EXPECT_TRUE(shows(rows, "invoice\\u{202e}fdp.exe"));
        EXPECT_TRUE(shows(rows, "two\\nlines\\u{1b}.txt"));
        for (const kelv::AccessibilityNode& node : nodes()) {
            EXPECT_EQ(node.label.find("\u202E"), std::string::npos) << node.element_id << ": " << node.label;
            EXPECT_EQ(node.label.find_first_of("\n\x1b"), std::string::npos) << node.element_id << ": " << node.label;
        }
    }
    EXPECT_TRUE(shows(labels_of("tab"), "in\\u{202e}box"));
    bool crumb = false;
    for (const kelv::AccessibilityNode& node : nodes()) {
        crumb = crumb || (node.element_id.starts_with("crumb:") && node.label.find("in\\u{202e}box") != std::string::npos);
    }
    EXPECT_TRUE(crumb) << "the address bar's crumb of the folder";

    for (const core::RowSnapshot& row : h.read(view).focused_pane().rows) {
        const auto* entry = std::get_if<core::Entry>(&row.row);
        if (entry == nullptr || !entry->name().starts_with("invoice")) continue;
        core::Entry plain = *entry;
        plain.set_name("fdp.exe");
        EXPECT_EQ(column_cell_text(core::UiLanguage::English, *entry, core::ListColumn::kind, {}),
                  column_cell_text(core::UiLanguage::English, plain, core::ListColumn::kind, {}))
            << "an executable, not a PDF";
    }
}

// Pixels of the frame within an element's bounds that are close to a colour.
std::size_t pixels_near(const kelv::Picture& picture, kelv::Bounds area, std::uint32_t rgb) {
    std::size_t count = 0;
    for (int y = std::max(0, int(area.top())); y < std::min(picture.height, int(area.bottom())); ++y) {
        for (int x = std::max(0, int(area.left())); x < std::min(picture.width, int(area.right())); ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * picture.width + x) * 4;
            const int dr = int(picture.rgba[i]) - int(rgb >> 16), dg = int(picture.rgba[i + 1]) - int((rgb >> 8) & 0xFF),
                      db = int(picture.rgba[i + 2]) - int(rgb & 0xFF);
            if (dr * dr + dg * dg + db * db < 40 * 40) ++count;
        }
    }
    return count;
}

TEST_F(PaneView, TagsShowAsColorDotsOnTheIconAndInTheTagsColumn) {
    const std::filesystem::path place = folder({"a.txt", "b.txt"});
    ASSERT_TRUE(h.services.tags->set_tags((place / "a.txt").string(), std::vector<std::string>{"Red", "work"}));
    view = h.open(place.string());
    hide_sidebar();
    h.dispatch(view, {core::ScreenCommand::ToggleColumn{core::ListColumn::tags}});
    h.t.run_until_parked();
    ASSERT_EQ(h.row_names(view), (std::vector<std::string>{"a.txt", "b.txt"}));

    const kelv::AccessibilityNode* tagged = h.t.platform_window(window()).accessibility_node("row-tags:0");
    ASSERT_NE(tagged, nullptr) << "the tags column is shown";
    EXPECT_EQ(tagged->label, "Red, work");
    const kelv::AccessibilityNode* plain = h.t.platform_window(window()).accessibility_node("row-tags:1");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->label, "");

    const std::filesystem::path png = temp / "tags.png";
    ASSERT_TRUE(h.t.write_png(window(), png));
    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS")) {
        std::filesystem::copy_file(png, std::filesystem::path(shots) / "listing-tags.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const std::optional<kelv::Picture> picture = kelv::read_png(png);
    ASSERT_TRUE(picture);
    constexpr std::uint32_t red = 0xFF3B30;
    const auto name_cell = [&](const std::string& row) {
        kelv::Bounds bounds = *h.t.bounds_of(window(), row);
        bounds.size.width = 60; // the icon and the start of the name
        return bounds;
    };
    EXPECT_GT(pixels_near(*picture, *h.t.bounds_of(window(), "row-tags:0"), red), 20U) << "a red dot in the column";
    EXPECT_EQ(pixels_near(*picture, *h.t.bounds_of(window(), "row-tags:1"), red), 0U);
    EXPECT_GT(pixels_near(*picture, name_cell("row:0"), red), 20U) << "a red dot on the icon";
    EXPECT_EQ(pixels_near(*picture, name_cell("row:1"), red), 0U);
}

TEST_F(PaneView, ADesktopFileShowsTheIconItNames) {
    const std::filesystem::path icon = temp.write_file(
        "icons/tool.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><rect width="4" height="4" fill="#0000ff"/></svg>)");
    const std::filesystem::path place = folder({"plain.txt"});
    temp.write_file("place/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nIcon=" + icon.string() + "\n");
    view = h.open(place.string());
    hide_sidebar();
    ASSERT_EQ(h.row_names(view), (std::vector<std::string>{"plain.txt", "tool.desktop"}));
    app_icon_workers().wait_idle();
    h.t.run_until_parked(); // the workers' signal draws the window again

    const std::filesystem::path png = temp / "app-icon.png";
    ASSERT_TRUE(h.t.write_png(window(), png));
    const std::optional<kelv::Picture> picture = kelv::read_png(png);
    ASSERT_TRUE(picture);
    const auto icon_cell = [&](const std::string& row) {
        kelv::Bounds bounds = *h.t.bounds_of(window(), row);
        bounds.size.width = 60;
        return bounds;
    };
    constexpr std::uint32_t blue = 0x0000FF;
    EXPECT_GT(pixels_near(*picture, icon_cell("row:1"), blue), 100U) << "the launcher's own icon";
    EXPECT_EQ(pixels_near(*picture, icon_cell("row:0"), blue), 0U);
}

TEST_F(PaneView, EmptyUnreadableAndTrashPlacesSayWhyTheyListNothing) {
    view = h.open(temp.make_folder("empty").string());
    ASSERT_TRUE(h.t.bounds_of(window(), "empty"));
    EXPECT_FALSE(h.t.bounds_of(window(), "rows"));

    // A file is no folder: the listing fails and the pane says so.
    const std::filesystem::path file = temp.write_file("plain.txt", "x");
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{file.string()}}}});
    ASSERT_TRUE(h.read(view).focused_pane().error.has_value());
    EXPECT_TRUE(h.t.bounds_of(window(), "empty"));
    EXPECT_TRUE(h.t.bounds_of(window(), "empty:message"));

    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Trash{}}}});
    EXPECT_TRUE(h.t.bounds_of(window(), "trash-banner"));
    EXPECT_TRUE(h.t.bounds_of(window(), "trash-restore"));
    EXPECT_TRUE(h.t.bounds_of(window(), "trash-purge"));
    EXPECT_TRUE(h.t.bounds_of(window(), "trash-empty"));
}

TEST_F(PaneView, APaneWithoutFocusShowsAPlainListAndTakesTheFocusOnAPress) {
    view = h.open(folder({"a.txt", "b.txt"}).string());
    h.dispatch(view, {core::ScreenCommand::SetLayout{core::PaneLayout::columns2}});
    ASSERT_EQ(h.read(view).screen.workspace.panes.size(), 2u);
    const std::size_t active = h.read(view).screen.workspace.active_pane;
    const std::size_t other = 1 - active;
    const std::string list = "inactive-list:" + std::to_string(other);
    ASSERT_TRUE(h.t.bounds_of(window(), list));
    EXPECT_TRUE(h.t.bounds_of(window(), "pane:" + std::to_string(active)));
    h.t.click(window(), centre(list));
    h.t.run_until_parked();
    EXPECT_EQ(h.read(view).screen.workspace.active_pane, other);
    EXPECT_TRUE(h.t.bounds_of(window(), "inactive-list:" + std::to_string(active)));
}

// Each pane's listing keeps where it is scrolled: a pane that takes the
// focus does not show the other pane's offset, and the first pane is still
// at its place when the focus comes back.
TEST_F(PaneView, EachPaneKeepsItsOwnScrollAsTheFocusMovesBetweenThem) {
    std::vector<std::string> files;
    for (int i = 0; i < 300; ++i) files.push_back("f" + std::to_string(1000 + i) + ".txt");
    view = h.open(folder(files).string());
    h.dispatch(view, {core::ScreenCommand::SetLayout{core::PaneLayout::columns2}});
    const std::size_t active = h.read(view).screen.workspace.active_pane;
    const std::size_t other = 1 - active;
    h.t.click(window(), centre("row:0"));
    h.t.key(window(), "end");
    h.t.run_until_parked();
    ASSERT_FALSE(h.t.bounds_of(window(), "row:0")) << "the focused pane scrolled to its end";
    ASSERT_TRUE(h.t.bounds_of(window(), "row:299"));

    h.dispatch(view, {core::ScreenCommand::FocusPane{other}});
    h.t.run_until_parked();
    EXPECT_TRUE(h.t.bounds_of(window(), "row:0")) << "the other pane starts at its own top";
    h.dispatch(view, {core::ScreenCommand::FocusPane{active}});
    h.t.run_until_parked();
    EXPECT_FALSE(h.t.bounds_of(window(), "row:0"));
    EXPECT_TRUE(h.t.bounds_of(window(), "row:299")) << "and the first pane is where it was";
}

TEST_F(PaneView, AFolderRowOfAPaneWithoutFocusTakesARowDroppedOnIt) {
    const std::filesystem::path place = folder({"a.txt", "b.txt"}, {"box"});
    view = h.open(place.string());
    h.dispatch(view, {core::ScreenCommand::SetLayout{core::PaneLayout::columns2}});
    const std::size_t other = 1 - h.read(view).screen.workspace.active_pane;
    ASSERT_EQ(PaneRows(h.read(view).screen, other).entry(0)->name(), "box") << "the other pane lists the folder too";
    const kelv::Bounds row = *h.t.bounds_of(window(), "row:1");
    h.t.drag(window(), {row.origin.x + 40, row.center().y}, centre("inactive-row:0"));
    h.t.run_until_parked();
    EXPECT_TRUE(std::filesystem::exists(place / "box" / "a.txt"));
    EXPECT_FALSE(std::filesystem::exists(place / "a.txt"));
}

TEST_F(PaneView, AnInactivePaneBuildsAtMost500RowsNumberedFromZero) {
    std::vector<std::string> files;
    for (int i = 0; i < 1199; ++i) files.push_back("f" + std::to_string(10000 + i) + ".txt");
    view = h.open(folder(files, {"sub"}).string());
    h.dispatch(view, {core::ScreenCommand::SetLayout{core::PaneLayout::columns2}});
    const std::size_t active = h.read(view).screen.workspace.active_pane;
    const std::size_t other = 1 - active;
    h.dispatch(view, {core::ScreenCommand::FocusPane{other}});
    h.dispatch(view, {core::ScreenCommand::SetGrouping{core::ViewGrouping::Kind}});
    h.dispatch(view, {core::ScreenCommand::FocusPane{active}});
    ASSERT_TRUE(h.t.bounds_of(window(), "inactive-row:0"));

    const PaneRows rows(h.read(view).screen, other);
    ASSERT_GT(rows.count(), 1200u) << "group headers sit between the entries";
    InactiveRowSource source{.rows = rows, .language = core::UiLanguage::English, .palette = h.read(view).palette};
    std::size_t produced = 0;
    while (inactive_pane_row(source)) ++produced;
    EXPECT_EQ(produced, 500u);
    EXPECT_EQ(source.index, 500u) << "headers take no position";
}

// Pixels within an element's bounds that differ between two frames.
std::size_t changed_pixels(const kelv::Picture& before, const kelv::Picture& after, kelv::Bounds area) {
    std::size_t count = 0;
    for (int y = std::max(0, int(area.top())); y < std::min(after.height, int(area.bottom())); ++y) {
        for (int x = std::max(0, int(area.left())); x < std::min(after.width, int(area.right())); ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * after.width + x) * 4;
            if (!std::equal(before.rgba.begin() + i, before.rgba.begin() + i + 3, after.rgba.begin() + i)) ++count;
        }
    }
    return count;
}

TEST_F(PaneView, AHeaderDraggedOntoAnotherLandsAtItsPositionWithTheMarkOnTheLandingSide) {
    using C = core::ListColumn;
    view = h.open(folder({"a.txt"}).string());
    hide_sidebar();
    h.t.platform_window(window()).simulate_resize({1400, 600});
    h.dispatch(view, {core::ScreenCommand::ToggleColumn{C::created}});
    const auto visible = [&] { return h.read(view).screen.view_state.visible_columns; };
    ASSERT_EQ(visible(), (std::vector<C>{C::name, C::modified, C::kind, C::size, C::created}));
    const auto header = [&](std::size_t position) {
        return "column:" + std::to_string(static_cast<int>(visible().at(position)));
    };
    const auto frame = [&](const char* name) {
        const std::filesystem::path png = temp / name;
        EXPECT_TRUE(h.t.write_png(window(), png));
        return kelv::read_png(png).value_or(kelv::Picture{});
    };

    enum class Mark { none, left, right };
    struct Move {
        std::size_t from, onto;
        std::vector<C> after;
        Mark mark;
    };
    const std::vector<Move> moves{
        {2, 4, {C::name, C::modified, C::size, C::created, C::kind}, Mark::right}, // after the column there
        {4, 1, {C::name, C::kind, C::modified, C::size, C::created}, Mark::left},  // before it
        {2, 2, {C::name, C::kind, C::modified, C::size, C::created}, Mark::left},  // its own header: no change
        {3, 0, {C::name, C::kind, C::modified, C::size, C::created}, Mark::none},  // the first header takes nothing
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(std::to_string(m.from) + " onto " + std::to_string(m.onto));
        const kelv::Bounds target = *h.t.bounds_of(window(), header(m.onto));
        const kelv::Point from = centre(header(m.from));
        const kelv::Picture before = frame("before.png");
        h.t.mouse_down(window(), from);
        h.t.mouse_move(window(), {from.x + 12, from.y}, kelv::MouseButton::left);
        h.t.mouse_move(window(), target.center(), kelv::MouseButton::left);
        h.t.run_until_parked();
        // Two pixels at each edge, above the resize handle's separator line.
        const kelv::Picture during = frame("during.png");
        const std::size_t left = changed_pixels(before, during, {{target.left(), target.top() + 1}, {2, 4}});
        const std::size_t right = changed_pixels(before, during, {{target.right() - 2, target.top() + 1}, {2, 4}});
        EXPECT_EQ(left > 0, m.mark == Mark::left) << left;
        EXPECT_EQ(right > 0, m.mark == Mark::right) << right;
        h.t.mouse_up(window(), target.center());
        h.t.run_until_parked();
        EXPECT_EQ(visible(), m.after);
    }
}

} // namespace
} // namespace vorna::ui
