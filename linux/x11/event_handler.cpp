// X11Client::handle_event: every X11 event the client reads ends here and is
// turned into kelv input for one window, or into window and client state.
#include <xcb/sync.h>
#include <xcb/xinput.h>
#include "linux/platform/file_url.h"
#include "linux/x11/xkb_protocol.h"
#include <xkbcommon/xkbcommon-x11.h>

#include <array>

#include <fmt/format.h>

#include "base/utf8.h"
#include "linux/log/log.h"
#include "linux/x11/client.h"
#include "linux/x11/xdnd.h"

namespace kelv::linux_platform {
namespace {

float fixed1616(std::int32_t value) { return static_cast<float>(value) / 65536.0f; }

bool is_modifier_or_group_keysym(xkb_keysym_t keysym) {
    return (keysym >= 0xfe01 && keysym <= 0xfe13) || keysym == 0xff7e || keysym == 0xff7f ||
           (keysym >= 0xffe1 && keysym <= 0xffee);
}

} // namespace

void X11Client::deliver(xcb_window_t id, kelv::InputEvent event) {
    if (auto target = window(id)) {
        target->handle_input(std::move(event));
    }
}

void X11Client::handle_event(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7f;
    if (is_x11_error(event)) {
        log(LogLevel::error, x11_client_log_target,
            "X11 request failed: " + describe_x11_error(reinterpret_cast<const xcb_generic_error_t&>(event)));
        return;
    }
    if (extensions_.xkb_first_event != 0 && type == extensions_.xkb_first_event) {
        handle_xkb_event(event);
        return;
    }
    switch (type) {
    case XCB_KEY_PRESS: handle_key(reinterpret_cast<const xcb_key_press_event_t&>(event), true); return;
    case XCB_KEY_RELEASE: handle_key(reinterpret_cast<const xcb_key_press_event_t&>(event), false); return;
    case XCB_GE_GENERIC: {
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (generic.extension == extensions_.xinput_opcode) {
            handle_xinput_event(generic);
        }
        return;
    }
    case XCB_FOCUS_IN: {
        const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(event);
        if (auto target = window(focus.event)) {
            keyboard_focus_ = focus.event;
            target->set_active(true);
            if (xim_client_ && xim_handler_) {
                xim_handler_->window = focus.event;
                enable_ime();
            }
        }
        return;
    }
    case XCB_FOCUS_OUT: {
        const auto& focus = reinterpret_cast<const xcb_focus_out_event_t&>(event);
        auto target = window(focus.event);
        if (!target) {
            return;
        }
        target->set_active(false);
        reset_all_scroll_positions(scroll_devices_);
        if (keyboard_focus_ == focus.event) {
            keyboard_focus_.reset();
        }
        if (xkb_compose_state* compose = compose_.if_ready()) {
            xkb_compose_state_reset(compose);
        }
        pending_compose_text_.reset();
        reset_ime();
        // Uncommitted pre-edit text goes with the focus.
        if (!target->blocked_by_modal_child() && target->input_handler) {
            if (auto marked = target->input_handler->marked_text_range()) {
                target->input_handler->replace_text_in_range(*marked, "");
            }
        }
        return;
    }
    case XCB_CONFIGURE_NOTIFY: handle_configure(reinterpret_cast<const xcb_configure_notify_event_t&>(event)); return;
    case XCB_MAP_NOTIFY:
        set_visibility(reinterpret_cast<const xcb_map_notify_event_t&>(event).window, true, std::nullopt);
        return;
    case XCB_UNMAP_NOTIFY:
        set_visibility(reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window, false, std::nullopt);
        return;
    case XCB_VISIBILITY_NOTIFY: {
        const auto& visibility = reinterpret_cast<const xcb_visibility_notify_event_t&>(event);
        set_visibility(visibility.window, std::nullopt, visibility.state);
        return;
    }
    case XCB_PROPERTY_NOTIFY: handle_property(reinterpret_cast<const xcb_property_notify_event_t&>(event)); return;
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (!handle_xdnd_source_message(message)) {
            handle_client_message(message);
        }
        return;
    }
    case XCB_DESTROY_NOTIFY: handle_destroy(reinterpret_cast<const xcb_destroy_notify_event_t&>(event)); return;
    case XCB_SELECTION_NOTIFY:
        handle_selection_notify(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
        return;
    case XCB_SELECTION_REQUEST: {
        // CLIPBOARD and PRIMARY are served by the clipboard's own connection.
        const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(event);
        if (request.selection == atoms_.XdndSelection) {
            answer_xdnd_selection_request(request);
        }
        return;
    }
    default: return;
    }
}

void X11Client::handle_key(const xcb_key_press_event_t& event, bool press) {
    auto target = window(event.event);
    if (!target) {
        return;
    }
    modifiers_ = modifiers_from_state(event.state);
    // A scratch state with the event's own modifiers: the client's state may
    // already be ahead of (or behind) this event.
    xkb_keymap* keymap = xkb_state_get_keymap(xkb_state_.get());
    XkbState scratch(xkb_state_new(keymap));
    if (!scratch) {
        return;
    }
    const auto latched = xkb_state_serialize_mods(xkb_state_.get(), XKB_STATE_MODS_LATCHED);
    const auto locked = xkb_state_serialize_mods(xkb_state_.get(), XKB_STATE_MODS_LOCKED);
    xkb_state_update_mask(scratch.get(), event.state & ~(latched | locked), latched, locked,
                          xkb_state_serialize_layout(xkb_state_.get(), XKB_STATE_LAYOUT_DEPRESSED),
                          xkb_state_serialize_layout(xkb_state_.get(), XKB_STATE_LAYOUT_LATCHED),
                          xkb_state_serialize_layout(xkb_state_.get(), XKB_STATE_LAYOUT_LOCKED));
    kelv::Keystroke keystroke = keystroke_from_xkb_state(scratch.get(), modifiers_, event.detail);
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(scratch.get(), event.detail);
    if (is_modifier_or_group_keysym(keysym)) {
        return;
    }
    if (!press) {
        target->handle_input(kelv::KeyUpEvent{std::move(keystroke)});
        return;
    }
    if (xkb_compose_state* compose = compose_.get()) {
        const auto step = feed_compose(compose, keysym, keystroke, pending_compose_text_);
        if (step.insert) {
            target->commit_text(*step.insert);
        }
        if (step.marked) {
            target->set_preedit(*step.marked);
        }
    }
    target->handle_input(kelv::KeyDownEvent{std::move(keystroke), false, false});
}

void X11Client::handle_xkb_event(const xcb_generic_event_t& event) {
    const std::uint8_t kind = event.pad0;
    if (kind == XCB_XKB_MAP_NOTIFY || kind == XCB_XKB_NEW_KEYBOARD_NOTIFY) {
        rebuild_keymap();
        update_keyboard_layout();
        return;
    }
    if (kind != XCB_XKB_STATE_NOTIFY) {
        return;
    }
    const auto& state = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
    const auto previous_layout = xkb_state_serialize_layout(xkb_state_.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    xkb_state_update_mask(xkb_state_.get(), state.baseMods, state.latchedMods, state.lockedMods,
                          static_cast<xkb_layout_index_t>(state.baseGroup),
                          static_cast<xkb_layout_index_t>(state.latchedGroup), state.lockedGroup);
    const auto [modifiers, capslock] = xkb_modifiers(xkb_state_.get());
    if ((modifiers != reported_modifiers_ || capslock != reported_capslock_) && keyboard_focus_) {
        modifiers_ = reported_modifiers_ = modifiers;
        capslock_ = reported_capslock_ = capslock;
        deliver(*keyboard_focus_, kelv::ModifiersChangedEvent{modifiers, capslock});
    }
    if (state.group != previous_layout) {
        update_keyboard_layout();
    }
}

void X11Client::rebuild_keymap() {
    XkbKeymap keymap(
        xkb_x11_keymap_new_from_device(xkb_context_.get(), connection_.get(), keyboard_device_, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return;
    }
    XkbState state(xkb_x11_state_new_from_device(keymap.get(), connection_.get(), keyboard_device_));
    if (state) {
        xkb_state_ = std::move(state);
    }
}

void X11Client::update_keyboard_layout() {
    auto name = xkb_layout_name(xkb_state_.get());
    if (name == layout_name_) {
        return;
    }
    layout_name_ = std::move(name);
    auto common = common_;
    invoke_stored_callback(common->on_keyboard_layout_changed);
}

void X11Client::handle_xinput_event(const xcb_ge_generic_event_t& generic) {
    switch (generic.event_type) {
    case XCB_INPUT_BUTTON_PRESS: {
        const auto& event = reinterpret_cast<const xcb_input_button_press_event_t&>(generic);
        last_input_time_ = event.time; // a drag started by this press owns XdndSelection from then on
        auto target = window(event.event);
        if (!target) {
            return;
        }
        modifiers_ = modifiers_from_state(event.mods.effective);
        if (pending_compose_text_) {
            auto text = std::exchange(pending_compose_text_, std::nullopt);
            if (xkb_compose_state* compose = compose_.if_ready()) {
                xkb_compose_state_reset(compose);
            }
            target->commit_text(*text);
        }
        // A click ends the composition before the click lands, so the pre-edit
        // text does not follow the caret somewhere else.
        if (composing_) {
            reset_ime();
            target->clear_preedit();
        }
        const kelv::Point position{fixed1616(event.event_x) / scale_factor_, fixed1616(event.event_y) / scale_factor_};
        if (auto button = mouse_button_from_xi(event.detail)) {
            // The server's time of the press, not the time it is handled: a
            // slow frame between the two presses of a double click must not split it.
            const auto pressed_at = std::chrono::steady_clock::time_point(std::chrono::milliseconds(event.time));
            const int count = clicks_.press(*button, position, pressed_at);
            target->handle_input(kelv::MouseDownEvent{*button, position, modifiers_, count, false});
        } else if (event.detail >= 4 && event.detail <= 7) {
            // Emulated wheel presses repeat what the smooth-scroll valuators already told.
            if ((event.flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED) != 0) {
                return;
            }
            const auto delta = wheel_button_delta(event.detail, modifiers_.shift);
            target->handle_input(kelv::ScrollWheelEvent{position, kelv::ScrollDelta::lines(delta.x, delta.y),
                                                        modifiers_, kelv::TouchPhase::moved});
        } else {
            log(LogLevel::error, x11_client_log_target, fmt::format("Unknown x11 button: {}", event.detail));
        }
        return;
    }
    case XCB_INPUT_BUTTON_RELEASE: {
        const auto& event = reinterpret_cast<const xcb_input_button_release_event_t&>(generic);
        last_input_time_ = event.time;
        if (drag_ && drag_->phase == XdndPhase::Dragging && event.event == drag_->source_window && event.detail == 1) {
            handle_drag_release(event.time);
            return;
        }
        auto target = window(event.event);
        if (!target) {
            return;
        }
        modifiers_ = modifiers_from_state(event.mods.effective);
        if (auto button = mouse_button_from_xi(event.detail)) {
            const kelv::Point position{fixed1616(event.event_x) / scale_factor_, fixed1616(event.event_y) / scale_factor_};
            target->handle_input(kelv::MouseUpEvent{*button, position, modifiers_, clicks_.count});
        }
        return;
    }
    case XCB_INPUT_MOTION: {
        const auto& event = reinterpret_cast<const xcb_input_motion_event_t&>(generic);
        last_input_time_ = event.time;
        if (drag_ && drag_->phase == XdndPhase::Dragging && event.event == drag_->source_window) {
            update_drag_position(static_cast<std::int16_t>(event.root_x >> 16),
                                 static_cast<std::int16_t>(event.root_y >> 16), event.time);
            return;
        }
        auto target = window(event.event);
        if (!target) {
            return;
        }
        restore_cursor_after_hide();
        modifiers_ = modifiers_from_state(event.mods.effective);
        const kelv::Point position{fixed1616(event.event_x) / scale_factor_, fixed1616(event.event_y) / scale_factor_};
        std::span<const std::uint32_t> buttons(xcb_input_button_press_button_mask(&event),
                                               static_cast<std::size_t>(xcb_input_button_press_button_mask_length(&event)));
        std::span<const std::uint32_t> valuators(
            xcb_input_button_press_valuator_mask(&event),
            static_cast<std::size_t>(xcb_input_button_press_valuator_mask_length(&event)));
        const bool moved = !valuators.empty() && (valuators[0] & 0x3) != 0;
        if (moved) {
            target->handle_input(kelv::MouseMoveEvent{position, pressed_button_from_mask(buttons), modifiers_});
        }
        auto device = scroll_devices_.find(event.sourceid);
        if (device == scroll_devices_.end()) {
            return;
        }
        std::span<const xcb_input_fp3232_t> values(
            xcb_input_button_press_axisvalues(&event),
            static_cast<std::size_t>(xcb_input_button_press_axisvalues_length(&event)));
        if (auto delta = scroll_delta(device->second, valuators, values)) {
            const auto lines = modifiers_.shift ? kelv::ScrollDelta::lines(delta->y, 0)
                                                : kelv::ScrollDelta::lines(delta->x, delta->y);
            if (auto still = window(event.event)) {
                still->handle_input(kelv::ScrollWheelEvent{position, lines, modifiers_, kelv::TouchPhase::moved});
            }
        }
        return;
    }
    case XCB_INPUT_ENTER:
    case XCB_INPUT_LEAVE: {
        const auto& event = reinterpret_cast<const xcb_input_enter_event_t&>(generic);
        if (event.mode != XCB_INPUT_NOTIFY_MODE_NORMAL) {
            return;
        }
        if (generic.event_type == XCB_INPUT_ENTER) {
            if (auto target = window(event.event)) {
                mouse_focus_ = event.event;
                target->set_hovered(true);
            }
            return;
        }
        reset_all_scroll_positions(scroll_devices_);
        mouse_focus_.reset();
        modifiers_ = modifiers_from_state(event.mods.effective);
        std::span<const std::uint32_t> buttons(xcb_input_enter_buttons(&event),
                                               static_cast<std::size_t>(xcb_input_enter_buttons_length(&event)));
        auto target = window(event.event);
        if (!target) {
            return;
        }
        const kelv::Point position{fixed1616(event.event_x) / scale_factor_, fixed1616(event.event_y) / scale_factor_};
        target->handle_input(kelv::MouseExitEvent{position, pressed_button_from_mask(buttons), modifiers_});
        target->set_hovered(false);
        return;
    }
    case XCB_INPUT_GESTURE_PINCH_BEGIN:
    case XCB_INPUT_GESTURE_PINCH_UPDATE:
    case XCB_INPUT_GESTURE_PINCH_END: {
        const auto& event = reinterpret_cast<const xcb_input_gesture_pinch_begin_event_t&>(generic);
        auto target = window(event.event);
        if (!target) {
            return;
        }
        modifiers_ = modifiers_from_state(event.mods.effective);
        const kelv::Point position{fixed1616(event.event_x) / scale_factor_, fixed1616(event.event_y) / scale_factor_};
        kelv::PinchEvent pinch{position, 0.0f, modifiers_, kelv::TouchPhase::moved};
        if (generic.event_type == XCB_INPUT_GESTURE_PINCH_UPDATE) {
            const float scale = fixed1616(event.scale);
            pinch.delta = scale - std::exchange(last_pinch_scale_, scale);
        } else {
            last_pinch_scale_ = 1.0f;
            pinch.phase = generic.event_type == XCB_INPUT_GESTURE_PINCH_BEGIN ? kelv::TouchPhase::started
                                                                              : kelv::TouchPhase::ended;
        }
        target->handle_input(pinch);
        return;
    }
    case XCB_INPUT_DEVICE_CHANGED: {
        const auto& event = reinterpret_cast<const xcb_input_device_changed_event_t&>(generic);
        if (auto device = scroll_devices_.find(event.sourceid); device != scroll_devices_.end()) {
            ScrollDevices one{{device->first, device->second}};
            reset_all_scroll_positions(one);
            device->second = one.begin()->second;
        }
        return;
    }
    case XCB_INPUT_HIERARCHY: {
        const auto& event = reinterpret_cast<const xcb_input_hierarchy_event_t&>(generic);
        const auto* infos = xcb_input_hierarchy_infos(&event);
        for (int i = 0; i < xcb_input_hierarchy_infos_length(&event); ++i) {
            if (infos[i].type == XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER) {
                scroll_devices_.erase(infos[i].deviceid);
            }
        }
        if (auto devices = query_pointer_device_states(connection_.get(), scroll_devices_)) {
            scroll_devices_ = std::move(*devices);
        }
        return;
    }
    default: return;
    }
}

void X11Client::handle_configure(const xcb_configure_notify_event_t& event) {
    auto target = window(event.window);
    if (!target) {
        return;
    }
    const kelv::Size size{static_cast<float>(event.width) / target->scale_factor,
                          static_cast<float>(event.height) / target->scale_factor};
    const bool resized = size != target->bounds.size;
    target->bounds.size = size;
    if (!resized) {
        target->bounds.origin = {static_cast<float>(event.x) / target->scale_factor,
                                 static_cast<float>(event.y) / target->scale_factor};
    }
    auto geometry = x11_reply(connection_.get(), xcb_get_geometry(connection_.get(), event.window), xcb_get_geometry_reply,
                              "X11 GetGeometry failed.");
    if (!geometry) {
        log(LogLevel::error, x11_window_log_target, geometry.error().context("X11: Failed to set window bounds").chain());
        return;
    }
    if (target->sync_request_pending) {
        target->sync_request_pending = false;
        const std::int64_t value = target->last_sync_request;
        xcb_sync_int64_t counter_value{static_cast<std::int32_t>(value >> 32), static_cast<std::uint32_t>(value)};
        auto set = check_x11_request(connection_.get(),
                                     xcb_sync_set_counter_checked(connection_.get(), target->sync_counter, counter_value),
                                     "X11 sync SetCounter failed.");
        if (!set) {
            log(LogLevel::error, x11_window_log_target, set.error().context("X11: Failed to set window bounds").chain());
            return;
        }
    }
    target->report_resize();
    if (!resized) {
        // Moves change nothing kelv draws; the window-state callback hears of them.
        invoke_stored_callback(target->callbacks.window_state);
    }
}

void X11Client::handle_property(const xcb_property_notify_event_t& event) {
    if (event.atom == atoms_.XDND_DATA || event.atom == atoms_.XDND_DATA_SPARE) {
        // A chunk of an abandoned list may still come to the other property.
        if (event.atom == drop_data_property() && event.state == XCB_PROPERTY_NEW_VALUE && drop_target_.incoming &&
            drop_target_.incoming->awaits_chunks()) {
            receive_drop_data(event.window, drop_target_.incoming->take_chunk(connection_.get(), event.window, event.atom));
        }
        return;
    }
    auto target = window(event.window);
    if (!target || event.atom != atoms_._NET_WM_STATE) {
        return;
    }
    const bool was_fullscreen = target->fullscreen;
    if (auto reloaded = target->reload_wm_state(); !reloaded) {
        log(LogLevel::error, x11_window_log_target, reloaded.error().context("X11: Failed to handle property notify").chain());
        return;
    }
    if (target->fullscreen != was_fullscreen) {
        target->report_resize();
    }
}

void X11Client::handle_client_message(const xcb_client_message_event_t& event) {
    auto target = window(event.window);
    if (!target || event.format != 32) {
        return;
    }
    const auto& data = event.data.data32;
    if (data[0] == atoms_.WM_DELETE_WINDOW) {
        if (target->should_close()) {
            target->close_with_children();
        }
        return;
    }
    if (data[0] == atoms_._NET_WM_SYNC_REQUEST) {
        target->last_sync_request =
            static_cast<std::int64_t>((static_cast<std::uint64_t>(data[3]) << 32) | static_cast<std::uint64_t>(data[2]));
        target->sync_request_pending = true;
    }
    if (event.type == atoms_.XdndEnter) {
        // A new drag: a drop still waiting for the last drag's list is not
        // taken, and nothing of that list may become this drag's.
        if (drop_target_.dropped_on) {
            finish_drop(*drop_target_.dropped_on, false);
        }
        reset_drop_target();
        drop_target_.source = data[0];
        if ((data[1] & 1) != 0) {
            drop_target_.type = xdnd_type_from_type_list(connection_.get(), atoms_, data[0]);
        } else {
            for (int i = 2; i <= 4; ++i) {
                if (is_accepted_xdnd_type(atoms_, data[i])) {
                    drop_target_.type = data[i];
                    break;
                }
            }
        }
    } else if ((event.type == atoms_.XdndLeave || event.type == atoms_.XdndPosition || event.type == atoms_.XdndDrop) &&
               data[0] != drop_target_.source) {
        // A late message of an earlier drag says nothing of this one.
        return;
    } else if (event.type == atoms_.XdndLeave) {
        if (drop_target_.dropped_on) {
            finish_drop(*drop_target_.dropped_on, false); // the source stopped waiting for its drop
            return;
        }
        target->handle_input(kelv::FileDropEvent{kelv::FileDropEvent::Pending{drop_target_.position}});
        target->handle_input(kelv::FileDropEvent{kelv::FileDropEvent::Exited{}});
        reset_drop_target();
    } else if (event.type == atoms_.XdndPosition) {
        // The source says where the drop would land, in root coordinates; the
        // core pointer need not be there (another seat, a scripted source).
        const auto root_x = static_cast<std::int16_t>(data[2] >> 16);
        const auto root_y = static_cast<std::int16_t>(data[2] & 0xFFFF);
        auto translated = x11_reply(
            connection_.get(), xcb_translate_coordinates(connection_.get(), root_window(), event.window, root_x, root_y),
            xcb_translate_coordinates_reply, "X11 TranslateCoordinates failed.");
        if (translated) {
            drop_target_.position = {static_cast<float>((*translated)->dst_x) / scale_factor_,
                                     static_cast<float>((*translated)->dst_y) / scale_factor_};
        }
        // A second conversion would start the source's chunks of the list again.
        if (!drop_target_.data_requested && !drop_target_.answer_awaited && !drop_target_.incoming &&
            !drop_target_.dropped_on && drop_target_.type != 0) {
            auto converted = check_x11_request(
                connection_.get(),
                xcb_convert_selection_checked(connection_.get(), event.window, atoms_.XdndSelection, drop_target_.type,
                                              drop_data_property(), data[3]),
                "Failed to convert selection for drag and drop");
            if (!converted) {
                log(LogLevel::error, x11_client_log_target, converted.error().chain());
            }
            drop_target_.answer_awaited = converted.has_value();
        }
        xdnd_send_status(connection_.get(), atoms_, event.window, data[0], data[4],
                         drop_target_.type == atoms_.TextUriList);
        target->handle_input(kelv::FileDropEvent{kelv::FileDropEvent::Pending{drop_target_.position}});
    } else if (event.type == atoms_.XdndDrop) {
        if (drop_target_.dropped_on) {
            return; // dropped once already, waiting for the list
        }
        if (!drop_target_.answer_awaited && !drop_target_.incoming) {
            finish_drop(event.window, drop_target_.has_paths);
            return;
        }
        // The list is still on its way: the drop waits for it, and for as
        // long as the source is there to send it. A window of ours hears of
        // its own end already, and its event mask is not ours to replace.
        drop_target_.dropped_on = event.window;
        if (!window(drop_target_.source)) {
            const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            auto watched = check_x11_request(connection_.get(),
                                             xcb_change_window_attributes_checked(
                                                 connection_.get(), drop_target_.source, XCB_CW_EVENT_MASK, &events),
                                             "Failed to watch the drop source");
            if (!watched) {
                log(LogLevel::debug, x11_client_log_target, watched.error().chain());
                finish_drop(event.window, false, false);
                return;
            }
            drop_target_.watching_source = true;
        }
    }
}

void X11Client::handle_destroy(const xcb_destroy_notify_event_t& event) {
    if (drop_target_.dropped_on && drop_target_.source != 0 && event.window == drop_target_.source) {
        finish_drop(*drop_target_.dropped_on, false, false);
    }
}

void X11Client::finish_drop(xcb_window_t ours, bool taken, bool source_alive) {
    const xcb_window_t source = drop_target_.source;
    const kelv::Point position = drop_target_.position;
    const bool watched = drop_target_.watching_source;
    reset_drop_target();
    if (watched && source_alive) {
        // The other program's window is not ours to keep hearing of.
        const std::uint32_t events = XCB_EVENT_MASK_NO_EVENT;
        auto unwatched = check_x11_request(
            connection_.get(),
            xcb_change_window_attributes_checked(connection_.get(), source, XCB_CW_EVENT_MASK, &events),
            "Failed to stop watching the drop source");
        if (!unwatched) log(LogLevel::debug, x11_client_log_target, unwatched.error().chain());
    }
    if (auto target = window(ours)) {
        target->handle_input(kelv::FileDropEvent{kelv::FileDropEvent::Submitted{position}});
    }
    if (source_alive && source != 0) {
        xdnd_send_finished(connection_.get(), atoms_, ours, source, taken);
    }
}

void X11Client::reset_drop_target() {
    if (drop_target_.answer_awaited || drop_target_.incoming) {
        spare_drop_property_ = !spare_drop_property_;
    }
    drop_target_ = {};
}

void X11Client::handle_selection_notify(const xcb_selection_notify_event_t& event) {
    // An answer to a conversion of a drag that is over is not this drag's list.
    if (!window(event.requestor) || event.selection != atoms_.XdndSelection || !drop_target_.answer_awaited ||
        (event.property != XCB_NONE && event.property != drop_data_property())) {
        return;
    }
    drop_target_.answer_awaited = false;
    if (event.property == XCB_NONE) {
        // Refused: a later position asks again, a drop that waited ends untaken.
        if (drop_target_.dropped_on) {
            finish_drop(*drop_target_.dropped_on, false);
        }
        return;
    }
    // The whole list, however long: a list cut short would end in a wrong
    // path, possibly that of an existing folder.
    SelectionReceiver& receiver = drop_target_.incoming.emplace(atoms_.INCR, drop_target_.type);
    receive_drop_data(event.requestor, receiver.take_answer(connection_.get(), event.requestor, event.property));
}

void X11Client::receive_drop_data(xcb_window_t window_id,
                                  std::expected<std::optional<SelectionData>, ClipboardError> data) {
    if (data && !*data) {
        return; // chunks follow
    }
    drop_target_.incoming.reset();
    const std::optional<xcb_window_t> dropped_on = drop_target_.dropped_on;
    auto target = window(window_id);
    std::vector<std::filesystem::path> paths;
    bool usable = false;
    if (!data) {
        log(LogLevel::error, x11_client_log_target, "Failed to get XDND_DATA: " + data.error().text());
    } else {
        const std::vector<std::uint8_t>& bytes = (*data)->bytes;
        const std::string text(bytes.begin(), bytes.end());
        usable = vorna::base::is_valid_utf8(text);
        if (usable) {
            paths = paths_from_uri_list(text, x11_client_log_target);
        }
    }
    if (target && usable) {
        drop_target_.data_requested = true;
        drop_target_.has_paths = !paths.empty();
        target->handle_input(kelv::FileDropEvent{kelv::FileDropEvent::Entered{drop_target_.position, std::move(paths)}});
    }
    // A drop that waited for the list is made now, or ends untaken when the
    // list could not be had.
    if (dropped_on && drop_target_.dropped_on == dropped_on) {
        finish_drop(*dropped_on, usable && drop_target_.has_paths);
    }
}

} // namespace kelv::linux_platform
