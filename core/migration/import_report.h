// The migration's import report: where the data came from, when, whether the
// import is complete, and what happened to each settings area.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/migration/snapshot_section.h"

namespace vorna::core {

enum class ImportSource : std::uint8_t { mac = 0, windows = 1 };

std::string_view import_source_name(ImportSource source);
std::optional<ImportSource> import_source_from_name(std::string_view name);

namespace import_status {
struct Imported {
    std::uint64_t count = 0;
    std::string target;
    friend bool operator==(const Imported&, const Imported&) = default;
};
struct Saved {
    std::uint64_t count = 0;
    friend bool operator==(const Saved&, const Saved&) = default;
};
struct InPlace {
    std::string detail;
    friend bool operator==(const InPlace&, const InPlace&) = default;
};
struct Kept {
    std::string target;
    friend bool operator==(const Kept&, const Kept&) = default;
};
struct Absent {
    friend bool operator==(const Absent&, const Absent&) = default;
};
struct Failed {
    std::string reason;
    friend bool operator==(const Failed&, const Failed&) = default;
};
} // namespace import_status

// The outcome of one area; the alternative's index is its place in the list
// "imported", "saved", "inPlace", "kept", "absent", "failed".
using Status = std::variant<import_status::Imported, import_status::Saved, import_status::InPlace,
                            import_status::Kept, import_status::Absent, import_status::Failed>;

std::string_view status_state_name(const Status& status);

struct ReportItem {
    SnapshotSection item = SnapshotSection::shortcut;
    Status state;
    friend bool operator==(const ReportItem&, const ReportItem&) = default;
};

struct Report {
    std::uint32_t format = 1;
    ImportSource source = ImportSource::mac;
    std::string location;
    double time = 0;  // seconds since the Unix epoch
    bool complete = false;
    std::vector<ReportItem> items;
    friend bool operator==(const Report&, const Report&) = default;
};

// Where reports lie inside the data folder.
inline constexpr std::string_view complete_report_path = "migration/legacy-import.json";
inline constexpr std::string_view attempt_report_path = "migration/legacy-import-attempt.json";

} // namespace vorna::core
