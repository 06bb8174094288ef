#include "ui/script/result_file.h"

#include <cstdio>

#include "base/utf8.h"
#include "core/fs/replace_file.h"
#include "core/json/json_writer.h"
#include "ui/script/isolation.h"

namespace vorna::ui {

namespace {

using core::json::JsonArray;
using core::json::JsonObject;
using core::json::JsonValue;

// Details carry names from the disk, which need not be UTF-8.
JsonValue utf8_text(std::string_view value) { return JsonValue(base::utf8_lossy(value)); }

std::string render(const JsonValue& document) { return core::json::to_json_pretty(document).value_or(std::string()); }

} // namespace

JsonValue executed_step_record(std::string_view op, const JsonValue& step, bool ok, std::string_view detail) {
    return JsonValue(JsonObject{{"op", utf8_text(op)}, {"step", step}, {"ok", ok}, {"detail", utf8_text(detail)}});
}

JsonValue skipped_step_record(std::string_view op, const JsonValue& step, std::string_view detail) {
    return JsonValue(
        JsonObject{{"op", utf8_text(op)}, {"step", step}, {"ok", true}, {"skipped", true}, {"detail", utf8_text(detail)}});
}

JsonValue load_step_record(std::string_view detail) {
    return JsonValue(JsonObject{{"op", "load"}, {"ok", false}, {"detail", utf8_text(detail)}});
}

std::string render_script_report(const ScriptReport& report) {
    JsonArray groups;
    for (const std::string& group : report.skipped_groups) groups.push_back(utf8_text(group));
    return render(JsonValue(JsonObject{{"trash_cleaned", report.trash_cleaned},
                                       {"ok", report.ok},
                                       {"skipped_groups", std::move(groups)},
                                       {"os", script_os},
                                       {"arch", script_arch},
                                       {"root", utf8_text(report.root)},
                                       {"steps", report.steps}}));
}

std::string render_load_failure(std::string_view detail) {
    return render(JsonValue(JsonObject{{"ok", false}, {"steps", JsonArray{load_step_record(detail)}}}));
}

std::expected<void, base::OsError> write_result_file(std::string_view path, std::string_view bytes,
                                                     ResultFileRule rule) {
    if (rule == ResultFileRule::create_new) return write_new_file(path, bytes);
    return core::replace_file_via_temporary(path, bytes, core::Flush::no);
}

std::string result_write_failure_text(std::string_view path, const base::OsError& error) {
    return "결과 파일을 쓰지 못했습니다: " + std::string(path) + ": " + error.display_text();
}

} // namespace vorna::ui
