#include "platform/desktop/desktop_services.h"

#include <algorithm>

#include "base/percent_encoding.h"
#include "core/path/path.h"
#include "platform/desktop/primary_selection.h"
#include "platform/desktop/program_start.h"

namespace vorna::platform {

namespace {

bool names_a_pdf(std::string_view path) {
    const std::string_view name = core::path_file_name(path);
    if (name.empty() || name == "..") return false;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot - 1 != 3) return false;
    const std::string_view extension = name.substr(dot + 1);
    return std::equal(extension.begin(), extension.end(), "pdf",
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

} // namespace

std::string file_url_with_page(std::string_view raw, std::int32_t page) {
    std::string text(raw);
    const bool drive = text.size() >= 2 && text[1] == ':' &&
                       ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    if (drive || text.starts_with("\\\\")) std::ranges::replace(text, '\\', '/');
    std::string joined;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        const auto end = text.find('/', start);
        const std::string_view piece = std::string_view(text).substr(start, end - start);
        if (!first) joined.push_back('/');
        joined += first && drive ? std::string(piece) : base::percent_encode_component(piece);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "file://" + std::string(joined.starts_with('/') ? "" : "/") + joined + "#page=" +
           std::to_string(page == 0 ? 1 : page);
}

std::shared_ptr<DesktopServices> DesktopServices::create() {
    return std::shared_ptr<DesktopServices>(new DesktopServices());
}

std::vector<AppEntry> DesktopServices::list_applications() const {
    return platform::list_applications(preferred_locale());
}

std::vector<FileInfo> DesktopServices::search_names(std::string_view query, std::size_t limit) const {
    return name_index_->query(query, limit);
}

std::optional<IconImage> DesktopServices::application_icon(const AppEntry& entry) const {
    return platform::application_icon(entry);
}

std::optional<IconImage> DesktopServices::file_icon(const FileInfo& item) const { return platform::file_icon(item); }

DesktopResult DesktopServices::launch_application(const AppEntry& entry) const {
    return platform::launch_application(entry);
}

DesktopResult DesktopServices::open_with_default(std::string_view path) const {
    const std::string argument(path);
    return launch_detached("xdg-open", std::span(&argument, 1));
}

DesktopResult DesktopServices::open_with_default(std::string_view path, OpenFailed failed) const {
    return open_watched(path, std::move(failed));
}

DesktopResult DesktopServices::open_at_page(std::string_view path, std::int32_t page) const {
    // Only the plain attempt's error is worth showing: the page form is a nicety.
    if (names_a_pdf(path) && open_with_xdg_open(file_url_with_page(path, page))) return {};
    return open_with_xdg_open(path);
}

DesktopResult DesktopServices::open_containing_folder(std::string_view path) const {
    std::string parent = "/";
    if (const auto found = core::path_parent(path); found && !found->empty()) parent = *found;
    return open_with_default(parent);
}

std::expected<ShareHandle, base::OsError> DesktopServices::share_by_mail(std::span<const std::string> paths) const {
    return start_mail_share(paths);
}

DesktopResult DesktopServices::open_target(std::string_view target, const std::optional<std::string>& program) const {
    if (program) return run_program_with_target(*program, target);
    return open_with_default(target);
}

std::optional<std::string> DesktopServices::primary_selection() const { return primary_selection_text(); }

std::optional<FileInfo> DesktopServices::file_info(std::string_view path) const { return file_info_of_path(path); }

void DesktopServices::refresh_name_index() const { name_index_->refresh(name_index_roots()); }

} // namespace vorna::platform
