// The one object through which the interface asks the desktop for what is
// not a file operation: installed applications and starting them, opening
// items, icons, mail, the primary selection, file information and the
// file-name index. Operations wait for child processes or read files, so
// callers run them off the main thread. Each window, the start-up and the
// icon workers make their own with DesktopServices::create(); objects share
// nothing but the process-wide reaper of started programs.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/os_error.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/file_info.h"
#include "platform/desktop/icons.h"
#include "platform/desktop/mail_share.h"
#include "platform/desktop/name_index.h"
#include "platform/desktop/program_start.h"

namespace vorna::platform {

using DesktopResult = std::expected<void, base::OsError>;

class DesktopServices {
public:
    // A new object with an empty name index of its own.
    static std::shared_ptr<DesktopServices> create();

    std::vector<AppEntry> list_applications() const;
    std::vector<FileInfo> search_names(std::string_view query, std::size_t limit) const;
    std::optional<IconImage> application_icon(const AppEntry& entry) const;
    std::optional<IconImage> file_icon(const FileInfo& item) const;
    DesktopResult launch_application(const AppEntry& entry) const;
    // xdg-open on the path, forgotten once started.
    DesktopResult open_with_default(std::string_view path) const;
    // xdg-open on the item, watched: an opener that ends without opening it
    // says why to `failed`, on a thread of its own (open_watched).
    DesktopResult open_with_default(std::string_view path, OpenFailed failed) const;
    // A PDF at the page (its file URL with "#page="), else or on failure the plain path.
    DesktopResult open_at_page(std::string_view path, std::int32_t page) const;
    // The parent folder ("/" when there is none); the item is not selected.
    DesktopResult open_containing_folder(std::string_view path) const;
    std::expected<ShareHandle, base::OsError> share_by_mail(std::span<const std::string> paths) const;
    // With a program: it gets the target as its only argument; else xdg-open.
    DesktopResult open_target(std::string_view target, const std::optional<std::string>& program) const;
    std::optional<std::string> primary_selection() const;
    std::optional<FileInfo> file_info(std::string_view path) const;
    void refresh_name_index() const;

private:
    DesktopServices() : name_index_(NameIndex::create()) {}
    std::shared_ptr<NameIndex> name_index_;
};

// "file://" and the percent-encoded path, then "#page=" and the page (0 as 1).
std::string file_url_with_page(std::string_view path, std::int32_t page);

} // namespace vorna::platform
