#include "ui/script/transfer_checks.h"

#include <array>
#include <charconv>
#include <vector>

#include <fmt/format.h>

#include "core/json/json_writer.h"
#include "core/path/path.h"
#include "ui/script/check_forms.h"
#include "ui/script/script_transfer_rows.h"
#include "ui/explorer/effects.h"

namespace vorna::ui {

namespace {

using core::json::JsonObject;
using core::json::JsonValue;

bool is_count(const JsonValue& value) {
    return value.kind() == JsonValue::Kind::unsigned_integer;
}

std::string compact(const JsonValue& value) {
    return core::json::to_json_compact(value).value_or("{}");
}

struct StateCondition {
    std::string key;
    core::RowState state{};
};

struct TransfersCondition {
    std::optional<std::uint64_t> open;
    std::optional<std::uint64_t> completed;
    std::optional<bool> paused;
    std::vector<StateCondition> states;
};

std::expected<TransfersCondition, std::string> read_transfers_condition(const JsonValue& value) {
    if (!value.is_object()) return std::unexpected("transfers 조건은 객체여야 합니다");
    if (value.as_object().empty()) return std::unexpected("transfers 조건이 비어 있습니다");
    TransfersCondition condition;
    for (const core::json::JsonMember& member : value.as_object()) {
        if (member.key == "open" || member.key == "completed") {
            if (!is_count(member.value)) return std::unexpected(fmt::format("transfers.{}는 0 이상의 정수여야 합니다", member.key));
            (member.key == "open" ? condition.open : condition.completed) = member.value.as_unsigned();
        } else if (member.key == "paused") {
            if (!member.value.is_bool()) return std::unexpected("transfers.paused는 불리언이어야 합니다");
            condition.paused = member.value.as_bool();
        } else if (member.key == "states") {
            if (!member.value.is_object() || member.value.as_object().empty())
                return std::unexpected("transfers.states는 비어 있지 않은 객체여야 합니다");
            for (const core::json::JsonMember& state : member.value.as_object()) {
                if (!state.value.is_string())
                    return std::unexpected(fmt::format("transfers.states.{}는 문자열이어야 합니다", state.key));
                const std::optional<core::RowState> named = transfer_state_named(state.value.as_string());
                if (!named) {
                    return std::unexpected(fmt::format("transfers.states.{}의 상태 {}를 모릅니다", state.key,
                                                       state.value.as_string()));
                }
                condition.states.push_back({state.key, *named});
            }
        } else {
            return std::unexpected(fmt::format("transfers 조건에 모르는 키 {}", member.key));
        }
    }
    return condition;
}

CheckFailure compare_state(const core::RowsSnapshot& rows, const StateCondition& wanted) {
    std::vector<const core::TransferRow*> matching;
    if (wanted.key.starts_with('#')) {
        const std::optional<std::uint64_t> id = parse_transfer_id_key(wanted.key);
        if (!id) return fmt::format("transfers.states의 전송 ID {}가 숫자가 아닙니다", wanted.key);
        for (const core::TransferRow& row : rows.rows) {
            if (row.id == *id) matching.push_back(&row);
        }
    } else {
        for (const core::TransferRow& row : rows.rows) {
            if (core::path_file_name(row.source) == wanted.key) matching.push_back(&row);
        }
    }
    if (matching.empty()) return fmt::format("{}에 맞는 전송이 없습니다", wanted.key);
    if (matching.size() > 1) {
        std::string ids;
        for (const core::TransferRow* row : matching) ids += fmt::format("{}#{}", ids.empty() ? "" : ", ", row->id);
        return fmt::format("{}에 맞는 전송이 {}건({})이라 모호합니다. 전송 ID로 적으십시오", wanted.key, matching.size(),
                           ids);
    }
    const core::TransferRow& row = *matching.front();
    if (row.state != wanted.state) {
        return fmt::format("{}(#{}) 상태 {} != {}", wanted.key, row.id, transfer_state_name(row.state),
                           transfer_state_name(wanted.state));
    }
    return std::nullopt;
}

CheckFailure check_transfers(const CheckInput& in, const JsonValue& value, CheckDetails& details) {
    const core::RowsSnapshot rows = script_transfer_rows(in.view).value_or(core::RowsSnapshot{});
    const auto condition = read_transfers_condition(value);
    if (!condition) return condition.error();
    if (condition->paused && *condition->paused != rows.paused) {
        return fmt::format("일시 정지 {} != {}", script_flag_form(rows.paused), script_flag_form(*condition->paused));
    }
    if (condition->open) {
        const std::size_t open = open_transfer_rows(rows);
        if (open != *condition->open) return fmt::format("열린 항목 {}개 != {}개", open, *condition->open);
    }
    if (condition->completed && rows.finished_counter != *condition->completed) {
        return fmt::format("끝난 항목 {}개 != {}개", rows.finished_counter, *condition->completed);
    }
    for (const StateCondition& state : condition->states) {
        if (CheckFailure failed = compare_state(rows, state)) return failed;
    }
    details.push_back("transfers " + compact(value));
    return std::nullopt;
}

std::uint64_t report_count(const core::RecoveryReport& report, std::string_view key) {
    if (key == "completed") return report.finished.size();
    if (key == "retained") return report.originals_left.size();
    if (key == "pending") return report.held_count();
    if (key == "unverified") return report.move_unconfirmed.size();
    if (key == "access_failed") return report.access_failed.size();
    return report.untrusted;
}

constexpr std::array<std::string_view, 6> recovery_keys = {"pending",    "retained",      "rejected",
                                                           "completed",  "unverified",    "access_failed"};

CheckFailure check_recovery(const CheckInput& in, const JsonValue& value, CheckDetails& details) {
    if (!in.view.effects->recovery_summary) return std::string("복구 결과가 없습니다");
    if (!value.is_object()) return std::string("recovery 조건은 객체여야 합니다");
    const JsonObject& object = value.as_object();
    if (object.empty()) return std::string("recovery 조건이 비어 있습니다");
    std::vector<RecoveryConditionEntry> entries;
    for (std::size_t position = 0;; ++position) {
        auto entry = read_recovery_condition_entry(object, position);
        if (!entry) return entry.error();
        if (!*entry) break;
        entries.push_back(std::move(**entry));
    }
    for (const RecoveryConditionEntry& entry : entries) {
        const std::uint64_t actual = report_count(*in.view.effects->recovery_summary, entry.key);
        if (actual != entry.count) return fmt::format("복구 {} {}개 != {}개", entry.key, actual, entry.count);
    }
    details.push_back("recovery " + compact(value));
    return std::nullopt;
}

} // namespace

std::optional<std::uint64_t> parse_transfer_id_key(std::string_view key) {
    if (!key.starts_with('#')) return std::nullopt;
    key.remove_prefix(1);
    if (key.starts_with('+')) key.remove_prefix(1);
    if (key.empty()) return std::nullopt;
    std::uint64_t id = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
    if (error != std::errc{} || end != key.data() + key.size()) return std::nullopt;
    return id;
}

std::expected<std::optional<RecoveryConditionEntry>, std::string>
read_recovery_condition_entry(const JsonObject& object, std::size_t position) {
    if (position >= object.size()) return std::nullopt;
    const core::json::JsonMember& member = object[position];
    if (std::ranges::find(recovery_keys, member.key) == recovery_keys.end())
        return std::unexpected(fmt::format("recovery 조건에 모르는 키 {}", member.key));
    if (!is_count(member.value)) return std::unexpected(fmt::format("recovery.{}는 0 이상의 정수여야 합니다", member.key));
    return RecoveryConditionEntry{member.key, member.value.as_unsigned()};
}

CheckFailure check_transfer_conditions(const CheckInput& in, CheckDetails& details) {
    if (const JsonValue* transfers = in.step.member("transfers")) {
        if (CheckFailure failed = check_transfers(in, *transfers, details)) return failed;
    }
    if (const JsonValue* recovery = in.step.member("recovery")) {
        if (CheckFailure failed = check_recovery(in, *recovery, details)) return failed;
    }
    return std::nullopt;
}

} // namespace vorna::ui
