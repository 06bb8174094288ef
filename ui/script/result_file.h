// The result file of a scripted run (VORNA_UI_RESULT): the report of a run
// that started, or the load-failure document of one refused before its first
// step. Both are written by one writer, in the same layout (two-space JSON,
// members in a fixed order, no line break after the closing brace).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/os_error.h"
#include "core/json/json_value.h"

namespace vorna::ui {

// What the program was built for.
inline constexpr std::string_view script_os = "linux";
#if defined(__x86_64__)
inline constexpr std::string_view script_arch = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view script_arch = "aarch64";
#elif defined(__i386__)
inline constexpr std::string_view script_arch = "x86";
#elif defined(__riscv) && __riscv_xlen == 64
inline constexpr std::string_view script_arch = "riscv64";
#else
#error "the architecture's name for scripted results is not known"
#endif

struct ScriptReport {
    std::uint64_t trash_cleaned = 0;
    bool ok = false;
    std::vector<std::string> skipped_groups; // in the order marked, repeats kept
    std::string root;
    core::json::JsonArray steps; // the step records
};

// The three shapes of a step record.
core::json::JsonValue executed_step_record(std::string_view op, const core::json::JsonValue& step, bool ok,
                                           std::string_view detail);
core::json::JsonValue skipped_step_record(std::string_view op, const core::json::JsonValue& step,
                                          std::string_view detail);
core::json::JsonValue load_step_record(std::string_view detail);

std::string render_script_report(const ScriptReport& report);
// {"ok": false, "steps": [the load record]}.
std::string render_load_failure(std::string_view detail);

enum class ResultFileRule : std::uint8_t {
    // Isolated runs: a new file or nothing; whatever is at the path (a link
    // included) makes the write fail.
    create_new,
    // Other runs: whatever is at the path is replaced, a link itself rather
    // than its target, through a temporary file renamed over the path.
    replace,
};

std::expected<void, base::OsError> write_result_file(std::string_view path, std::string_view bytes,
                                                     ResultFileRule rule);

// "결과 파일을 쓰지 못했습니다: {path}: {error}".
std::string result_write_failure_text(std::string_view path, const base::OsError& error);

} // namespace vorna::ui
