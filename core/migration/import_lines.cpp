#include "core/migration/import_lines.h"

#include <fmt/format.h>

#include "core/scope/root_lists.h"

namespace vorna::core {
namespace {

namespace st = import_status;

std::string state_text(const Status& status) {
    return std::visit(
        [](const auto& state) -> std::string {
            using T = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<T, st::Imported>) return fmt::format("imported {}", state.count);
            else if constexpr (std::is_same_v<T, st::Saved>) return fmt::format("saved {}", state.count);
            else if constexpr (std::is_same_v<T, st::InPlace>) return "in place";
            else if constexpr (std::is_same_v<T, st::Kept>) return "kept";
            else if constexpr (std::is_same_v<T, st::Failed>) return fmt::format("failed ({})", state.reason);
            else return "";
        },
        status);
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool looks_absolute(std::string_view path) {
    if (path.starts_with('/') || path.starts_with("\\\\")) return true;
    return path.size() >= 3 && ascii_letter(path[0]) && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

} // namespace

std::string section_display_name(SnapshotSection section) {
    std::string name(snapshot_section_name(section));
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

std::optional<std::string> next_import_report_line(std::span<const ReportItem> items, std::size_t& position) {
    while (position < items.size()) {
        const ReportItem& item = items[position++];
        if (std::holds_alternative<st::Absent>(item.state)) continue;
        return section_display_name(item.item) + "=" + state_text(item.state);
    }
    return std::nullopt;
}

std::string join_import_names(const Report& report) {
    std::string lines;
    std::size_t position = 0;
    while (auto line = next_import_report_line(report.items, position)) {
        if (!lines.empty()) lines += ", ";
        lines += *line;
    }
    return fmt::format("legacy import from {} {} complete={}: {}",
                       report.source == ImportSource::windows ? "Windows" : "Mac", report.location, report.complete,
                       lines);
}

std::vector<std::string> read_json_path_list(const json::JsonValue& object, std::string_view key,
                                             bool allow_path_objects) {
    std::vector<std::string> paths;
    if (!object.is_object() || key.empty()) return paths;
    std::string capitalised(key);
    if (capitalised[0] >= 'a' && capitalised[0] <= 'z') capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
    const json::JsonValue* list = nullptr;
    for (const json::JsonMember& member : object.as_object())
        if (member.key == key) {
            list = &member.value;
            break;
        }
    if (list == nullptr)
        for (const json::JsonMember& member : object.as_object())
            if (member.key == capitalised) {
                list = &member.value;
                break;
            }
    if (list == nullptr || !list->is_array()) return paths;
    for (const json::JsonValue& element : list->as_array()) {
        const json::JsonValue* text = &element;
        if (allow_path_objects && element.is_object()) text = element.find("path");
        if (text == nullptr || !text->is_string() || !looks_absolute(text->as_string())) continue;
        push_unique_path(paths, text->as_string());
    }
    return paths;
}

} // namespace vorna::core
