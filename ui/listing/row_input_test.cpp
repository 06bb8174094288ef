// The pointer on rows, pane backgrounds, column dividers and the tile-size
// buttons, on the test platform over real folders: presses that select,
// keep or open; right presses that open one menu or none; a divider that
// resizes on a press and fits its texts on a double press.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/listing/column_fit.h"
#include "ui/listing/listing_cells.h"
#include "ui/listing/listing_requests.h"
#include "ui/listing/pane_rows.h"
#include "ui/menus/open_menus.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;

class RowInput : public ::testing::Test {
protected:
    TempFolder temp;
    ScopedEnv home{"HOME", (temp / "home").string()};
    ExplorerHarness h{temp / "data"};
    kelv::Entity<ExplorerView> view;

    std::string place(const std::vector<std::string>& files, const std::vector<std::string>& folders = {}) {
        temp.make_folder("place");
        for (const std::string& name : files) temp.write_file("place/" + name, "x");
        for (const std::string& name : folders) temp.make_folder("place/" + name);
        return (temp / "place").string();
    }
    kelv::WindowId window() const { return h.last_window; }
    kelv::Point centre(const std::string& id) {
        const std::optional<kelv::Bounds> bounds = h.t.bounds_of(window(), id);
        EXPECT_TRUE(bounds) << "no element " << id;
        return bounds ? bounds->center() : kelv::Point{};
    }
    void press(const kelv::Point& at, kelv::MouseButton button, int clicks = 1, kelv::Modifiers held = {}) {
        h.t.mouse_move(window(), at);
        h.t.mouse_down(window(), at, button, clicks, held);
        h.t.mouse_up(window(), at, button, clicks, held);
        h.t.run_until_parked();
    }
    std::vector<std::string> selected() {
        std::vector<std::string> names;
        for (const core::RowSnapshot& row : h.read(view).focused_pane().rows) {
            if (row.selected) names.emplace_back(std::get<core::Entry>(row.row).name());
        }
        return names;
    }
    std::optional<ContextMenuTarget::Kind> open_menu() {
        const std::optional<ContextMenu>& menu = h.read(view).menus->context_menu;
        return menu ? std::optional(menu->target.kind) : std::nullopt;
    }
    void close_menu() {
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_context_menu(v, cx); });
    }
};

TEST_F(RowInput, APressSelectsExtendsTogglesKeepsTheSelectionForADragOrOpens) {
    view = h.open(place({"a.txt", "b.txt", "c.txt"}, {"sub"}));
    ASSERT_EQ(h.row_names(view), (std::vector<std::string>{"sub", "a.txt", "b.txt", "c.txt"}));
    struct Press {
        const char* row;
        kelv::Modifiers held;
        int clicks;
        std::vector<std::string> selected;
    };
    const Press presses[] = {
        {"row:1", {}, 1, {"a.txt"}},
        {"row:3", {.shift = true}, 1, {"a.txt", "b.txt", "c.txt"}},
        // Control takes a selected row out of the selection and back in.
        {"row:2", {.control = true}, 1, {"a.txt", "c.txt"}},
        {"row:2", {.control = true}, 1, {"a.txt", "b.txt", "c.txt"}},
        {"row:0", {.control = true}, 1, {"sub", "a.txt", "b.txt", "c.txt"}},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(::testing::PrintToString(p.selected));
        press(centre(p.row), kelv::MouseButton::left, p.clicks, p.held);
        EXPECT_EQ(selected(), p.selected);
    }
    // A plain press on one of the selected rows keeps them all, for a drag;
    // its release without a drag narrows the selection to the row.
    h.t.mouse_move(window(), centre("row:2"));
    h.t.mouse_down(window(), centre("row:2"));
    EXPECT_EQ(selected(), (std::vector<std::string>{"sub", "a.txt", "b.txt", "c.txt"}));
    h.t.mouse_up(window(), centre("row:2"));
    EXPECT_EQ(selected(), (std::vector<std::string>{"b.txt"}));
    // A double press opens the row whatever is held.
    press(centre("row:0"), kelv::MouseButton::left, 2, {.shift = true});
    EXPECT_EQ(h.location(view), (temp / "place" / "sub").string());
}

