#include "core/archive/archive_model.h"

#include "base/utf8.h"
#include "core/text/placeholders.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

std::string titled(UiLanguage language, TextId id, std::string_view name) {
    return fill_placeholders(ui_text(language, id), {{"name", name}});
}

std::string file_name_text(std::string_view path) { return normal_file_name(path).value_or(std::string()); }

} // namespace

std::optional<std::string> normal_file_name_bytes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // A trailing "." component names the folder before it.
    while (path.size() >= 2 && path.ends_with("/.")) {
        path.remove_suffix(2);
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return std::nullopt;
    return std::string(last);
}

std::optional<std::string> normal_file_name(std::string_view path) {
    auto name = normal_file_name_bytes(path);
    if (name) *name = base::utf8_lossy(*name);
    return name;
}

std::string ArchiveTask::failure_title(UiLanguage language) const {
    static constexpr TextId ids[] = {298, 299, 300, 299};
    return std::string(ui_text(language, ids[task.index()]));
}

std::string archive_task_title(const ArchiveTask& task, UiLanguage language) {
    if (const auto* compress = std::get_if<ArchiveTask::Compress>(&task.task)) {
        if (compress->items.size() == 1 && is_blank(compress->name))
            return titled(language, 294, file_name_text(compress->items.front()));
        return std::string(ui_text(language, 295));
    }
    if (const auto* extract = std::get_if<ArchiveTask::Extract>(&task.task))
        return titled(language, 296, file_name_text(extract->archive));
    if (const auto* here = std::get_if<ArchiveTask::ExtractHere>(&task.task))
        return titled(language, 296, file_name_text(here->archive));
    return titled(language, 297, file_name_text(std::get<ArchiveTask::ExtractEntry>(task.task).entry));
}

std::string default_archive_name(const std::vector<std::string>& items, UiLanguage language) {
    if (items.size() == 1) {
        if (auto name = normal_file_name(items.front())) return *name;
    }
    return std::string(ui_text(language, 585));
}

} // namespace vorna::core
