// The "transfers" and "recovery" conditions of an "expect" step: the
// transfer queue's paused flag, its open and finished counts and the states
// of single transfers named by item or by "#" and their id; and the counts
// of the window's last recovery report. Both are strict: a member outside
// their lists or a value of the wrong form fails before anything is
// compared, so a mistyped scenario cannot pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/json/json_value.h"
#include "ui/script/expect_dispatch.h"

namespace vorna::ui {

CheckFailure check_transfer_conditions(const CheckInput& in, CheckDetails& details);

// One member of a "recovery" object: its key and count.
struct RecoveryConditionEntry {
    std::string key;
    std::uint64_t count = 0;
};
// The member at `position`, or the end of the object (none), or the message
// of a key outside the six or a value that is no count.
std::expected<std::optional<RecoveryConditionEntry>, std::string>
read_recovery_condition_entry(const core::json::JsonObject& object, std::size_t position);

// "#" and decimal digits, after at most one "+", within 64 bits.
std::optional<std::uint64_t> parse_transfer_id_key(std::string_view key);

} // namespace vorna::ui
