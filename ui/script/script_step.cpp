#include "ui/script/script_step.h"

#include <array>

namespace vorna::ui {

namespace {

using core::json::JsonValue;

// Plain, non-overlapping, left to right.
std::string replace_every(std::string_view text, std::string_view placeholder, std::string_view with) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, from)) {
        out.append(text.substr(from, at - from)).append(with);
        from = at + placeholder.size();
    }
    out.append(text.substr(from));
    return out;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string_view unique_name(std::string_view root) {
    while (!root.empty() && is_separator(root.back())) root.remove_suffix(1);
    const std::size_t last = root.find_last_of("/\\");
    return last == std::string_view::npos ? root : root.substr(last + 1);
}

} // namespace

std::string expand_script_placeholders(std::string_view text, std::string_view root) {
    std::string expanded = replace_every(text, "$ROOT", root);
    expanded = replace_every(expanded, "$UNIQ", unique_name(root));
    return replace_every(expanded, "$SYSTEM_VOLUME", "/");
}

const JsonValue* ScriptStep::member(std::string_view key) const {
    return value_ == nullptr ? nullptr : value_->find(key);
}

std::string ScriptStep::op() const { return text_arg("op").value_or(""); }

std::optional<std::string> ScriptStep::text_arg(std::string_view key) const {
    const JsonValue* value = member(key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->as_string();
}

std::optional<std::string> ScriptStep::path_arg(std::string_view key, std::string_view root) const {
    std::optional<std::string> text = text_arg(key);
    if (!text) return std::nullopt;
    return expand_script_placeholders(*text, root);
}

std::vector<std::string> ScriptStep::string_list_arg(std::string_view key) const {
    std::vector<std::string> list;
    const JsonValue* value = member(key);
    if (value == nullptr || !value->is_array()) return list;
    for (const JsonValue& element : value->as_array()) {
        if (element.is_string()) list.push_back(element.as_string());
    }
    return list;
}

std::vector<std::string> ScriptStep::path_list_arg(std::string_view key, std::string_view root) const {
    const JsonValue* value = member(key);
    if (value != nullptr && value->is_string()) return {expand_script_placeholders(value->as_string(), root)};
    std::vector<std::string> list = string_list_arg(key);
    for (std::string& text : list) text = expand_script_placeholders(text, root);
    return list;
}

std::optional<std::uint64_t> ScriptStep::count_arg(std::string_view key) const {
    const JsonValue* value = member(key);
    if (value == nullptr || value->kind() != JsonValue::Kind::unsigned_integer) return std::nullopt;
    return value->as_unsigned();
}

std::optional<double> ScriptStep::number_arg(std::string_view key) const {
    const JsonValue* value = member(key);
    if (value == nullptr || !value->is_number()) return std::nullopt;
    return value->as_double();
}

std::optional<bool> ScriptStep::flag_arg(std::string_view key) const {
    const JsonValue* value = member(key);
    if (value == nullptr || !value->is_bool()) return std::nullopt;
    return value->as_bool();
}

std::optional<core::UiLanguage> script_language_from_code(std::string_view code) {
    static constexpr std::array<std::string_view, core::ui_language_count> codes = {"ko", "en", "ja", "es", "fr", "de"};
    for (std::size_t index = 0; index < codes.size(); ++index) {
        if (codes[index] == code) return static_cast<core::UiLanguage>(index);
    }
    return std::nullopt;
}

} // namespace vorna::ui
