// The proof, made before a scripted run touches any state, that a run which
// asks for isolation works only on throw-away folders below the system
// temporary folder: a fresh result file, a new or empty data folder that is
// no link and shares nothing with the program's real data folders, and an
// empty start folder apart from the data folder. Nothing here creates,
// changes or deletes anything, except write_new_file and the refusal.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/os_error.h"
#include "core/fs/item_kind.h"

namespace vorna::ui {

// The largest scenario file read; a larger one is not read at all.
inline constexpr std::size_t scenario_size_limit = 64u << 20;

// Whether the scenario holds, in its "steps" array, an object whose "op" is
// "require_isolated". A file that cannot be read or parsed asks for nothing.
bool ui_script_requires_isolation(const std::filesystem::path& scenario);

// Whether a result file may be created there: nothing (not even a dangling
// link) is at the path, its last component is a plain name, and its folder
// resolves to the temporary folder or below it.
bool is_fresh_result_path(std::string_view path);

// The data-folder rules, refusals bare (the caller adds its prefix): a folder
// strictly below the temporary folder, not itself a link, overlapping none of
// the real data folders (by path or by device and inode), whose "explorer"
// folder and keep list are no links out of it.
std::expected<void, std::string> check_isolated_data_folder(std::string_view data_folder,
                                                            std::string_view temp_folder,
                                                            const std::vector<std::string>& real_data_folders);

// The data-folder rules for the folder VORNA_DATA_DIR names now (empty when
// unset), below the system's temporary folder and apart from the real data
// folders; the refusal bare.
std::expected<void, std::string> check_current_data_folder();

// Device and inode of the folder at the path, opened without following a
// final link; none when it cannot be opened.
std::optional<core::FileIdentity> folder_identity(std::string_view path);

// All checks of an isolated run, reading VORNA_UI_RESULT, VORNA_DATA_DIR and
// the temporary folder from the environment; the refusal text otherwise.
std::expected<void, std::string> check_script_isolation(const std::optional<std::string>& start_folder);

// Creates a new file and writes all bytes; fails with EEXIST where anything
// (a link included) has the name, which it never replaces. The file is closed
// in every case. Its opposite is platform::write_file_replacing.
std::expected<void, base::OsError> write_new_file(std::string_view path, std::string_view bytes);

// Prints "VORNA_UI_SCRIPT: {message}", writes the failed result when
// VORNA_UI_RESULT names a fresh path, and ends the process with status 2.
[[noreturn]] void refuse_scripted_run(const std::string& message);

} // namespace vorna::ui
