// Creating a folder from the New Folder sheet: the typed name is checked, and
// a taken name gets the first free number.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/fs/fs_error.h"
#include "core/text/ui_language.h"

namespace vorna::core {

class CoreOs;

// Why no folder was made: a catalog text (with its Korean form) or, for any
// other failure, the system's description of the error.
struct NewFolderError {
    std::optional<int> text_id; // text::unusable_name, folder_not_found or no_permission_to_create
    std::string text;
    bool operator==(const NewFolderError&) const = default;
};

// The path of the new folder.
std::expected<std::string, NewFolderError> create_new_folder(const CoreOs& os, std::string_view parent,
                                                             std::string_view typed_name);

// The same with the error already in the user's language.
std::expected<std::string, std::string> create_new_folder(const CoreOs& os, UiLanguage language,
                                                          std::string_view parent, std::string_view typed_name);

// What to show when creating an item failed: "no such folder" and "no
// permission" from the catalog, any other error's own description.
std::string creation_error_text(UiLanguage language, const FsError& error);

} // namespace vorna::core
