// Making the program the desktop's default application for folders, and
// putting the earlier default back. The program installs its own desktop
// entry and names it for "inode/directory" in the user's mimeapps.list.
// Before it touches either file it records what it is about to change in
// file-manager.json (stage "applying"); only when both files are written
// does the stage become "active". A record found "applying" or "restoring"
// at the next start is the trace of a run that stopped half-way, and is
// undone from the record.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/os_error.h"

namespace vorna::platform {

inline constexpr std::string_view folder_mime_type = "inode/directory";

namespace file_manager_text {
inline constexpr std::string_view unavailable = "이 실행에서는 기본 파일 관리자를 바꿀 수 없음";
inline constexpr std::string_view no_data_folder = "데이터 폴더 없음";
inline constexpr std::string_view no_desktop_id = "앱 식별 값 없음";
inline constexpr std::string_view no_executable = "탐색기 실행 파일 없음";
inline constexpr std::string_view no_config_folder = "설정 폴더 없음";
} // namespace file_manager_text

// Everything a registration reads and writes. `file_manager_places`
// resolves it from the process's environment; tests give their own.
struct FileManagerPlaces {
    std::optional<std::filesystem::path> record;       // file-manager.json in the data folder
    std::optional<std::filesystem::path> mimeapps;     // mimeapps.list in the config folder
    std::optional<std::filesystem::path> applications; // the user's applications folder
    std::optional<std::filesystem::path> executable;   // vorna-explorer beside the running program
    bool development = false;                          // the development build's id and name
    bool isolated = false;                             // VORNA_DATA_DIR or VORNA_UI_SCRIPT is set
    // Called just before every change of a file; crash tests end the process there.
    std::function<void()> before_change;
};

FileManagerPlaces file_manager_places();

// The data folder joined with "file-manager.json"; none without a data folder.
std::optional<std::filesystem::path> file_manager_record_path();

// "vorna-folders.desktop" in the user's applications folder
// ("vorna-dev-folders.desktop" for the development build).
std::optional<std::filesystem::path> desktop_entry_path(const FileManagerPlaces& places);
std::optional<std::filesystem::path> desktop_entry_path();

// The executable as text, when it is a regular file and its text can stand
// in an Exec line (no line break, double quote, "$", "`" or backslash).
std::optional<std::string> desktop_entry_exec_path(const FileManagerPlaces& places);
std::optional<std::string> desktop_entry_exec_path();

// The desktop entry's file name, when the executable, the mimeapps.list
// path and the desktop entry path all resolve.
std::optional<std::string> own_desktop_id(const FileManagerPlaces& places);
std::optional<std::string> own_desktop_id();

// The text of the program's desktop entry for this executable path.
std::string desktop_entry_text(const FileManagerPlaces& places, std::string_view executable);

// False in isolated and scripted runs and when the record or the own id
// cannot be resolved.
bool file_manager_registration_available(const FileManagerPlaces& places);
bool file_manager_registration_available();

// True only when the registration is available, the record reads, holds no
// registration and the user was not asked yet; any failure reads as false.
bool should_offer_file_manager(const FileManagerPlaces& places);
bool should_offer_file_manager();

// The record says the program is the default for folders now (stage
// "active"); false where the registration is not available.
bool default_file_manager_active(const FileManagerPlaces& places);

// Records that the user was asked, keeping any registration.
std::expected<void, base::OsError> mark_file_manager_asked(const FileManagerPlaces& places);
std::expected<void, base::OsError> mark_file_manager_asked();

// Makes the program the default for folders. Nothing is written when it is
// in force already. A failure after the record was written undoes what was
// done; enables of one process run one at a time.
std::expected<void, base::OsError> enable_default_file_manager(const FileManagerPlaces& places);
std::expected<void, base::OsError> enable_default_file_manager();

// Puts back what the record says was there, where the program's id still
// stands, then removes the desktop entry and the record's registration. A
// key someone else changed meanwhile is left alone.
std::expected<void, base::OsError> restore_default_file_manager(const FileManagerPlaces& places);
std::expected<void, base::OsError> restore_default_file_manager(const std::filesystem::path& record);

// At start: undoes a registration that stopped before it became active, or
// an undo that stopped half-way. Does nothing in runs where the registration
// is not available, and when the record holds nothing unfinished.
std::expected<void, base::OsError> undo_interrupted_file_manager_change(const FileManagerPlaces& places);
std::expected<void, base::OsError> undo_interrupted_file_manager_change();

// The user's mimeapps.list as UTF-8 text; the empty text when it does not
// exist. A link there is refused ("설정 폴더 없음"): the file is the user's
// own, and is never written through to a place outside the config folder.
std::expected<std::string, base::OsError> read_mimeapps_list(const FileManagerPlaces& places);
std::expected<std::string, base::OsError> read_mimeapps_list();

// Sets the default application of a type in mimeapps.list, or removes the
// type's entry when the id is none. Every other line stays as it was.
std::expected<void, base::OsError> set_default_application(const FileManagerPlaces& places, std::string_view type,
                                                           const std::optional<std::string>& id);
std::expected<void, base::OsError> set_default_application(std::string_view type, const std::optional<std::string>& id);

// Replaces the file by a temporary one beside it (".name.vorna-<pid>") and a
// rename, making missing folders first; nothing is flushed to the disk.
std::expected<void, base::OsError> write_file_via_temporary(const std::filesystem::path& path, std::string_view bytes);

} // namespace vorna::platform
