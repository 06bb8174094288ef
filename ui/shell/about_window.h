// The About window (product, version and build, Close) and the plain message
// window used when no explorer window is open to show a message. At most one
// About window exists; message windows are independent.
#pragma once

#include <optional>
#include <string>

#include "core/text/ui_language.h"
#include "kelv/app/app.h"
#include "uikit/palette.h"

namespace vorna::ui {

inline constexpr std::string_view about_app_id = "net.quorvantelis.vorna.about";

struct AboutWindow {
    std::string body;
    std::string title;
    std::string heading;
    std::optional<std::string> note;
    uikit::Palette palette;
    bool tracked = false; // the About form: its Close clears the record in AboutHost
    core::UiLanguage language = core::UiLanguage::Korean;

    kelv::AnyElement render(kelv::Window& window, kelv::Context<AboutWindow>& cx);
};

// Application global: the open About window and the language of the About
// window and of the Settings request.
struct AboutHost {
    struct Record {
        kelv::WindowId window;
        kelv::WeakEntity<AboutWindow> view;
    };
    std::optional<Record> about;
    core::UiLanguage language = core::UiLanguage::Korean;
};

// Raises the open About window, or opens one. Nothing without AboutHost.
void open_about_window(kelv::App& app);

// A message window with the About window's look (420 × 140, not tracked).
void open_message_window(kelv::App& app, std::string title, std::string message);

} // namespace vorna::ui
