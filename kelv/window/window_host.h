#pragma once
// What a window asks of the app that owns it. The app implements it, so the window needs
// nothing above its folder; listeners still receive the app itself.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "kelv/executor/executor.h"
#include "kelv/paint/paint_context.h"
#include "kelv/platform/action.h"
#include "kelv/platform/clipboard.h"
#include "kelv/platform/platform_types.h"
#include "kelv/window/keymap.h"

namespace kelv {

class Window;
struct Theme;

class WindowHost {
public:
    // Aborts debug and test builds when called off the main thread.
    virtual void check_main_thread(std::string_view what) const = 0;
    virtual ForegroundExecutor& foreground_executor() = 0;
    virtual TextSystem& text_system() = 0;
    // The theme global, or null when the program installed none.
    virtual const Theme* theme() = 0;
    virtual const AssetLoader& assets() const = 0;
    virtual Keymap& keymap() = 0;
    // Runs the app-level handler of an action no element on the focus path handled.
    virtual bool dispatch_global_action(const Action& action) = 0;
    // Delivers the notifies and events that listeners caused.
    virtual void flush_effects() = 0;
    // While a window draws, the entities its frame reads are noted in `reads`.
    virtual void begin_frame_reads(std::vector<uint64_t>* reads) = 0;
    // The open window with this id, if any.
    virtual Window* window(WindowId id) = 0;
    virtual void set_cursor_style(CursorStyle style) = 0;
    virtual void hide_cursor_until_mouse_moves() = 0;
    virtual std::optional<ClipboardItem> read_from_clipboard() = 0;
    virtual void write_to_clipboard(ClipboardItem item) = 0;

protected:
    ~WindowHost() = default;
};

}  // namespace kelv
