// The keys of the media player: a key press, without modifiers, becomes one
// command for the player; any other key is left to the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorna::ui {

struct PlayerCommand {
    enum class Kind : std::uint8_t { toggle = 0, pause = 1, restart = 2, seek_by = 3, seek_to = 4, seek_fraction = 5 };
    Kind kind = Kind::toggle;
    double number = 0; // seconds for seek_by and seek_to, 0..1 for seek_fraction
    bool operator==(const PlayerCommand&) const = default;
};

// By the framework's exact key name: "space", "home", "left", "right", "end".
std::optional<PlayerCommand> media_player_key_action(std::string_view key, bool modifiers_held);

} // namespace vorna::ui
