#include "ui/listing/player_keys.h"

#include <gtest/gtest.h>

namespace vorna::ui {
namespace {

TEST(PlayerKeys, FiveKeysWithoutModifiersAreCommandsAndNamesMatchExactly) {
    using Kind = PlayerCommand::Kind;
    struct Case {
        std::string_view key;
        bool modifiers;
        std::optional<PlayerCommand> command;
    };
    const Case cases[] = {
        {"space", false, PlayerCommand{Kind::toggle}},
        {"home", false, PlayerCommand{Kind::restart}},
        {"left", false, PlayerCommand{Kind::seek_by, -5}},
        {"right", false, PlayerCommand{Kind::seek_by, 5}},
        {"end", false, PlayerCommand{Kind::seek_fraction, 1}},
        {"left", true, std::nullopt}, // Ctrl+Left and the like belong to the window
        {"space", true, std::nullopt},
        {"Left", false, std::nullopt},
        {"up", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(media_player_key_action(c.key, c.modifiers), c.command) << c.key << c.modifiers;
}

} // namespace
} // namespace vorna::ui
