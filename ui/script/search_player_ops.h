// The scripted steps on the search's media player: one command to it, a
// wait for its state, and two checks (no player; playback standing still).
// Each reads the player's state report after bringing the player in line
// with the selected hit and letting the window draw.
#pragma once

#include <string_view>

#include "core/json/json_value.h"
#include "ui/script/op_executor.h"
#include "ui/script/script_access.h"

namespace vorna::ui {

// The four op names, byte for byte.
bool is_search_player_op(std::string_view op);

// Brings the player in line with the selection, then draws the window once
// so that the next read sees the laid-out player.
ScriptAccess<void> sync_search_player(kelv::AsyncApp& app, const kelv::WeakEntity<ExplorerView>& view);
// The player's state report, or JSON null when there is no player.
ScriptAccess<core::json::JsonValue> search_player_state(kelv::AsyncApp& app, const kelv::WeakEntity<ExplorerView>& view);

// What a scenario's expectations find wrong in a state; none when it matches.
std::optional<std::string> search_player_mismatch(const core::json::JsonValue& expected,
                                                  const core::json::JsonValue& state, std::string_view root);

kelv::Task<StepOutcome> run_search_player_step(StepCall call);
kelv::Task<StepOutcome> run_wait_search_player_step(StepCall call);
kelv::Task<StepOutcome> run_expect_search_no_player_step(StepCall call);
kelv::Task<StepOutcome> run_expect_search_player_still_step(StepCall call);

} // namespace vorna::ui
