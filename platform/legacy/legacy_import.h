// The start-up step that carries an earlier application's data over: whether
// it runs, where that data lies, which of its files are read, what is
// logged. Nothing here stops the start; every outcome is a log line.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/migration/import_report.h"
#include "core/migration/legacy_data.h"

namespace vorna::platform {

// The preferences files of the earlier macOS application, release first.
inline constexpr std::string_view legacy_mac_app_ids[] = {"net.quorvantelis.vorna", "net.quorvantelis.vorna.dev"};

// What the step reads of the environment: VORNA_LEGACY_IMPORT,
// VORNA_LEGACY_SOURCE and HOME.
struct LegacyImportEnvironment {
    std::optional<std::string> import_switch;
    std::optional<std::string> source;
    std::optional<std::string> home;
    static LegacyImportEnvironment from_process();
};

using LogLine = std::function<void(std::string_view)>;

// "0", "off" or "false" (white space around it trimmed, letter case kept).
bool legacy_import_switched_off(std::optional<std::string_view> value);

// The earlier data of a folder: the macOS preferences file when there is one
// (its index beside it), else the folder as a Windows profile; none for
// what is neither. An index that cannot be read is a failure under index.
std::optional<core::LegacyData> legacy_source_from_folder(const std::filesystem::path& folder,
                                                          std::optional<std::string_view> home, const LogLine& log);

// Once per launch, after the single-instance lock: a recorded import only
// adopts pending snapshot sections; otherwise the source is read and
// imported, and its report line logged.
std::optional<core::Report> run_legacy_import(const std::filesystem::path& data_folder,
                                              const LegacyImportEnvironment& environment, const LogLine& log);

} // namespace vorna::platform
