#include "core/transfer/recovery_record.h"

#include "base/hex_digits.h"
#include "core/fs/work_folder.h"

namespace vorna::core::transfer_recovery {

bool is_plain_file_name(std::string_view text) {
    if (text.empty() || text == "." || text == "..") return false;
    return text.find_first_of(std::string_view("\0/\\", 3)) == std::string_view::npos;
}

bool has_non_hex_digit(std::string_view text) {
    return !base::all_hex_digits(text);
}

bool Record::is_valid() const {
    if (version != 1) return false;
    if (!source.starts_with('/') || !folder.starts_with('/')) return false;
    if (!is_plain_file_name(target_name)) return false;
    if (!is_plain_file_name(stage_name) || !stage_name.starts_with(work_folder_prefix)) return false;
    if (std::string_view(stage_name).substr(work_folder_prefix.size()) != id) return false;
    if (id.empty() || has_non_hex_digit(id)) return false;
    return !has_non_hex_digit(run);
}

std::expected<std::string, json::JsonError> record_text(const Record& record) {
    return json::to_json_compact(record);
}

std::expected<Record, json::JsonError> parse_record(std::string_view text) {
    return json::from_json_slice<Record>(text);
}

} // namespace vorna::core::transfer_recovery
