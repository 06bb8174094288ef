#include "kelv/layout/element_tree.h"

#include <algorithm>
#include <atomic>

namespace kelv {

namespace {
std::atomic<uint64_t> next_focus_id{1};
}  // namespace

FocusHandle::FocusHandle() : id_(std::make_shared<uint64_t>(next_focus_id++)) {}

bool Interactivity::wants_hitbox() const {
    return !mouse_down.empty() || !mouse_up.empty() || !mouse_move.empty() || !scroll_wheel.empty() ||
           !click.empty() || !hover.empty() || hover_style || active_style || occlude || window_drag_area ||
           scroll || drag_payload || !drop.empty() || drop_paths || drop_paths_hover || drag_over_paths_style || focus;
}

bool Interactivity::clicks_with(MouseButton button) const {
    return std::ranges::any_of(click, [button](const ClickListener& c) { return c.button == button; });
}

Size Element::measure(std::optional<float>, LayoutContext&) { return {}; }

}  // namespace kelv
