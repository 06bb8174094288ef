#include "core/migration/adoption_record.h"

#include <optional>

#include "core/migration/import_report.h"

namespace vorna::core {
namespace {

// The state of the section's first item in the report, when it has one.
const Status* first_status(const Report& report, SnapshotSection section) {
    for (const ReportItem& item : report.items)
        if (item.item == section) return &item.state;
    return nullptr;
}

bool taken_over(const Status& status) {
    return std::holds_alternative<import_status::Imported>(status) || std::holds_alternative<import_status::Kept>(status);
}

Adopted classify_older_list(const std::vector<SnapshotSection>& sections, const std::filesystem::path& data_folder) {
    std::vector<Report> reports;
    if (auto complete = load_legacy_import_report(data_folder)) reports.push_back(std::move(*complete));
    if (auto attempt = load_attempt_report(data_folder)) reports.push_back(std::move(*attempt));
    Adopted adopted;
    for (SnapshotSection section : sections) {
        bool done = false;
        for (const Report& report : reports) {
            const Status* status = first_status(report, section);
            if (status != nullptr && taken_over(*status)) {
                done = true;
                break;
            }
        }
        (done ? adopted.done : adopted.pending).push_back(section);
    }
    return adopted;
}

} // namespace

Adopted adopted_state_from_text(std::string_view text, const std::filesystem::path& data_folder) {
    auto value = json::parse_json_value(text);
    if (!value) return {};
    if (auto record = json::from_json_value<Adopted>(*value)) return std::move(*record);
    auto older = snapshot_sections_from_content(*value);
    if (!older) return {};
    return classify_older_list(*older, data_folder);
}

Adopted load_adopted_state(const std::filesystem::path& data_folder) {
    auto text = read_migration_file(data_folder / adopted_state_path);
    if (!text) return {};
    return adopted_state_from_text(*text, data_folder);
}

} // namespace vorna::core
