#include "linux/x11/pointer.h"

#include <cmath>

#include "linux/log/log.h"
#include "linux/x11/connection.h"

namespace kelv::linux_platform {

kelv::Modifiers modifiers_from_state(std::uint32_t mask) {
    return {.control = (mask & 0x4) != 0, .alt = (mask & 0x8) != 0, .shift = (mask & 0x1) != 0,
            .platform = (mask & 0x40) != 0, .function = false};
}

std::optional<kelv::MouseButton> mouse_button_from_xi(std::uint32_t detail) {
    switch (detail) {
    case 1: return kelv::MouseButton::left;
    case 2: return kelv::MouseButton::middle;
    case 3: return kelv::MouseButton::right;
    case 8: return kelv::MouseButton::back;
    case 9: return kelv::MouseButton::forward;
    default: return std::nullopt;
    }
}

std::optional<kelv::MouseButton> pressed_button_from_mask(std::span<const std::uint32_t> buttons) {
    if (buttons.empty()) {
        return std::nullopt;
    }
    const std::uint32_t word = buttons[0];
    if ((word & (1u << 1)) != 0) {
        return kelv::MouseButton::left;
    }
    if ((word & (1u << 2)) != 0) {
        return kelv::MouseButton::middle;
    }
    if ((word & (1u << 3)) != 0) {
        return kelv::MouseButton::right;
    }
    return std::nullopt;
}

kelv::Point wheel_button_delta(std::uint32_t button, bool shift) {
    switch (button) {
    case 4: return shift ? kelv::Point{3, 0} : kelv::Point{0, 3};
    case 5: return shift ? kelv::Point{-3, 0} : kelv::Point{0, -3};
    case 6: return shift ? kelv::Point{0, 0} : kelv::Point{3, 0};
    case 7: return shift ? kelv::Point{0, 0} : kelv::Point{-3, 0};
    default: return {};
    }
}

std::expected<ScrollDevices, kelv::Error> query_pointer_device_states(xcb_connection_t* connection,
                                                                      const ScrollDevices& current) {
    auto reply = x11_reply(connection, xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL),
                           xcb_input_xi_query_device_reply, "Failed to query XInput devices");
    if (!reply) {
        return std::unexpected(reply.error());
    }
    ScrollDevices devices;
    for (auto info = xcb_input_xi_query_device_infos_iterator(reply->get()); info.rem > 0;
         xcb_input_xi_device_info_next(&info)) {
        if (info.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER) {
            continue;
        }
        ScrollDevice device;
        for (auto cls = xcb_input_xi_device_info_classes_iterator(info.data); cls.rem > 0;
             xcb_input_device_class_next(&cls)) {
            if (cls.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL) {
                continue;
            }
            const auto* scroll = reinterpret_cast<const xcb_input_scroll_class_t*>(cls.data);
            const double increment =
                static_cast<double>(scroll->increment.integral) + static_cast<double>(scroll->increment.frac) / 4294967296.0;
            ScrollAxis axis{scroll->number, increment != 0.0 ? 3.0 / increment : 0.0, std::nullopt};
            if (auto kept = current.find(info.data->deviceid); kept != current.end()) {
                const auto& old = scroll->scroll_type == XCB_INPUT_SCROLL_TYPE_HORIZONTAL ? kept->second.horizontal
                                                                                          : kept->second.vertical;
                if (old) {
                    axis.last = old->last;
                }
            }
            (scroll->scroll_type == XCB_INPUT_SCROLL_TYPE_HORIZONTAL ? device.horizontal : device.vertical) = axis;
        }
        devices.emplace(info.data->deviceid, device);
    }
    if (devices.empty()) {
        log(LogLevel::info, x11_client_log_target, "Found no xinput mouse pointers.");
    }
    return devices;
}

std::optional<kelv::Point> scroll_delta(ScrollDevice& device, std::span<const std::uint32_t> valuator_mask,
                                        std::span<const xcb_input_fp3232_t> values) {
    // Values come in mask order: count the set bits below an axis to find its value.
    std::size_t set_bits = 0;
    for (auto word : valuator_mask) {
        set_bits += static_cast<std::size_t>(__builtin_popcount(word));
    }
    if (set_bits > values.size()) {
        log(LogLevel::error, x11_client_log_target,
            "Encountered invalid XInput valuator_mask, scrolling may not work properly.");
        return std::nullopt;
    }
    auto value_of = [&](std::uint16_t valuator) -> std::optional<double> {
        const std::size_t word = valuator / 32;
        if (word >= valuator_mask.size() || (valuator_mask[word] & (1u << (valuator % 32))) == 0) {
            return std::nullopt;
        }
        std::size_t index = 0;
        for (std::uint16_t v = 0; v < valuator; ++v) {
            if ((valuator_mask[v / 32] & (1u << (v % 32))) != 0) {
                ++index;
            }
        }
        const auto& fixed = values[index];
        return static_cast<double>(fixed.integral) + static_cast<double>(fixed.frac) / 4294967296.0;
    };
    auto step = [&](std::optional<ScrollAxis>& axis) -> std::optional<double> {
        if (!axis) {
            return std::nullopt;
        }
        auto current = value_of(axis->valuator);
        if (!current) {
            return std::nullopt;
        }
        auto previous = std::exchange(axis->last, *current);
        if (!previous) {
            return std::nullopt;
        }
        return (*previous - *current) * axis->multiplier;
    };
    auto horizontal = step(device.horizontal);
    auto vertical = step(device.vertical);
    if (!horizontal && !vertical) {
        return std::nullopt;
    }
    return kelv::Point{static_cast<float>(horizontal.value_or(0.0)), static_cast<float>(vertical.value_or(0.0))};
}

void reset_all_scroll_positions(ScrollDevices& devices) {
    for (auto& [id, device] : devices) {
        if (device.horizontal) {
            device.horizontal->last.reset();
        }
        if (device.vertical) {
            device.vertical->last.reset();
        }
    }
}

} // namespace kelv::linux_platform
