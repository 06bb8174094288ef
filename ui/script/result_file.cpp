#include "ui/script/result_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/fs/write_all.h"
#include "core/json/json_writer.h"
#include "platform/core_os/linux_core_os.h"
#include "platform/core_os/path_calls.h"
#include "ui/script/isolation.h"

namespace vorna::ui {

namespace {

using core::json::JsonArray;
using core::json::JsonObject;
using core::json::JsonValue;

// Details carry names from the disk, which need not be UTF-8.
JsonValue utf8_text(std::string_view value) { return JsonValue(base::utf8_lossy(value)); }

std::string render(const JsonValue& document) { return core::json::to_json_pretty(document).value_or(std::string()); }

// A name beside the path that no other writer uses: the process id and a
// count, created exclusively.
std::expected<std::string, base::OsError> write_temporary_beside(std::string_view path, std::string_view bytes) {
    static unsigned attempt = 0;
    for (int tries = 0; tries < 100; ++tries) {
        const std::string temporary =
            std::string(path) + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++attempt);
        core::FsResult<base::UniqueFd> fd = platform::LinuxCoreOs().open_at(AT_FDCWD, temporary.c_str(), core::OpenKind::CreateFile);
        if (!fd) {
            if (fd.error().code == EEXIST) continue;
            return std::unexpected(fd.error());
        }
        if (auto written = core::write_all(fd->get(), bytes); !written) {
            (void)platform::remove_entry(temporary);
            return std::unexpected(written.error());
        }
        return temporary;
    }
    return std::unexpected(base::OsError::os(EEXIST));
}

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
    auto temporary = write_temporary_beside(path, bytes);
    if (!temporary) return std::unexpected(temporary.error());
    if (auto renamed = platform::rename_entry(*temporary, path); !renamed) {
        (void)platform::remove_entry(*temporary);
        return std::unexpected(renamed.error());
    }
    return {};
}

std::string result_write_failure_text(std::string_view path, const base::OsError& error) {
    return "결과 파일을 쓰지 못했습니다: " + std::string(path) + ": " + error.display_text();
}

} // namespace vorna::ui
