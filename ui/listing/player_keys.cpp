#include "ui/listing/player_keys.h"

namespace vorna::ui {

std::optional<PlayerCommand> media_player_key_action(std::string_view key, bool modifiers_held) {
    // A held modifier makes it a shortcut of the window, not of the player.
    if (modifiers_held) return std::nullopt;
    using Kind = PlayerCommand::Kind;
    if (key == "space") return PlayerCommand{Kind::toggle};
    if (key == "home") return PlayerCommand{Kind::restart};
    if (key == "left") return PlayerCommand{Kind::seek_by, -5.0};
    if (key == "right") return PlayerCommand{Kind::seek_by, 5.0};
    if (key == "end") return PlayerCommand{Kind::seek_fraction, 1.0};
    return std::nullopt;
}

} // namespace vorna::ui
