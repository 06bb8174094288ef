#include "ui/chrome/command_bar_labels.h"

#include <gtest/gtest.h>

namespace vorna::ui {
namespace {

using core::UiLanguage;

CommandBarLabels english(std::optional<std::string> copy_target) {
    core::PaneSnapshot pane;
    return command_bar_labels(UiLanguage::English, pane, std::move(copy_target), 0);
}

TEST(CommandBarFit, IconsOnlyNeedTheButtonsAndGapsAndEqualWidthFits) {
    struct Case {
        std::optional<std::string> copy_target;
        float width;
        bool fits;
    };
    const Case cases[] = {
        {"Documents", 667, true},
        {"Documents", 666.9f, false},
        {std::nullopt, 625, true},
        {std::nullopt, 624.9f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(command_bar_fits(english(c.copy_target), command_bar_icon_buttons, c.width, 2), c.fits)
            << c.width << (c.copy_target ? " with" : " without") << " a copy target";
    }
}

TEST(CommandBarFit, AnEmptyLabelStillCostsItsGapAndHangulCountsWide) {
    // Six labels shown at level 1, every one empty: 625 + 6 × 6.
    CommandBarLabels blank;
    EXPECT_TRUE(command_bar_fits(blank, command_bar_icon_buttons, 661, 1));
    EXPECT_FALSE(command_bar_fits(blank, command_bar_icon_buttons, 660.9f, 1));

    EXPECT_FLOAT_EQ(command_bar_text_width("Name"), 4 * 7.54f);
    EXPECT_FLOAT_EQ(command_bar_text_width("이름"), 2 * 13.0f);
    EXPECT_FLOAT_EQ(command_bar_text_width("Présentation : Größe"), 20 * 7.54f) << "accented Latin letters count narrow";
    EXPECT_FLOAT_EQ(command_bar_text_width("\xff"), 13.0f) << "a stray byte counts once";
    CommandBarLabels korean = blank, latin = blank;
    korean.sort_name = "가나다라";
    latin.sort_name = "abcd";
    const float latin_fit = 661 + 4 * 7.54f + 0.01f; // a hair over, for float rounding
    EXPECT_TRUE(command_bar_fits(latin, command_bar_icon_buttons, latin_fit, 1));
    EXPECT_FALSE(command_bar_fits(korean, command_bar_icon_buttons, latin_fit, 1));
}

TEST(CommandBarLabels, TheLevelFollowsTheWidthAndEachButtonShowsItsForm) {
    core::PaneSnapshot pane;
    pane.settings.mode = core::ViewMode::grouped;
    pane.settings.sort_key = core::ListColumn::size;

    // Before the first layout: the full labels.
    const CommandBarLabels full = command_bar_labels(UiLanguage::English, pane, "Music", 0);
    EXPECT_EQ(full.level, 0);
    EXPECT_EQ(full.shown(), (std::vector<std::string>{"New", "Sort: Size", "View: Grouped by Month", "Copy to 'Music'",
                                                      "Split View", "Info", "Storage"}));
    // Narrower: bare names and no copy label; then icons only.
    const CommandBarLabels compact = command_bar_labels(UiLanguage::English, pane, "Music", 1100);
    EXPECT_EQ(compact.level, 1);
    EXPECT_EQ(compact.shown(),
              (std::vector<std::string>{"New", "Size", "Grouped by Month", "Split View", "Info", "Storage"}));
    const CommandBarLabels icons = command_bar_labels(UiLanguage::English, pane, "Music", 700);
    EXPECT_EQ(icons.level, 2);
    EXPECT_TRUE(icons.shown().empty());
    EXPECT_FALSE(icons.sort());
    EXPECT_EQ(command_bar_labels(UiLanguage::English, pane, "Music", 100).level, 2) << "nothing fits";

    // One pane: no copy label at any width. Recent items sort by their last opening.
    pane.recent_order = true;
    const CommandBarLabels single = command_bar_labels(UiLanguage::English, pane, std::nullopt, 5000);
    EXPECT_EQ(single.level, 0);
    EXPECT_FALSE(single.copy_to());
    EXPECT_EQ(single.sort(), "Sort: Date Last Opened");
}

TEST(CommandBarLabels, CopyToTargetsTheNextPanesFolder) {
    const auto folder = [](std::string path) { return core::Location{core::Location::Folder{std::move(path)}}; };
    core::ExplorerWorkspace workspace = core::ExplorerWorkspace::make(folder("/a"));
    EXPECT_FALSE(copy_target_folder(workspace)) << "one pane";
    workspace.panes.push_back(workspace.panes.front());
    workspace.panes.back().tabs.front().history.entries = {folder("/b")};
    workspace.panes.push_back(workspace.panes.front());
    workspace.panes.back().tabs.front().history.entries = {core::Location{core::Location::Trash{}}};
    EXPECT_EQ(copy_target_folder(workspace), "/b");
    workspace.active_pane = 2;
    EXPECT_EQ(copy_target_folder(workspace), "/a") << "after the last pane comes the first";
    workspace.active_pane = 1;
    EXPECT_FALSE(copy_target_folder(workspace)) << "the Trash is no folder to copy into";
}

} // namespace
} // namespace vorna::ui
