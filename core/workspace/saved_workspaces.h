// saved-workspaces.json: the arrangements the user kept under a name,
// shared by every window and every running instance. Every change is one
// load-change-save cycle under the store lock, so two windows saving at once
// both keep their entry and get distinct ids.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/json_record.h"
#include "core/store/store_error.h"
#include "core/workspace/workspace.h"
#include "core/workspace/workspace_json.h"

namespace vorna::core {

struct SavedWorkspaces {
    std::vector<SavedWorkspace> items; // in the order they were added
    // The id given to the most recently added entry; never lowered, so ids
    // are not handed out twice.
    std::uint64_t next_id = 0;

    // Appends the workspace under the cleaned name with a fresh id; the new
    // entry's index, or none (store unchanged) when the name is blank.
    std::optional<std::size_t> add(std::string_view name, const ExplorerWorkspace& workspace);
    // Removes the first entry with the id, if any.
    void remove(std::uint64_t id);
    std::vector<std::string> names() const;
    std::vector<std::pair<std::uint64_t, std::string>> menu_entries() const;
    // Drops entries with a blank name, no or more than four panes, or an
    // empty pane; fits layouts and active indexes to what is there.
    static SavedWorkspaces sanitize(SavedWorkspaces store);

    friend bool operator==(const SavedWorkspaces&, const SavedWorkspaces&) = default;
};

inline auto json_form(json::Of<SavedWorkspaces>) {
    return json::record<SavedWorkspaces>("struct SavedWorkspaces",
                                         json::field("items", &SavedWorkspaces::items, json::record_default),
                                         json::field("next_id", &SavedWorkspaces::next_id, json::record_default));
}

// <data folder>/explorer/saved-workspaces.json
std::filesystem::path saved_workspaces_path(const std::filesystem::path& data_folder);

// The store, sanitised; a missing file is an empty store.
std::expected<SavedWorkspaces, StoreError> load_saved_workspaces(const std::filesystem::path& path);
std::expected<void, StoreError> save_saved_workspaces(const SavedWorkspaces& store, const std::filesystem::path& path);

// One change under the store lock: lock, load, change, save, unlock (also
// when a step fails). A file that does not read is set aside first, as the
// other stores do, and the change starts from an empty store. Gives the
// store as saved.
std::expected<SavedWorkspaces, StoreError> change_saved_workspaces(const std::filesystem::path& path,
                                                                   const std::function<void(SavedWorkspaces&)>& change);

} // namespace vorna::core
