#include "kelv/platform/button_layout.h"

#include <array>
#include <optional>
#include <string>

namespace kelv {
namespace {

constexpr std::string_view blanks = " \t";
constexpr std::size_t buttons_per_side = 3;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A button kind, no button for a name the desktop knows but we do not draw,
// or an error for a name nobody knows.
std::expected<std::optional<WindowButton>, Error> button_named(std::string_view name) {
    if (name == "minimize") return WindowButton::minimize;
    if (name == "maximize") return WindowButton::maximize;
    if (name == "close") return WindowButton::close;
    if (name.empty() || name == "menu" || name == "appmenu" || name == "icon" || name == "spacer") {
        return std::nullopt;
    }
    return std::unexpected(Error{"unknown window button \"" + std::string(name) + "\"", {}});
}

std::expected<std::array<std::optional<WindowButton>, buttons_per_side>, Error> parse_side(std::string_view side,
                                                                                          std::string_view which) {
    std::array<std::optional<WindowButton>, buttons_per_side> slots{};
    std::size_t used = 0;
    while (true) {
        const auto comma = side.find(',');
        auto button = button_named(trimmed(side.substr(0, comma)));
        if (!button) {
            return std::unexpected(button.error());
        }
        if (*button) {
            if (used == buttons_per_side) {
                return std::unexpected(Error{"more than three buttons on the " + std::string(which) + " side", {}});
            }
            slots[used++] = *button;
        }
        if (comma == std::string_view::npos) {
            return slots;
        }
        side.remove_prefix(comma + 1);
    }
}

}  // namespace

std::expected<WindowButtonLayout, Error> parse_button_layout(std::string_view text) {
    const std::string context = "invalid button layout \"" + std::string(text) + "\"";
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
        return std::unexpected(Error{context, {"expected one ':' between the left and right sides"}});
    }
    auto left = parse_side(text.substr(0, colon), "left");
    if (!left) {
        return std::unexpected(left.error().context(context));
    }
    auto right = parse_side(text.substr(colon + 1), "right");
    if (!right) {
        return std::unexpected(right.error().context(context));
    }
    return WindowButtonLayout{.left = *left, .right = *right};
}

}  // namespace kelv
