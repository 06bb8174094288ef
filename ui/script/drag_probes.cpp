#include "ui/script/drag_probes.h"

#include "ui/script/script_access.h"

namespace vorna::ui {

std::expected<void, std::string> dispatch_script_input(kelv::AsyncApp& app, kelv::WindowId window,
                                                       const kelv::InputEvent& event) {
    return update_script_window(app, window, [&](kelv::Window& target, kelv::App&) { (void)target.dispatch_event(event); });
}

std::expected<bool, std::string> script_drag_active(kelv::AsyncApp& app, kelv::WindowId window) {
    return update_script_window(app, window, [](kelv::Window& target, kelv::App&) { return target.has_active_drag(); });
}

} // namespace vorna::ui
