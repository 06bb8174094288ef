// The start-up step that takes over a previous install's profile folder
// (VORNA_LEGACY_PROFILE): which items are still due, reading them, noting
// what could not be read so that it is tried again at the next start.
// Every outcome is a log line.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/migration/previous_install.h"
#include "platform/legacy/legacy_import.h"

namespace vorna::platform {

struct PreviousInstallEnvironment {
    bool data_folder_given = false; // VORNA_DATA_DIR is set, to anything
    std::optional<std::string> profile;
    static PreviousInstallEnvironment from_process();
};

// The files of the profile folder for the items asked for; an item whose
// file is there but does not read goes on the retry list.
core::PreviousInstallSource read_previous_install(const std::filesystem::path& folder,
                                                  std::span<const core::PreviousInstallItem> items, const LogLine& log);

// Once per launch, after the legacy import: the pending items (less those
// the legacy import may still bring) read and merged into the stores.
std::optional<core::PreviousInstallReport> run_previous_install_import(const std::filesystem::path& data_folder,
                                                                       const PreviousInstallEnvironment& environment,
                                                                       const LogLine& log);

} // namespace vorna::platform