TEST_F(RowInput, ARightPressOpensTheRowMenuOrTheBackgroundMenuInTheActivePaneAndNothingInAnother) {
    view = h.open(place({"a.txt", "b.txt", "c.txt"}));
    press(centre("row:0"), kelv::MouseButton::left);
    press(centre("row:1"), kelv::MouseButton::left, 1, {.shift = true});

    // On a row of the selection: the items menu alone, the selection kept.
    press(centre("row:1"), kelv::MouseButton::right);
    EXPECT_EQ(open_menu(), ContextMenuTarget::Items);
    EXPECT_EQ(selected(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_FALSE(h.read(view).menus->context_menu_opened) << "the pane's frame took the row's mark";
    close_menu();
    // On another row: that row alone.
    press(centre("row:2"), kelv::MouseButton::right);
    EXPECT_EQ(open_menu(), ContextMenuTarget::Items);
    EXPECT_EQ(selected(), (std::vector<std::string>{"c.txt"}));
    close_menu();

    // Below the rows: the folder's menu.
    const kelv::Bounds background = *h.t.bounds_of(window(), "listing-background");
    const kelv::Point empty{background.center().x, background.bottom() - 20};
    press(empty, kelv::MouseButton::right);
    EXPECT_EQ(open_menu(), ContextMenuTarget::Background);
    close_menu();

    // A pane without the focus opens nothing.
    h.dispatch(view, {core::ScreenCommand::SetLayout{core::PaneLayout::columns2}});
    const std::size_t other = 1 - h.read(view).screen.workspace.active_pane;
    press(centre("inactive-list:" + std::to_string(other)), kelv::MouseButton::right);
    EXPECT_EQ(open_menu(), std::nullopt);
}

TEST_F(RowInput, ADividerPressStartsAResizeAndADoublePressFitsTheColumn) {
    view = h.open(place({"a.txt", "b.txt"}));
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.sidebar_hidden = true;
        cx.notify();
    });
    h.dispatch(view, {core::ScreenCommand::ToggleColumn{core::ListColumn::version}});
    const auto edge = [&](core::ListColumn column) {
        return centre("column-resize:" + std::to_string(static_cast<int>(column)));
    };
    const auto width_of = [&](core::ListColumn column) { return h.read(view).screen.view_state.column_width(column); };

    h.t.mouse_down(window(), edge(core::ListColumn::size));
    EXPECT_EQ(focused_pane_listing(h.read(view)).column_resize.column, static_cast<std::uint8_t>(core::ListColumn::size));
    h.t.mouse_up(window(), edge(core::ListColumn::size));
    h.t.run_until_parked();

    // Plain files have no version: the title's width and the cell's room, at
    // least the column's minimum.
    const float title = h.t.app()
                            .text_system()
                            .layout(column_title(core::UiLanguage::English, core::ListColumn::version),
                                    kelv::FontSpec{.size = 12}, kelv::TextOptions{.wrap = false})
                            ->size()
                            .width;
    const double expected = std::max(std::ceil(double{title} + 15 + 32), core::min_column_width(core::ListColumn::version));
    press(edge(core::ListColumn::version), kelv::MouseButton::left, 1);
    press(edge(core::ListColumn::version), kelv::MouseButton::left, 2);
    EXPECT_EQ(width_of(core::ListColumn::version), expected);
    EXPECT_EQ(focused_pane_listing(h.read(view)).column_resize.column, no_column) << "the fit ends the resize its first press began";
    EXPECT_EQ(h.read(view).focused_pane().settings.sort_key, core::ListColumn::name) << "the presses did not sort";
    EXPECT_TRUE(h.read(view).screen.view_state.widths.contains(core::ListColumn::name)) << "the names were pinned first";

    // The names fit their longest, plus the icon's room.
    press(edge(core::ListColumn::name), kelv::MouseButton::left, 2);
    const double names = width_of(core::ListColumn::name);
    EXPECT_EQ(names, core::min_column_width(core::ListColumn::name)) << "two short names: the minimum";
}

