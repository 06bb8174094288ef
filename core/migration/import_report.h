// The migration's import report: where the data came from, when, whether the
// import is complete, and what happened to each settings area.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/json_record.h"
#include "core/migration/snapshot_section.h"
#include "core/json/unit_variant_form.h"
#include "core/store/store_error.h"

namespace vorna::core {

enum class ImportSource : std::uint8_t { mac = 0, windows = 1 };

inline auto json_form(json::Of<ImportSource>) {
    return json::unit_variant_form<ImportSource>("enum ImportSource",
                                           {{"mac", ImportSource::mac}, {"windows", ImportSource::windows}});
}

// An ImportSource from JSON text.
std::expected<ImportSource, json::JsonError> json_read_import_source(std::string_view text);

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
using Status = std::variant<import_status::Imported, import_status::Saved, import_status::InPlace, import_status::Kept,
                            import_status::Absent, import_status::Failed>;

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
    double time = 0; // seconds since the Unix epoch
    bool complete = false;
    std::vector<ReportItem> items;
    friend bool operator==(const Report&, const Report&) = default;
};

// An object with "item", "state" and the state's own members beside them.
struct ReportItemForm {
    std::expected<ReportItem, json::JsonError> read(const json::JsonValue& value) const;
    void write(json::JsonWriter& writer, const ReportItem& item) const;
};
inline ReportItemForm json_form(json::Of<ReportItem>) {
    return {};
}

inline auto json_form(json::Of<Report>) {
    using json::field;
    return json::record<Report>("struct Report", field("format", &Report::format), field("source", &Report::source),
                                field("location", &Report::location), field("time", &Report::time),
                                field("complete", &Report::complete), field("items", &Report::items));
}

// Where reports lie inside the data folder.
inline constexpr std::string_view complete_report_path = "migration/legacy-import.json";
inline constexpr std::string_view attempt_report_path = "migration/legacy-import-attempt.json";

// Writes the report into the data folder: a complete one to
// migration/legacy-import.json, then removes the attempt file whatever the
// write gave; an incomplete one to migration/legacy-import-attempt.json.
std::expected<void, StoreError> write_import_report(const std::filesystem::path& data_folder, const Report& report);

// The migration's own files are small: what is larger, not a regular file
// (a FIFO must not hang the start-up) or unreadable reads as absent.
inline constexpr std::size_t migration_file_limit = std::size_t{16} << 20;
std::optional<std::string> read_migration_file(const std::filesystem::path& path);

// The report of a finished import; none when it is missing or does not read.
std::optional<Report> load_legacy_import_report(const std::filesystem::path& data_folder);
// The report of an attempt that did not complete, read the same way.
std::optional<Report> load_attempt_report(const std::filesystem::path& data_folder);
// Whether a finished import is recorded: the report file is there, whatever it holds.
bool legacy_import_recorded(const std::filesystem::path& data_folder);

} // namespace vorna::core
