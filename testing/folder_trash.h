// A Trash for tests: items are renamed into a folder of their own (never
// replacing anything), and each call can be made to fail in the ways the
// platform's Trash fails.
#pragma once

#include <fcntl.h>
#include <stdio.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/fs/fs_error.h"
#include "core/path/path.h"
#include "core/text/text_ids.h"
#include "core/transfers/platform_trash.h"

namespace vorna::testing {

class FolderTrash : public core::PlatformTrash {
public:
    enum class Fault { None, Refuse, RefuseAfterTaking, WithWarning, WithoutRecord, NoTrashOnVolume };

    explicit FolderTrash(std::string folder) : folder_(std::move(folder)) {}

    mutable Fault next_fault = Fault::None; // applies to the next trash call only
    mutable bool refuse_restore = false;
    std::function<void()> before_each_step; // runs before every change it makes
    mutable int taken = 0;

    core::TrashResult<core::TrashTicket> trash(std::string_view path) const override { return trash_from(path, path); }

    core::TrashResult<core::TrashTicket> trash_from(std::string_view path, std::string_view original) const override {
        const Fault fault = std::exchange(next_fault, Fault::None);
        if (fault == Fault::Refuse) return std::unexpected(core::TrashError::plain(core::FsError::os(EACCES)));
        if (fault == Fault::NoTrashOnVolume || !serves_items) {
            return std::unexpected(core::TrashError::plain(
                core::FsError::with_message(core::ErrorKind::CrossesDevices, "no Trash on this volume")));
        }
        const std::string place = core::join_path(folder_, std::to_string(++taken) + "-" +
                                                               std::string(core::path_file_name(path)));
        if (before_each_step) before_each_step();
        if (::renameat2(AT_FDCWD, std::string(path).c_str(), AT_FDCWD, place.c_str(), RENAME_NOREPLACE) != 0) {
            return std::unexpected(core::TrashError::plain(core::FsError::last_os()));
        }
        switch (fault) {
        case Fault::RefuseAfterTaking:
            return std::unexpected(core::TrashError::plain(core::FsError::os(EIO)));
        case Fault::WithWarning:
            return std::unexpected(core::TrashError{core::FsError::os(EIO), core::TrashedWithWarning{place, "warned"}});
        case Fault::WithoutRecord:
            return std::unexpected(core::TrashError{
                core::text_error(core::ErrorKind::Other, core::text::trashed_place_unconfirmed),
                core::TrashedWithoutRecord{place, ""}});
        default: return core::TrashTicket{std::string(original), place};
        }
    }

    core::FsResult<void> restore(const core::TrashTicket& ticket) const override {
        if (refuse_restore) return core::os_fail(EACCES);
        if (before_each_step) before_each_step();
        if (::renameat2(AT_FDCWD, ticket.trash_path.c_str(), AT_FDCWD, ticket.original_path.c_str(),
                        RENAME_NOREPLACE) != 0) {
            return core::last_os_fail();
        }
        return {};
    }

    // Whether it answers for items at all, as a Trash that serves no volume
    // of theirs; an original deleted for good goes the way the platform's
    // does, only while it is still the item named.
    // A file of the name `delete_stops_at` is one the share holds locked:
    // the delete removes everything else it can and then fails, as a
    // permanent delete that stopped part-way. Each removal is a step.
    mutable bool serves_items = true;
    mutable int deleted = 0;
    mutable std::string delete_stops_at;
    bool serves(std::string_view) const override { return serves_items; }
    core::FsResult<void> delete_for_good(std::string_view path, std::string_view identity) const override {
        struct stat st{};
        const std::filesystem::path top{std::string(path)};
        if (::lstat(top.c_str(), &st) != 0) return core::last_os_fail();
        if (std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) != identity) return core::os_fail(ESTALE);
        std::vector<std::filesystem::path> entries;
        if (S_ISDIR(st.st_mode)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
                entries.push_back(entry.path());
        }
        // Deepest first, so that each folder goes once it is empty.
        std::ranges::sort(entries, std::greater<>{});
        entries.push_back(top);
        bool stopped = false;
        for (const auto& entry : entries) {
            if (!delete_stops_at.empty() && entry.filename() == delete_stops_at) {
                stopped = true;
                continue;
            }
            if (before_each_step) before_each_step();
            std::error_code error;
            std::filesystem::remove(entry, error);
            if (error && !stopped) return core::os_fail(error.value());
        }
        if (stopped) return core::os_fail(EBUSY);
        ++deleted;
        return {};
    }

    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

} // namespace vorna::testing
