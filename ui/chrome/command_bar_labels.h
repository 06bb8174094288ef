// The texts on the command bar's buttons. The bar shows full labels
// ("Sort: Name", "Copy to 'Documents'") when they fit, bare names when room is
// tight and icons alone below that. Whether a level fits is estimated from
// character counts and fixed button sizes rather than laid-out text, so the
// choice is known before the frame is drawn and scripted runs read the same
// labels the bar shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/screen/screen_snapshot.h"
#include "core/text/ui_language.h"
#include "core/workspace/workspace.h"

namespace vorna::ui {

// The cut, copy, paste, rename and trash buttons, which never show text.
inline constexpr unsigned command_bar_icon_buttons = 5;

struct CommandBarLabels {
    std::string sort_name;                  // the focused pane's sort key
    std::string view_name;                  // the focused pane's view mode
    std::optional<std::string> copy_target; // the other pane's folder name; none with one pane
    std::string new_label;                  // "New"
    std::string sort_template;              // "Sort: {name}"
    std::string view_template;              // "View: {name}"
    std::string copy_template;              // "Copy to '{name}'"
    std::string split_label;                // "Split View"
    std::string info_label;                 // "Info"
    std::string storage_label;              // "Storage"
    std::uint8_t level = 0;                 // 0 full, 1 compact, 2 or more icons only

    // What each button shows at `level`; none: its icon alone.
    std::optional<std::string> new_button() const;
    std::optional<std::string> sort() const;
    std::optional<std::string> view() const;
    std::optional<std::string> copy_to() const;
    std::optional<std::string> split() const;
    std::optional<std::string> info() const;
    std::optional<std::string> storage() const;
    // The shown labels in the bar's order, New first.
    std::vector<std::string> shown() const;
};

// 7.54 px for a Latin character (below U+0250, accented letters included),
// 13 px for any other.
float command_bar_text_width(std::string_view text);

// Whether the bar's buttons, with `button_count` icon buttons among them, fit
// into `available_width` at `level`.
bool command_bar_fits(const CommandBarLabels& labels, unsigned button_count, float available_width, std::uint8_t level);

// The labels for the focused pane in `language`, at the most verbose level
// that fits `available_width` (the bar's width as last laid out; 0 or less
// before the first layout, which gives full labels). `copy_target_name` is the
// other pane's folder as the bar names it.
CommandBarLabels command_bar_labels(core::UiLanguage language, const core::PaneSnapshot& pane,
                                    std::optional<std::string> copy_target_name, float available_width);

// The folder Copy to sends the selection into: the active tab's folder of the
// pane after the focused one (the first after the last); none with one pane
// or when that tab shows no folder.
std::optional<std::string> copy_target_folder(const core::ExplorerWorkspace& workspace);

} // namespace vorna::ui
