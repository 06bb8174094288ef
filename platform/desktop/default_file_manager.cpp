#include "platform/desktop/default_file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>

#include "base/utf8.h"
#include "core/fs/bounded_read.h"
#include "core/fs/replace_file.h"
#include "core/settings/file_manager_record.h"
#include "core/settings/mimeapps.h"
#include "platform/app_env/data_folder.h"
#include "platform/app_env/instance_log.h"

namespace vorna::platform {

namespace fs = std::filesystem;
using base::ErrorKind;
using base::OsError;

namespace {

using Result = std::expected<void, OsError>;

// Far beyond any real mimeapps.list; only a file planted to exhaust memory
// comes near it.
constexpr std::size_t mimeapps_limit = std::size_t{8} << 20;

std::unexpected<OsError> fixed_failure(std::string_view text) {
    return std::unexpected(OsError::with_message(ErrorKind::Other, text));
}

// Enables (and the undo at start) of one process run one at a time.
std::mutex& enable_mutex() {
    static std::mutex mutex;
    return mutex;
}

void before_change(const FileManagerPlaces& places) {
    if (places.before_change) places.before_change();
}

Result write_via_temporary(const fs::path& path, std::string_view bytes, const FileManagerPlaces* places) {
    const fs::path folder = path.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) return std::unexpected(OsError::os(error.value()));
    }
    if (places) before_change(*places);
    // A name of this process's: one left by an earlier run of the same process
    // id is ours and goes first; nothing planted there is written through.
    core::Replacement how{.temporary_name = "." + path.filename().string() + ".vorna-" + std::to_string(::getpid())};
    if (places) how.before_rename = [places] { before_change(*places); };
    return core::replace_file_via_temporary(path, bytes, how);
}

// A path needs quotes in an Exec line when it holds a character the
// desktop-entry rules reserve. Paths without one are written bare, because
// some readers of the line (the desktop's own default query among them)
// take its first word literally and would not find a quoted program.
bool needs_quotes(std::string_view path) {
    return path.find_first_of(" \t'><~|&;*?#()") != std::string_view::npos;
}

// The executable as an Exec argument. "%" starts a field code there, so a
// literal one is written "%%"; otherwise a launcher would expand it and start
// another program.
std::string exec_argument(std::string_view path) {
    std::string argument;
    for (const char c : path) {
        argument += c;
        if (c == '%') argument += '%';
    }
    return needs_quotes(path) ? "\"" + argument + "\"" : argument;
}

std::expected<core::FileManagerState, OsError> update_record(const FileManagerPlaces& places,
                                                             const std::function<void(core::FileManagerState&)>& change) {
    before_change(places);
    return core::update_file_manager_state(*places.record, change);
}

// The program is the default already by a complete earlier registration of
// this same id: the first slot whose key still names ours decides.
bool in_force_already(const FileManagerPlaces& places, const core::FileManagerState& state, const std::string& own) {
    if (!state.record || state.record->stage != core::FileManagerStage::active || state.record->slots.empty())
        return false;
    const auto text = read_mimeapps_list(places);
    if (!text) return false;
    for (const core::Slot& slot : state.record->slots) {
        const auto current = core::mimeapps_find_line(*text, slot.key);
        if (!core::desktop_ids_equal(current, slot.ours)) continue;
        for (const core::Slot& each : state.record->slots) {
            if (!core::desktop_ids_equal(each.ours, own)) return false;
        }
        return true;
    }
    return false;
}

Result restore_locked(const FileManagerPlaces& places) {
    if (!places.record) return fixed_failure(file_manager_text::no_data_folder);
    const auto state = core::load_file_manager_state(*places.record);
    if (!state) return std::unexpected(state.error());
    if (!state->record) return {};
    const auto restoring = update_record(places, [](core::FileManagerState& s) {
        if (s.record) s.record->stage = core::FileManagerStage::restoring;
    });
    if (!restoring) return std::unexpected(restoring.error());

    std::optional<OsError> failed;
    for (const core::Slot& slot : state->record->slots) {
        const auto text = read_mimeapps_list(places);
        if (!text) {
            failed = text.error();
            continue;
        }
        // A default someone chose meanwhile is theirs to keep.
        if (!core::desktop_ids_equal(core::mimeapps_find_line(*text, slot.key), slot.ours)) continue;
        if (auto set = set_default_application(places, slot.key, slot.previous); !set) failed = set.error();
    }
    if (failed) return std::unexpected(*failed);

    if (const auto entry = desktop_entry_path(places)) {
        before_change(places);
        if (::unlink(entry->c_str()) != 0 && errno != ENOENT)
            instance_log("file manager: desktop file not removed: " + OsError::last_os().display_text());
    }
    const auto cleared = update_record(places, [](core::FileManagerState& s) { s.record.reset(); });
    if (!cleared) return std::unexpected(cleared.error());
    return {};
}

} // namespace

