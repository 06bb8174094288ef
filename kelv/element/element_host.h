#pragma once
// What elements ask of the window that shows them. The window implements it, so elements
// that behave on their own (text inputs, anchored overlays) need nothing above their folder.

#include <memory>
#include <optional>
#include <vector>

#include "kelv/layout/element_tree.h"
#include "kelv/platform/clipboard.h"
#include "kelv/platform/platform_window.h"

namespace kelv {

class TextSystem;
struct Theme;

// An element that takes pointer input, with its bounds clipped to the scrolling and hidden
// boxes around it.
struct Hitbox {
    Element* element;
    Bounds bounds;
};

class ElementHost {
public:
    virtual Window& window() = 0;
    virtual App& app() = 0;
    virtual Size viewport_size() const = 0;
    // Marks the window for redrawing at the next frame request.
    virtual void refresh() = 0;
    // Ends the dispatch of the event being handled after the current listener.
    virtual void stop_propagation() = 0;
    // The elements that took pointer input in the last frame.
    virtual const std::vector<Hitbox>& hitboxes() const = 0;
    virtual PlatformWindow& platform_window() = 0;
    // Text input elements install the platform's input-method handler while focused.
    virtual void set_text_input_handler(std::unique_ptr<TextInputHandler> handler) = 0;
    virtual TextSystem& text_system() = 0;
    // The app's theme, or null when the program installed none.
    virtual const Theme* theme() = 0;
    virtual std::optional<ClipboardItem> read_from_clipboard() = 0;
    virtual void write_to_clipboard(ClipboardItem item) = 0;
    // Typing hides the pointer; the platform shows it again when the mouse moves.
    virtual void hide_cursor_until_mouse_moves() = 0;

protected:
    ~ElementHost() = default;
};

// The host behind a window, for listeners (they receive the window).
ElementHost& element_host(Window& window);

}  // namespace kelv
