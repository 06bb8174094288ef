#include "platform/legacy/legacy_import.h"

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>

#include "base/utf8.h"
#include "content/index/legacy_index.h"
#include "core/fs/bounded_read.h"
#include "core/migration/import_lines.h"
#include "core/migration/legacy_import.h"
#include "core/migration/mac_import.h"
#include "core/migration/plist.h"
#include "core/migration/snapshot_adoption.h"
#include "core/migration/windows_import.h"
#include "core/naming/white_space.h"
#include "core/text/debug_form.h"

namespace vorna::platform {
namespace {

using S = core::SnapshotSection;

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool regular_file_at(const std::filesystem::path& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folder_at(const std::filesystem::path& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The outcome of one adopted section as the log shows it: Imported { count: 1, target: "…" }.
std::string status_text(const core::Status& status) {
    namespace st = core::import_status;
    std::string out;
    std::visit(
        [&out](const auto& state) {
            using T = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<T, st::Imported>)
                core::DebugRecord(out, "Imported").field("count", state.count).field("target", state.target);
            else if constexpr (std::is_same_v<T, st::Saved>) core::DebugRecord(out, "Saved").field("count", state.count);
            else if constexpr (std::is_same_v<T, st::InPlace>)
                core::DebugRecord(out, "InPlace").field("detail", state.detail);
            else if constexpr (std::is_same_v<T, st::Kept>) core::DebugRecord(out, "Kept").field("target", state.target);
            else if constexpr (std::is_same_v<T, st::Absent>) out += "Absent";
            else core::DebugRecord(out, "Failed").field("reason", state.reason);
        },
        status);
    return out;
}

std::optional<core::LegacyData> mac_source(const std::filesystem::path& folder, const std::filesystem::path& file,
                                           std::optional<std::string_view> home, const LogLine& log) {
    auto bytes = core::read_regular_file(file.native(), core::max_plist_size, core::FinalLink::follow);
    if (!bytes) return std::nullopt;
    auto data = core::import_mac_preferences(*bytes, home, base::utf8_lossy(file.native()));
    if (!data) {
        log("legacy plist unreadable: " + data.error());
        return std::nullopt;
    }
    const std::filesystem::path index = folder / "ContentSearch/vectors.sqlite3";
    if (regular_file_at(index)) {
        auto roots = content::import_legacy_index_roots(index);
        if (!roots) {
            data->add_failure(S::index, roots.error().display_text());
        } else {
            if (!data->index) data->index = core::LegacyIndex{};
            data->index->roots = std::move(*roots);
        }
    }
    return std::move(*data);
}

std::optional<core::LegacyData> windows_source(const std::filesystem::path& folder) {
    const std::filesystem::path database = folder / "content-search/desktop-index-v1.sqlite";
    std::optional<core::LegacyIndex> index;
    std::optional<std::string> notice;
    if (regular_file_at(database)) {
        auto settings = content::import_legacy_index(database);
        if (!settings) notice = std::move(settings.error());
        else if (*settings)
            index = core::LegacyIndex{(*settings)->roots, (*settings)->excluded,
                                      (*settings)->live == 2 ? std::nullopt : std::optional((*settings)->live == 1)};
    }
    core::LegacyData data = core::import_windows_profile(folder, index);
    // Not read this time: a failure, so that the import runs again and reads it then.
    if (notice) data.add_failure(S::index, std::move(*notice));
    return data;
}

} // namespace

LegacyImportEnvironment LegacyImportEnvironment::from_process() {
    return {environment_value("VORNA_LEGACY_IMPORT"), environment_value("VORNA_LEGACY_SOURCE"),
            environment_value("HOME")};
}

bool legacy_import_switched_off(std::optional<std::string_view> value) {
    if (!value || !base::is_valid_utf8(*value)) return false;
    const std::string word = core::trim_white_space(*value);
    return word == "0" || word == "off" || word == "false";
}

std::optional<core::LegacyData> legacy_source_from_folder(const std::filesystem::path& folder,
                                                          std::optional<std::string_view> home, const LogLine& log) {
    for (std::string_view id : legacy_mac_app_ids) {
        const std::filesystem::path file = folder / (std::string(id) + ".plist");
        if (regular_file_at(file)) return mac_source(folder, file, home, log);
    }
    if (!folder_at(folder)) return std::nullopt;
    return windows_source(folder);
}

std::optional<core::Report> run_legacy_import(const std::filesystem::path& data_folder,
                                              const LegacyImportEnvironment& environment, const LogLine& log) {
    if (legacy_import_switched_off(environment.import_switch)) return std::nullopt;
    if (core::legacy_import_recorded(data_folder)) {
        for (const core::ReportItem& item : core::adopt_pending_snapshot_sections(data_folder))
            log("legacy snapshot " + core::section_display_name(item.item) + ": " + status_text(item.state));
        return std::nullopt;
    }
    if (!environment.source || environment.source->empty()) return std::nullopt;
    std::optional<std::string> home;
    if (environment.home && !environment.home->empty()) home = base::utf8_lossy(*environment.home);
    auto data = legacy_source_from_folder(*environment.source, home, log);
    if (!data || !core::has_legacy_data(*data)) return std::nullopt;
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const double now = since_epoch.count() < 0 ? 0 : std::chrono::duration<double>(since_epoch).count();
    core::Report report = core::import_legacy_data(data_folder, *data, now);
    log(core::join_import_names(report));
    return report;
}

} // namespace vorna::platform
