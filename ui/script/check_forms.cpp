#include "ui/script/check_forms.h"

#include <fmt/format.h>

#include "core/text/debug_form.h"

namespace vorna::ui {

std::string script_quoted(std::string_view text) {
    // The shared quoted form writes NUL as \u{0}; these messages write \0.
    std::string out = "\"";
    std::size_t from = 0;
    for (;;) {
        const std::size_t nul = text.find('\0', from);
        const std::string piece = core::debug_quoted(text.substr(from, nul - from));
        out.append(piece, 1, piece.size() - 2);
        if (nul == std::string_view::npos) break;
        out += "\\0";
        from = nul + 1;
    }
    out += '"';
    return out;
}

std::string script_list_form(std::span<const std::string> texts) {
    std::string out = "[";
    for (std::size_t at = 0; at < texts.size(); ++at) {
        if (at > 0) out += ", ";
        out += script_quoted(texts[at]);
    }
    out += ']';
    return out;
}

std::string script_number_form(double value) {
    // fmt writes the shortest text that reads back, without ".0" after a whole number.
    return fmt::format("{}", value);
}

std::vector<std::string> json_string_list(std::span<const core::json::JsonValue> elements) {
    std::vector<std::string> texts;
    for (const core::json::JsonValue& element : elements) {
        if (element.is_string()) texts.push_back(element.as_string());
    }
    return texts;
}

std::vector<std::string> json_expanded_string_list(std::span<const core::json::JsonValue> elements,
                                                   std::string_view root) {
    std::vector<std::string> texts = json_string_list(elements);
    for (std::string& text : texts)
        text = expand_script_placeholders(text, root);
    return texts;
}

std::optional<std::vector<std::string>> string_list_at(const ScriptStep& step, std::string_view key) {
    const core::json::JsonValue* value = step.member(key);
    if (value == nullptr || !value->is_array()) return std::nullopt;
    return json_string_list(value->as_array());
}

std::optional<std::vector<std::string>> expanded_list_at(const ScriptStep& step, std::string_view key,
                                                         std::string_view root) {
    const core::json::JsonValue* value = step.member(key);
    if (value == nullptr || !value->is_array()) return std::nullopt;
    return json_expanded_string_list(value->as_array(), root);
}

namespace {

std::string comparable_path(std::string_view path) {
    std::string text(path);
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

bool script_paths_equal(std::string_view a, std::string_view b) {
    return comparable_path(a) == comparable_path(b);
}

std::string location_folder_path(const core::Location& location) {
    const auto* folder = std::get_if<core::Location::Folder>(&location.place);
    return folder != nullptr ? folder->path : std::string();
}

std::string not_checkable_text(std::string_view key) {
    return fmt::format("{} 조건은 아직 확인할 수 없습니다", key);
}

} // namespace vorna::ui
