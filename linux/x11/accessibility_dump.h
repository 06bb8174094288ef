// End-to-end tests read what a window would tell an accessibility bus: with
// KELV_ACCESSIBILITY_DUMP naming a folder, each window writes its latest tree
// there as JSON ("window-<id>.json"), replacing the file atomically.
#pragma once

#include <cstdlib>
#include <expected>
#include <filesystem>
#include <string>

#include "kelv/platform/error.h"
#include "kelv/platform/platform_types.h"
#include "kelv/platform/platform_window.h"

namespace kelv::linux_platform {

inline constexpr const char* accessibility_dump_variable = "KELV_ACCESSIBILITY_DUMP";

// The folder the variable names; null when it is unset or empty.
inline const char* accessibility_dump_folder() {
    const char* folder = std::getenv(accessibility_dump_variable);
    return folder != nullptr && *folder != '\0' ? folder : nullptr;
}

std::string accessibility_tree_json(const kelv::AccessibilityTreeUpdate& tree);

std::expected<void, kelv::Error> write_accessibility_dump(const std::filesystem::path& folder, kelv::WindowId window,
                                                          const kelv::AccessibilityTreeUpdate& tree);

} // namespace kelv::linux_platform
