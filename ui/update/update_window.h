// The update window's view: the versions, the updater's state, the release
// notes, the download's progress and its buttons, all computed from a fresh
// snapshot of the updater on every frame; the view keeps no updater state.
#pragma once

#include <cstdint>
#include <functional>

#include "core/text/ui_language.h"
#include "core/update/update_texts.h"
#include "kelv/app/app.h"
#include "uikit/palette.h"

namespace vorna::ui {

inline constexpr float update_window_width = 560;
inline constexpr float update_window_height = 250;
inline constexpr float update_window_height_with_notes = 470;

struct UpdateWindow {
    bool announce = false;
    std::uint8_t theme = 2; // 0 light, 1 dark, 2 the window's appearance
    core::UiLanguage language = core::UiLanguage::Korean;

    kelv::AnyElement render(kelv::Window& window, kelv::Context<UpdateWindow>& cx);
};

// What the buttons do, by their action codes.
struct UpdateWindowActions {
    std::function<void(std::uint8_t action, kelv::Window&, kelv::App&)> primary;
    std::function<void(std::uint8_t action, kelv::Window&, kelv::App&)> dismiss;
    std::function<void(kelv::App&)> download_page;
};

// The window's whole content for one set of texts.
kelv::AnyElement update_window_content(const core::UpdateWindowTexts& texts, const uikit::Palette& palette,
                                       UpdateWindowActions actions);

} // namespace vorna::ui
