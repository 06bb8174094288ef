// The legacy import run: what an earlier application left becomes the
// program's stores, each created only where none exists, with a report of
// what became of every section. A run that could not read every section is
// kept as an attempt and runs again at the next start.
#pragma once

#include <filesystem>

#include "core/migration/import_report.h"
#include "core/migration/legacy_data.h"

namespace vorna::core {

inline constexpr std::string_view shared_file_unread_text = "같은 파일({})의 다른 항목을 읽지 못해 다음에 다시 시도";

// Writes settings.json, the nine stores, the legacy snapshot and the three
// adopted stores, then the report (the complete file, or the attempt file
// when an item failed); returns the report. now is seconds since the epoch.
// Nothing in it stops the program: every failure is a failed item.
Report import_legacy_data(const std::filesystem::path& data_folder, const LegacyData& data, double now);

} // namespace vorna::core
