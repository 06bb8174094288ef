// One step of a scenario as the ops read it: the step's JSON value, whose
// members are read by JSON type (a member of another type counts as absent,
// so the op's default applies), and the placeholders that text arguments may
// hold, expanded against the run's root folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_value.h"
#include "core/text/ui_language.h"

namespace vorna::ui {

// "$ROOT" becomes the root unchanged, then "$UNIQ" its last component
// (trailing separators dropped; "/" and "\" both separate), then
// "$SYSTEM_VOLUME" "/". Each pass runs over the whole text, so a
// placeholder inside the inserted root is expanded by the later passes.
std::string expand_script_placeholders(std::string_view text, std::string_view root);

class ScriptStep {
public:
    // A step that is no object (or none at all) has no members.
    explicit ScriptStep(const core::json::JsonValue* value) : value_(value) {}

    const core::json::JsonValue* member(std::string_view key) const;
    // "op" when it is a non-empty string, else the empty name.
    std::string op() const;
    // A JSON string, as written.
    std::optional<std::string> text_arg(std::string_view key) const;
    // A JSON string, expanded.
    std::optional<std::string> path_arg(std::string_view key, std::string_view root) const;
    // The string elements of a JSON array, in order, as written; anything
    // else (one string included) gives the empty list.
    std::vector<std::string> string_list_arg(std::string_view key) const;
    // The string elements of a JSON array, or one JSON string, expanded.
    std::vector<std::string> path_list_arg(std::string_view key, std::string_view root) const;
    // A JSON number holding a non-negative integer.
    std::optional<std::uint64_t> count_arg(std::string_view key) const;
    // Any JSON number.
    std::optional<double> number_arg(std::string_view key) const;
    // A JSON boolean.
    std::optional<bool> flag_arg(std::string_view key) const;
    bool is_true(std::string_view key) const { return flag_arg(key).value_or(false); }

private:
    const core::json::JsonValue* value_;
};

// "ko", "en", "ja", "es", "fr", "de", exactly.
std::optional<core::UiLanguage> script_language_from_code(std::string_view code);

} // namespace vorna::ui
