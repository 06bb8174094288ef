// The JSON forms of the workspace records, shared by workspace.json and
// saved-workspaces.json. A location is an object with "type" first and, for
// folders and tags, "value" second; readers also take "value" first, a null
// "value" for the kinds without text, and the array form [type, value].
// A pane layout is its name.
#pragma once

#include <span>
#include <string_view>

#include "core/json/json_record.h"
#include "core/workspace/workspace.h"

namespace vorna::core {

struct LocationJsonForm {
    std::expected<Location, json::JsonError> read(const json::JsonValue& value) const;
    void write(json::JsonWriter& writer, const Location& location) const;
};

struct PaneLayoutJsonForm {
    std::expected<PaneLayout, json::JsonError> read(const json::JsonValue& value) const;
    void write(json::JsonWriter& writer, PaneLayout layout) const;
};

inline LocationJsonForm json_form(json::Of<Location>) { return {}; }
inline PaneLayoutJsonForm json_form(json::Of<PaneLayout>) { return {}; }

// A member whose value is a list of locations ("entries", "tabs").
void json_pretty_member_location(json::JsonWriter& writer, std::string_view key, std::span<const Location> locations);
// The member "layout".
void json_pretty_member_layout(json::JsonWriter& writer, PaneLayout layout);

inline auto json_form(json::Of<TabHistory>) {
    return json::record<TabHistory>("struct TabHistory", json::field("entries", &TabHistory::entries),
                                    json::field("index", &TabHistory::index));
}

inline auto json_form(json::Of<Tab>) {
    return json::record<Tab>("struct Tab", json::field("id", &Tab::id), json::field("history", &Tab::history));
}

inline auto json_form(json::Of<Pane>) {
    return json::record<Pane>("struct Pane", json::field("tabs", &Pane::tabs), json::field("active", &Pane::active));
}

// Written only: no part of the program reads workspace.json back.
struct WorkspaceJsonForm {
    void write(json::JsonWriter& writer, const ExplorerWorkspace& workspace) const;
};

inline WorkspaceJsonForm json_form(json::Of<ExplorerWorkspace>) { return {}; }

inline auto json_form(json::Of<SavedPane>) {
    return json::record<SavedPane>("struct SavedPane", json::field("tabs", &SavedPane::tabs),
                                   json::field("active", &SavedPane::active));
}

inline auto json_form(json::Of<SavedWorkspace>) {
    return json::record<SavedWorkspace>(
        "struct SavedWorkspace", json::field("id", &SavedWorkspace::id), json::field("name", &SavedWorkspace::name),
        json::field("layout", &SavedWorkspace::layout), json::field("panes", &SavedWorkspace::panes),
        json::field("active_pane", &SavedWorkspace::active_pane));
}

} // namespace vorna::core
