// The status bar at the foot of the main column: a child view of the explorer
// window, which hands it the focused pane before each frame and answers its
// `ChromeRequest`s; it keeps the tile-size slider's track and drag. Also the
// pieces worth reading alone: its counts line and the tile size the slider
// gives for a pointer position.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/screen/screen_snapshot.h"
#include "core/text/ui_language.h"
#include "kelv/app/app.h"
#include "ui/chrome/chrome_request.h"
#include "uikit/palette.h"

namespace vorna::ui {

inline constexpr double tile_size_step = 10;

// The view modes' buttons from left to right: columns, icons, list, details,
// grouped, gallery.
inline constexpr std::array<core::ViewMode, 6> status_view_mode_order = {
    core::ViewMode::columns, core::ViewMode::icons,   core::ViewMode::list,
    core::ViewMode::details, core::ViewMode::grouped, core::ViewMode::gallery};

// Where the slider's track was last laid out, and whether a drag is on.
struct TileSliderCell {
    float track_left = 0;
    float track_width = 0;
    bool dragging = false;
};

// The tile size (a whole number from 90 to 260) at pointer x over the track;
// none while the track has no width (not laid out yet).
std::optional<double> tile_size_at(float x, float track_left, float track_width);

// The size after the buttons beside the slider: `steps` of `tile_size_step`
// from the current size, kept within the tile limits.
double stepped_tile_size(double current, std::int32_t steps);

// "{n} items", and " · {n} selected" (with the size when known).
std::string status_counts_text(core::UiLanguage language, const core::PaneSnapshot& pane);

struct StatusBarView {
    using Cx = kelv::Context<StatusBarView>;

    // What the window hands its status bar before each frame.
    struct Inputs {
        core::UiLanguage language = core::UiLanguage::Korean;
        uikit::Palette palette = uikit::Palette::for_mode(false);
        core::PaneSnapshot pane; // the focused pane's, without its rows
        bool storage_view = false;
        std::optional<std::string> index_line; // how far the content index has come
    };

    Inputs inputs;
    std::shared_ptr<TileSliderCell> tile_slider = std::make_shared<TileSliderCell>();

    kelv::AnyElement render(kelv::Window& window, Cx& cx);
    // The slider's tile size at pointer x; `persist` when the drag ends.
    void set_tile_size(float x, bool persist, Cx& cx);
    // The minus (-1) and plus (+1) buttons and the slider's accessibility
    // decrement and increment: the focused pane's size, stored.
    void step_tile_size(std::int32_t steps, Cx& cx);
};

} // namespace vorna::ui
