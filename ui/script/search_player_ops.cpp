#include "ui/script/search_player_ops.h"

#include <array>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "core/json/json_writer.h"
#include "ui/explorer/search_player.h"
#include "ui/listing/player_keys.h"
#include "ui/script/script_step.h"

namespace vorna::ui {
namespace {

using core::json::JsonValue;

constexpr ScriptDuration player_wait_period{50};
constexpr ScriptDuration player_wait_default{5000};
constexpr ScriptDuration player_still_default{500};

std::string player_json_text(const JsonValue& value) { return core::json::to_json_compact(value).value_or("null"); }

std::string player_json_or_null(const JsonValue* value) { return value != nullptr ? player_json_text(*value) : std::string("null"); }

// An expected number as the texts show it: the shortest form that reads back the same, "4" for 4.0.
std::string player_number_text(double value) { return fmt::format("{}", value); }

double player_position_of(const JsonValue& state) {
    const JsonValue* position = state.find("position");
    return position != nullptr && position->is_number() ? position->as_double() : std::nan("");
}

// A command of the player, or the fraction of a click on the bar.
struct PlayerAction {
    core::PlayerCommand command = core::PlayerCommand::Toggle;
    double number = 0;
    std::optional<float> bar_click;
};

std::expected<PlayerAction, std::string> read_player_action(const ScriptStep& step) {
    using core::PlayerCommand;
    const std::optional<std::string> command = step.text_arg("command");
    if (!command) return std::unexpected("command가 없습니다");
    if (*command == "toggle") return PlayerAction{PlayerCommand::Toggle};
    if (*command == "pause") return PlayerAction{PlayerCommand::Pause};
    if (*command == "segment_start") return PlayerAction{PlayerCommand::Restart};
    if (*command == "back") return PlayerAction{PlayerCommand::Skip, -10};
    if (*command == "forward") return PlayerAction{PlayerCommand::Skip, 10};
    if (*command == "seek") {
        const std::optional<double> seconds = step.number_arg("seconds");
        if (!seconds) return std::unexpected("seconds가 없습니다");
        return PlayerAction{PlayerCommand::Seek, *seconds};
    }
    if (*command == "seek_fraction" || *command == "click_bar") {
        const std::optional<double> fraction = step.number_arg("fraction");
        if (!fraction) return std::unexpected("fraction이 없습니다");
        if (*command == "seek_fraction") return PlayerAction{PlayerCommand::SeekFraction, *fraction};
        if (!(*fraction >= 0 && *fraction <= 1)) return std::unexpected(fmt::format("fraction은 0~1입니다: {}", player_number_text(*fraction)));
        return PlayerAction{.bar_click = static_cast<float>(*fraction)};
    }
    if (*command == "key") {
        const std::optional<std::string> key = step.text_arg("key");
        if (!key) return std::unexpected("key가 없습니다");
        const std::optional<ui::PlayerCommand> action = media_player_key_action(*key, false);
        if (!action) return std::unexpected(fmt::format("재생 조작부가 받지 않는 키: {}", *key));
        return PlayerAction{static_cast<PlayerCommand>(action->kind), action->number};
    }
    return std::unexpected(fmt::format("모르는 command: {}", *command));
}

} // namespace

bool is_search_player_op(std::string_view op) {
    static constexpr std::array<std::string_view, 4> names{"search_player", "wait_search_player",
                                                           "expect_search_no_player", "expect_search_player_still"};
    for (std::string_view name : names) {
        if (op.size() == name.size() && op == name) return true;
    }
    return false;
}

ScriptAccess<void> sync_search_player(kelv::AsyncApp& app, const kelv::WeakEntity<ExplorerView>& view) {
    std::optional<kelv::WindowId> window;
    ScriptAccess<void> synced = update_script_view_in_window(app, view, [&](ExplorerView& v, kelv::Window&, ExplorerView::Cx& cx) {
        sync_media_player(v, cx);
        window = v.window_id;
    });
    if (!synced) return synced;
    return update_script_window(app, *window, [](kelv::Window& shown, kelv::App&) { shown.draw(); });
}

ScriptAccess<JsonValue> search_player_state(kelv::AsyncApp& app, const kelv::WeakEntity<ExplorerView>& view) {
    if (ScriptAccess<void> synced = sync_search_player(app, view); !synced) return std::unexpected(synced.error());
    return update_script_view_in_window(app, view, [&](ExplorerView& v, kelv::Window&, ExplorerView::Cx& cx) -> JsonValue {
        sync_media_player(v, cx);
        if (!v.search_player || !v.search_player->player) return nullptr;
        const MediaPlayer& player = v.search_player->player->read(cx.app());
        if (player.released) return nullptr;
        return player.state_json();
    });
}

std::optional<std::string> search_player_mismatch(const JsonValue& expected, const JsonValue& state, std::string_view root) {
    const ScriptStep want(&expected);
    for (std::string_view key : {"state", "path", "kind"}) {
        const std::optional<std::string> text = want.text_arg(key);
        if (!text) continue;
        const std::string expanded = expand_script_placeholders(*text, root);
        const JsonValue* actual = state.find(key);
        if (actual == nullptr || !actual->is_string() || actual->as_string() != expanded)
            return fmt::format("{}: 기대 {}, 실제 {}", key, expanded, player_json_or_null(actual));
    }
    if (const std::optional<bool> handover = want.flag_arg("handover")) {
        const JsonValue* actual = state.find("handover");
        if (actual == nullptr || !actual->is_bool() || actual->as_bool() != *handover)
            return fmt::format("handover: 기대 {}, 실제 {}", *handover, player_json_or_null(actual));
    }
    if (const std::optional<double> moment = want.number_arg("moment")) {
        const JsonValue* actual = state.find("moment");
        if (actual == nullptr || !actual->is_number() || actual->as_double() != *moment)
            return fmt::format("moment: 기대 {}, 실제 {}", player_number_text(*moment), player_json_or_null(actual));
    }
    const double position = player_position_of(state);
    if (const std::optional<double> low = want.number_arg("position_min"); low && !(*low <= position))
        return fmt::format("position {} < {}", player_json_or_null(state.find("position")), player_number_text(*low));
    if (const std::optional<double> high = want.number_arg("position_max"); high && !(*high >= position))
        return fmt::format("position {} > {}", player_json_or_null(state.find("position")), player_number_text(*high));
    if (const JsonValue* labels = want.member("labels"); labels != nullptr && labels->is_object()) {
        const JsonValue* shown = state.find("labels");
        for (const core::json::JsonMember& label : labels->as_object()) {
            const JsonValue* actual = shown != nullptr ? shown->find(label.key) : nullptr;
            if (actual == nullptr || !(*actual == label.value))
                return fmt::format("labels.{}: 기대 {}, 실제 {}", label.key, player_json_text(label.value), player_json_or_null(actual));
        }
    }
    if (const std::optional<double> width = want.number_arg("min_bar_width")) {
        const JsonValue* actual = state.find("bar_width");
        if (actual == nullptr || !actual->is_number() || !(actual->as_double() >= *width))
            return fmt::format("진행 막대 너비 {} < {}", player_json_or_null(actual), player_number_text(*width));
    }
    return std::nullopt;
}

kelv::Task<StepOutcome> run_search_player_step(StepCall call) {
    const ScriptStep step(&call.step);
    std::expected<PlayerAction, std::string> action = read_player_action(step);
    if (!action) co_return StepOutcome::failed(std::move(action.error()));
    if (ScriptAccess<void> synced = sync_search_player(call.app, call.view); !synced)
        co_return StepOutcome::failed(std::move(synced.error()));
    ScriptAccess<std::optional<std::string>> applied = update_script_view_in_window(
        call.app, call.view, [&](ExplorerView& v, kelv::Window&, ExplorerView::Cx& cx) -> std::optional<std::string> {
            sync_media_player(v, cx);
            if (!v.search_player || !v.search_player->player) return std::string("재생 조작부가 없습니다");
            std::optional<std::string> failure;
            v.search_player->player->update(cx, [&](MediaPlayer& player, MediaPlayer::Cx& player_cx) {
                if (player.released) {
                    failure = "재생 조작부가 없습니다";
                } else if (action->bar_click) {
                    if (!player.seek_from_bar(*action->bar_click, player_cx)) failure = "진행 막대가 아직 그려지지 않았습니다";
                } else {
                    player.run_command(action->command, action->number, player_cx);
                }
            });
            return failure;
        });
    if (!applied) co_return StepOutcome::failed(std::move(applied.error()));
    if (*applied) co_return StepOutcome::failed(std::move(**applied));
    ScriptAccess<JsonValue> state = search_player_state(call.app, call.view);
    if (!state) co_return StepOutcome::failed(std::move(state.error()));
    co_return StepOutcome::done(player_json_text(*state));
}

kelv::Task<StepOutcome> run_wait_search_player_step(StepCall call) {
    const ScriptStep step(&call.step);
    const std::optional<std::uint64_t> limit = step.count_arg("timeout_ms");
    const ScriptDuration timeout = limit ? ScriptDuration(static_cast<ScriptDuration::rep>(*limit)) : player_wait_default;
    ScriptDuration waited{0};
    for (;;) {
        ScriptAccess<JsonValue> state = search_player_state(call.app, call.view);
        if (!state) co_return StepOutcome::failed(std::move(state.error()));
        std::optional<std::string> mismatch =
            state->is_null() ? std::optional<std::string>("재생 조작부가 없음") : search_player_mismatch(call.step, *state, call.root);
        if (!mismatch) co_return StepOutcome::done(player_json_text(*state));
        if (waited >= timeout) co_return StepOutcome::failed(fmt::format("{} ({})", *mismatch, player_json_text(*state)));
        co_await call.app.timer(player_wait_period);
        waited += player_wait_period;
    }
}

kelv::Task<StepOutcome> run_expect_search_no_player_step(StepCall call) {
    ScriptAccess<JsonValue> state = search_player_state(call.app, call.view);
    if (!state) co_return StepOutcome::failed(std::move(state.error()));
    if (state->is_null()) co_return StepOutcome::done();
    co_return StepOutcome::failed(fmt::format("재생 조작부가 남아 있음: {}", player_json_text(*state)));
}

kelv::Task<StepOutcome> run_expect_search_player_still_step(StepCall call) {
    const ScriptStep step(&call.step);
    const std::optional<std::uint64_t> ms = step.count_arg("ms");
    const ScriptDuration pause = ms ? ScriptDuration(static_cast<ScriptDuration::rep>(*ms)) : player_still_default;
    ScriptAccess<JsonValue> first = search_player_state(call.app, call.view);
    if (!first) co_return StepOutcome::failed(std::move(first.error()));
    if (pause.count() > 0) co_await call.app.timer(pause);
    ScriptAccess<JsonValue> second = search_player_state(call.app, call.view);
    if (!second) co_return StepOutcome::failed(std::move(second.error()));
    if (second->is_null()) co_return StepOutcome::failed("재생 조작부가 없음");
    const JsonValue* engine = second->find("engine");
    const JsonValue* starting = second->find("starting");
    if ((engine != nullptr && *engine == JsonValue(true)) || (starting != nullptr && *starting == JsonValue(true)))
        co_return StepOutcome::failed(fmt::format("엔진이 아직 돌거나 열리는 중: {}", player_json_text(*second)));
    const std::string before = first->is_null() ? "null" : player_json_or_null(first->find("position"));
    const std::string after = player_json_or_null(second->find("position"));
    if (before == after) co_return StepOutcome::done(player_json_text(*second));
    co_return StepOutcome::failed(fmt::format("위치가 바뀜: {} -> {}", before, after));
}

} // namespace vorna::ui
