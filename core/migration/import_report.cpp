#include "core/migration/import_report.h"

#include <array>

namespace vorna::core {
namespace {
constexpr std::array<std::string_view, 6> state_names{"imported", "saved", "inPlace", "kept", "absent", "failed"};
}

std::string_view import_source_name(ImportSource source) {
    return source == ImportSource::mac ? "mac" : "windows";
}

std::optional<ImportSource> import_source_from_name(std::string_view name) {
    if (name == "mac") return ImportSource::mac;
    if (name == "windows") return ImportSource::windows;
    return std::nullopt;
}

std::string_view status_state_name(const Status& status) { return state_names.at(status.index()); }

} // namespace vorna::core