FileManagerPlaces file_manager_places() {
    FileManagerPlaces places;
    places.record = file_manager_record_path();
    if (auto config = xdg_base_folder("XDG_CONFIG_HOME", ".config")) places.mimeapps = *config / "mimeapps.list";
    if (auto data = xdg_base_folder("XDG_DATA_HOME", ".local/share")) places.applications = *data / "applications";
    places.executable = find_program_executable("vorna-explorer");
    places.development = development_build();
    places.isolated = env_value("VORNA_DATA_DIR").has_value() || env_value("VORNA_UI_SCRIPT").has_value();
    return places;
}

std::optional<fs::path> file_manager_record_path() {
    auto data = data_folder();
    if (!data) return std::nullopt;
    return *data / core::file_manager_file_name;
}

std::optional<fs::path> desktop_entry_path(const FileManagerPlaces& places) {
    if (!places.applications) return std::nullopt;
    return *places.applications / (places.development ? "vorna-dev-folders.desktop" : "vorna-folders.desktop");
}
std::optional<fs::path> desktop_entry_path() { return desktop_entry_path(file_manager_places()); }

std::optional<std::string> desktop_entry_exec_path(const FileManagerPlaces& places) {
    if (!places.executable) return std::nullopt;
    struct stat st{};
    if (::stat(places.executable->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string text = base::utf8_lossy(places.executable->native());
    if (text.find_first_of("\n\r\"$`\\") != std::string::npos) return std::nullopt;
    return text;
}
std::optional<std::string> desktop_entry_exec_path() { return desktop_entry_exec_path(file_manager_places()); }

std::optional<std::string> own_desktop_id(const FileManagerPlaces& places) {
    if (!desktop_entry_exec_path(places) || !places.mimeapps) return std::nullopt;
    const auto entry = desktop_entry_path(places);
    if (!entry) return std::nullopt;
    return entry->filename().string();
}
std::optional<std::string> own_desktop_id() { return own_desktop_id(file_manager_places()); }

std::string desktop_entry_text(const FileManagerPlaces& places, std::string_view executable) {
    std::string text = "[Desktop Entry]\nType=Application\nName=";
    text += places.development ? "Vorna Dev" : "Vorna";
    text += "\nNoDisplay=true\nMimeType=";
    text += folder_mime_type;
    text += ";\nTryExec=";
    text += executable;
    text += "\nExec=" + exec_argument(executable) + " %f\n";
    return text;
}

bool file_manager_registration_available(const FileManagerPlaces& places) {
    return !places.isolated && places.record && own_desktop_id(places);
}
bool file_manager_registration_available() { return file_manager_registration_available(file_manager_places()); }

bool should_offer_file_manager(const FileManagerPlaces& places) {
    if (!file_manager_registration_available(places)) return false;
    const auto state = core::load_file_manager_state(*places.record);
    return state && !state->record && !state->asked;
}
bool should_offer_file_manager() { return should_offer_file_manager(file_manager_places()); }

bool default_file_manager_active(const FileManagerPlaces& places) {
    if (!file_manager_registration_available(places)) return false;
    const auto state = core::load_file_manager_state(*places.record);
    return state && state->record && state->record->stage == core::FileManagerStage::active;
}

std::expected<void, OsError> mark_file_manager_asked(const FileManagerPlaces& places) {
    if (!places.record) return fixed_failure(file_manager_text::no_data_folder);
    const auto marked = update_record(places, [](core::FileManagerState& s) { s.asked = true; });
    if (!marked) return std::unexpected(marked.error());
    return {};
}
std::expected<void, OsError> mark_file_manager_asked() { return mark_file_manager_asked(file_manager_places()); }

std::expected<void, OsError> enable_default_file_manager(const FileManagerPlaces& places) {
    std::lock_guard lock(enable_mutex());
    if (!file_manager_registration_available(places)) return fixed_failure(file_manager_text::unavailable);
    if (!places.record) return fixed_failure(file_manager_text::no_data_folder);
    const auto own = own_desktop_id(places);
    if (!own) return fixed_failure(file_manager_text::no_desktop_id);
    const auto state = core::load_file_manager_state(*places.record);
    if (!state) return std::unexpected(state.error());
    if (in_force_already(places, *state, *own)) return {};

    const auto text = read_mimeapps_list(places);
    if (!text) return std::unexpected(text.error());
    const auto current = core::mimeapps_find_line(*text, folder_mime_type);
    core::Slot slot = core::make_default_slot(folder_mime_type, current, *own);
    // Already the default by an earlier registration that did not finish:
    // what stood there before that one is what an undo must put back.
    if (!slot.previous && state->record && core::desktop_ids_equal(current, *own)) {
        for (const core::Slot& earlier : state->record->slots) {
            if (earlier.key == folder_mime_type) {
                slot.previous = earlier.previous;
                break;
            }
        }
    }
    const auto applying = update_record(places, [&](core::FileManagerState& s) {
        s.record = core::FileManagerRecord{core::FileManagerStage::applying, {slot}};
        s.asked = true;
    });
    if (!applying) return std::unexpected(applying.error());

    const auto change_desktop = [&]() -> Result {
        const auto executable = desktop_entry_exec_path(places);
        if (!executable) return fixed_failure(file_manager_text::no_executable);
        const auto entry = desktop_entry_path(places);
        if (!entry) return fixed_failure(file_manager_text::no_data_folder);
        if (auto written = write_via_temporary(*entry, desktop_entry_text(places, *executable), &places); !written)
            return written;
        return set_default_application(places, slot.key, slot.ours);
    };
    if (auto changed = change_desktop(); !changed) {
        instance_log("file manager: enable failed, restoring: " + changed.error().display_text());
        (void)restore_locked(places);
        return changed;
    }

    const auto active = update_record(places, [](core::FileManagerState& s) {
        if (s.record) s.record->stage = core::FileManagerStage::active;
    });
    if (!active) return std::unexpected(active.error());
    instance_log("file manager: enabled");
    return {};
}
std::expected<void, OsError> enable_default_file_manager() { return enable_default_file_manager(file_manager_places()); }

// Under the same lock as enabling and the undo at start, which runs on a worker.
std::expected<void, OsError> restore_default_file_manager(const FileManagerPlaces& places) {
    std::lock_guard lock(enable_mutex());
    return restore_locked(places);
}
std::expected<void, OsError> restore_default_file_manager(const fs::path& record) {
    FileManagerPlaces places = file_manager_places();
    places.record = record;
    return restore_default_file_manager(places);
}

std::expected<void, OsError> undo_interrupted_file_manager_change(const FileManagerPlaces& places) {
    std::lock_guard lock(enable_mutex());
    if (!file_manager_registration_available(places)) return {};
    const auto state = core::load_file_manager_state(*places.record);
    if (!state) return std::unexpected(state.error());
    if (!state->record || state->record->stage == core::FileManagerStage::active) return {};
    instance_log("file manager: undoing an unfinished change");
    auto undone = restore_locked(places);
    if (!undone) instance_log("file manager: unfinished change not undone: " + undone.error().display_text());
    return undone;
}
std::expected<void, OsError> undo_interrupted_file_manager_change() {
    return undo_interrupted_file_manager_change(file_manager_places());
}

std::expected<std::string, OsError> read_mimeapps_list(const FileManagerPlaces& places) {
    if (!places.mimeapps) return fixed_failure(file_manager_text::no_config_folder);
    auto text = core::read_regular_file(places.mimeapps->native(), mimeapps_limit, core::FinalLink::refuse);
    if (!text) {
        if (text.error().is_not_found()) return std::string();
        if (text.error().code == ELOOP) return fixed_failure(file_manager_text::no_config_folder);
        return std::unexpected(text.error());
    }
    if (!base::is_valid_utf8(*text))
        return std::unexpected(OsError::with_message(ErrorKind::InvalidData, "stream did not contain valid UTF-8"));
    return std::move(*text);
}
std::expected<std::string, OsError> read_mimeapps_list() { return read_mimeapps_list(file_manager_places()); }

std::expected<void, OsError> set_default_application(const FileManagerPlaces& places, std::string_view type,
                                                     const std::optional<std::string>& id) {
    if (!places.mimeapps) return fixed_failure(file_manager_text::no_config_folder);
    const auto text = read_mimeapps_list(places);
    if (!text) return std::unexpected(text.error());
    return write_via_temporary(*places.mimeapps, core::mimeapps_set_default(*text, type, id), &places);
}
std::expected<void, OsError> set_default_application(std::string_view type, const std::optional<std::string>& id) {
    return set_default_application(file_manager_places(), type, id);
}

std::expected<void, OsError> write_file_via_temporary(const fs::path& path, std::string_view bytes) {
    return write_via_temporary(path, bytes, nullptr);
}

} // namespace vorna::platform
