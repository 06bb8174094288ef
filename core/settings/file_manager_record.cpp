#include "core/settings/file_manager_record.h"

#include <array>

namespace vorna::core {
namespace {
constexpr std::array<std::string_view, 3> stage_names{"applying", "active", "restoring"};
}

std::string_view file_manager_stage_name(FileManagerStage stage) {
    return stage_names.at(static_cast<std::size_t>(stage));
}

std::optional<FileManagerStage> file_manager_stage_from_name(std::string_view name) {
    for (std::size_t i = 0; i < stage_names.size(); ++i)
        if (stage_names[i] == name) return static_cast<FileManagerStage>(i);
    return std::nullopt;
}

} // namespace vorna::core