TEST_F(RowInput, AFitMeasuresTheFirst3000RowsOnly) {
    std::vector<std::string> files;
    for (int i = 0; i < 3000; ++i) files.push_back("a report on the quarter, part " + std::to_string(10000 + i) + ".txt");
    const std::string long_name = "z" + std::string(200, 'w') + ".txt";
    view = h.open(place(files));
    const core::Screen& screen = h.read(view).screen;
    const auto fit = [&] {
        const PaneRows rows(h.read(view).screen, screen.workspace.active_pane);
        return fitted_column_width(h.t.app().text_system(), core::UiLanguage::English, rows, core::ListColumn::name, {});
    };
    const double first = fit();
    EXPECT_GT(first, core::min_column_width(core::ListColumn::name));
    temp.write_file("place/" + long_name, "x");
    h.dispatch(view, {core::ScreenCommand::Refresh{}});
    ASSERT_EQ(h.row_names(view).back(), long_name);
    EXPECT_EQ(fit(), first) << "row 3001 is not measured";
    h.dispatch(view, {core::ScreenCommand::SortBy{core::ListColumn::name}}); // descending: the long name first
    ASSERT_EQ(h.row_names(view).front(), long_name);
    EXPECT_GT(fit(), first + 500);
}

TEST_F(RowInput, AFitIsTheWidestRowAsShapedInEveryScript) {
    // Narrow letters in long names and wide ones in short names; joined,
    // combining and wide scripts.
    const std::vector<std::string> names = {
        std::string(60, 'i') + ".txt", std::string(22, 'W') + ".txt", "مرحبا بالعالم، هذا ملف طويل.txt",
        "한국어로 된 아주 긴 파일 이름입니다.txt", "e\u0301e\u0301e\u0301 cafe\u0301s re\u0301sume\u0301s.txt",
        "नमस्ते दुनिया की फ़ाइल.txt", "\U0001F468\u200D\U0001F469\u200D\U0001F467 family.txt", "ffi ffl fi fl office.txt"};
    view = h.open(place(names));
    kelv::TextSystem& text = h.t.app().text_system();
    float widest = 0;
    for (const std::string& name : names) {
        const auto shaped = text.layout(name, kelv::FontSpec{.size = 13}, kelv::TextOptions{.wrap = false});
        widest = std::max(widest, shaped->size().width);
    }
    const PaneRows rows(h.read(view).screen, h.read(view).screen.workspace.active_pane);
    ASSERT_EQ(rows.count(), names.size());
    EXPECT_EQ(fitted_column_width(text, core::UiLanguage::English, rows, core::ListColumn::name, {}),
              std::max(std::ceil(double{widest} + 76), core::min_column_width(core::ListColumn::name)));
}

TEST_F(RowInput, TheTileSizeButtonsStepByTenWithinTheLimits) {
    view = h.open(place({"a.txt"}));
    struct Step {
        double from;
        const char* button;
        double to;
    };
    for (const Step& s : {Step{255, "status:tile-larger", 260}, Step{95, "status:tile-smaller", 90},
                          Step{150, "status:tile-larger", 160}, Step{150, "status:tile-smaller", 140}}) {
        SCOPED_TRACE(s.to);
        h.dispatch(view, {core::ScreenCommand::SetTileSize{s.from, false}});
        h.t.click_id(window(), s.button);
        h.t.run_until_parked();
        EXPECT_EQ(h.read(view).focused_pane().settings.tile_size, s.to);
    }
    const std::filesystem::path saved = temp / "data" / "explorer" / "view-state.json";
    EXPECT_TRUE(std::filesystem::exists(saved)) << "a step is stored";
}

} // namespace
} // namespace vorna::ui
