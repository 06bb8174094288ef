#include "core/workspace/workspace_json.h"

#include <array>

namespace vorna::core {

namespace {

constexpr std::array<std::string_view, 5> location_types = {"folder", "recent", "shared", "trash", "tag"};

std::expected<std::size_t, json::JsonError> read_type(const json::JsonValue& value) {
    if (!value.is_string()) return std::unexpected(json::invalid_type(value, "a string"));
    for (std::size_t i = 0; i < location_types.size(); ++i) {
        if (value.as_string() == location_types[i]) return i;
    }
    return std::unexpected(json::unknown_variant(value.as_string(), location_types, value.source_offset()));
}

// The text of a folder or tag; nothing (absent or null) for the others.
std::expected<Location, json::JsonError> make_location(std::size_t type, const json::JsonValue* text,
                                                       const json::JsonValue& at) {
    const bool carries_text = type == 0 || type == 4;
    if (carries_text) {
        if (text == nullptr) return std::unexpected(json::missing_field("value", at));
        if (!text->is_string()) return std::unexpected(json::invalid_type(*text, "a string"));
        if (type == 0) return Location{Location::Folder{text->as_string()}};
        return Location{Location::Tag{text->as_string()}};
    }
    if (text != nullptr && !text->is_null()) return std::unexpected(json::invalid_type(*text, "unit variant"));
    switch (type) {
    case 1: return Location{Location::Recent{}};
    case 2: return Location{Location::Shared{}};
    default: return Location{Location::Trash{}};
    }
}

const json::Enumeration<PaneLayout::Kind>& layout_names() {
    static const auto names = json::enumeration<PaneLayout::Kind>(
        "enum PaneLayout", {{"single", PaneLayout::single},
                            {"columns2", PaneLayout::columns2},
                            {"rows2", PaneLayout::rows2},
                            {"columns3", PaneLayout::columns3},
                            {"rows3", PaneLayout::rows3},
                            {"columns4", PaneLayout::columns4},
                            {"rows4", PaneLayout::rows4},
                            {"grid", PaneLayout::grid}});
    return names;
}

} // namespace

std::expected<Location, json::JsonError> LocationJsonForm::read(const json::JsonValue& value) const {
    if (value.is_array()) {
        const auto& items = value.as_array();
        if (items.size() != 2) return std::unexpected(json::invalid_length(items.size(), "tuple of 2 elements", value));
        auto type = read_type(items[0]);
        if (!type) return std::unexpected(std::move(type.error()));
        return make_location(*type, &items[1], value);
    }
    if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct Location"));
    const json::JsonValue* type_value = nullptr;
    const json::JsonValue* text = nullptr;
    for (const auto& member : value.as_object()) {
        const json::JsonValue** slot = member.key == "type" ? &type_value : member.key == "value" ? &text : nullptr;
        if (slot == nullptr) continue;
        if (*slot != nullptr) return std::unexpected(json::duplicate_field(member.key, member.key_offset));
        *slot = &member.value;
    }
    if (type_value == nullptr) return std::unexpected(json::missing_field("type", value));
    auto type = read_type(*type_value);
    if (!type) return std::unexpected(std::move(type.error()));
    return make_location(*type, text, value);
}

void LocationJsonForm::write(json::JsonWriter& writer, const Location& location) const {
    writer.begin_object();
    writer.key("type");
    writer.string(location_types[location.place.index()]);
    if (const auto* folder = std::get_if<Location::Folder>(&location.place)) {
        writer.key("value");
        writer.string(folder->path);
    } else if (const auto* tag = std::get_if<Location::Tag>(&location.place)) {
        writer.key("value");
        writer.string(tag->name);
    }
    writer.end_object();
}

std::expected<PaneLayout, json::JsonError> PaneLayoutJsonForm::read(const json::JsonValue& value) const {
    auto kind = layout_names().read(value);
    if (!kind) return std::unexpected(std::move(kind.error()));
    return PaneLayout(*kind);
}

void PaneLayoutJsonForm::write(json::JsonWriter& writer, PaneLayout layout) const { writer.string(layout.name()); }

void json_pretty_member_location(json::JsonWriter& writer, std::string_view key, std::span<const Location> locations) {
    writer.key(key);
    writer.begin_array();
    for (const Location& location : locations) LocationJsonForm{}.write(writer, location);
    writer.end_array();
}

void json_pretty_member_layout(json::JsonWriter& writer, PaneLayout layout) {
    writer.key("layout");
    PaneLayoutJsonForm{}.write(writer, layout);
}

void WorkspaceJsonForm::write(json::JsonWriter& writer, const ExplorerWorkspace& workspace) const {
    writer.begin_object();
    writer.key("panes");
    json::write_json(writer, workspace.panes);
    writer.key("active_pane");
    writer.unsigned_integer(workspace.active_pane);
    writer.key("orientation");
    writer.string(workspace.vertical ? "vertical" : "horizontal");
    json_pretty_member_layout(writer, workspace.layout);
    writer.key("next_id");
    writer.unsigned_integer(workspace.next_id);
    writer.end_object();
}

} // namespace vorna::core
