// The local file system for tests, with single operations that can be
// replaced: a move "across devices", a copy that does not verify, access
// rules that cannot be applied, or a pause in the middle of a copy.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/fs/local_file_system.h"

namespace vorna::testing {

class HookedFileSystem final : public core::LocalFileSystem {
public:
    explicit HookedFileSystem(const core::CoreOs& os) : disk_(os) {}

    // Return a value to answer in place of the real call.
    std::function<std::optional<core::FsResult<void>>(std::string_view from, std::string_view to)> on_rename;
    std::function<std::optional<core::FsResult<bool>>(std::string_view a, std::string_view b)> on_same_tree;
    std::function<void(std::string_view a, std::string_view b)> after_same_tree;
    std::function<void(std::string_view from, std::string_view to)> before_copy;
    std::optional<core::FsError> access_error;
    // Runs before every operation that changes something (a crash test
    // counts them).
    std::function<void()> before_change;
    // Runs before each listing of a folder (in any of its five forms); an
    // error returned fails that listing.
    std::function<std::optional<core::FsError>(std::string_view folder)> before_list;
    // Runs before each look for one item (whether it exists, where it leads):
    // a test can stall there.
    std::function<void(std::string_view path)> before_look;
    // Says that a folder may be kept out, as a remote file system would: a
    // walk then probes each folder before it lists it, one at a time.
    bool probes_every_folder = false;
    // Says that copies into a folder are written in place, as onto a WebDAV
    // share of the desktop's bridge; unset, the disk's answer.
    std::function<bool(std::string_view folder)> in_place;

    core::FsResult<void> rename(std::string_view from, std::string_view to) const override {
        step();
        if (on_rename) {
            if (auto answer = on_rename(from, to)) return *answer;
        }
        return disk_.rename(from, to);
    }
    core::FsResult<bool> same_tree(std::string_view a, std::string_view b) const override {
        if (on_same_tree) {
            if (auto answer = on_same_tree(a, b)) return *answer;
        }
        auto same = disk_.same_tree(a, b);
        if (after_same_tree) after_same_tree(a, b);
        return same;
    }
    core::FsResult<void> copy_tree(std::string_view from, std::string_view to, core::CopyFlush flush,
                                   const core::CopySteer* steer = nullptr) const override {
        step();
        if (before_copy) before_copy(from, to);
        return disk_.copy_tree(from, to, flush, steer);
    }
    bool writes_in_place(std::string_view folder) const override {
        return in_place ? in_place(folder) : disk_.writes_in_place(folder);
    }
    core::FsResult<void> copy_tree_in_place(std::string_view from, std::string_view to, core::CopyFlush flush,
                                            const core::CopySteer* steer, const core::MadeInPlace& made) const override {
        step();
        if (before_copy) before_copy(from, to);
        return disk_.copy_tree_in_place(from, to, flush, steer, made);
    }
    core::FsResult<void> apply_access(std::string_view path) const override {
        step();
        if (access_error) return std::unexpected(*access_error);
        return disk_.apply_access(path);
    }

    const core::CoreOs& core_os() const override { return disk_.core_os(); }
    core::FsResult<core::FsItemKind> item_kind(std::string_view path) const override { return disk_.item_kind(path); }
    bool exists(std::string_view path) const override {
        if (before_look) before_look(path);
        return disk_.exists(path);
    }
    core::FsResult<std::string> fingerprint(std::string_view path) const override { return disk_.fingerprint(path); }
    core::FsResult<std::vector<core::FsEntry>> read_dir(std::string_view folder) const override {
        if (auto error = listing_fault(folder)) return std::unexpected(*error);
        return disk_.read_dir(folder);
    }
    core::FsResult<std::optional<std::vector<core::FsEntry>>>
    read_dir_outside_roots(const std::vector<std::string>& roots, std::string_view folder) const override {
        if (auto error = listing_fault(folder)) return std::unexpected(*error);
        return disk_.read_dir_outside_roots(roots, folder);
    }
    core::FsResult<std::optional<std::vector<core::FsEntry>>>
    read_dir_filtered(const std::vector<std::string>& roots, std::string_view folder,
                      const std::vector<std::string>& left_out) const override {
        if (auto error = listing_fault(folder)) return std::unexpected(*error);
        return disk_.read_dir_filtered(roots, folder, left_out);
    }
    core::FsResult<std::vector<core::FsEntry>> read_dir_names_first(std::string_view folder) const override {
        if (auto error = listing_fault(folder)) return std::unexpected(*error);
        return disk_.read_dir_names_first(folder);
    }
    std::unique_ptr<ListingOutsideRoots> list_outside_roots(std::vector<std::string> roots) const override {
        class Hooked final : public ListingOutsideRoots {
        public:
            Hooked(const HookedFileSystem& files, std::unique_ptr<ListingOutsideRoots> disk)
                : files_(files), disk_(std::move(disk)) {}
            core::FsResult<std::optional<std::vector<core::FsEntry>>>
            list(std::string_view folder, const std::vector<std::string>& left_out, bool names_first,
                 std::string& in_place) override {
                in_place.clear();
                if (auto error = files_.listing_fault(folder)) return std::unexpected(*error);
                return disk_->list(folder, left_out, names_first, in_place);
            }

        private:
            const HookedFileSystem& files_;
            std::unique_ptr<ListingOutsideRoots> disk_;
        };
        return std::make_unique<Hooked>(*this, disk_.list_outside_roots(std::move(roots)));
    }
    bool read_entry_details(std::string_view path, core::FsEntry& entry) const override {
        return disk_.read_entry_details(path, entry);
    }
    core::FsResult<std::string> canonicalize(std::string_view path) const override {
        if (before_look) before_look(path);
        return disk_.canonicalize(path);
    }
    core::FsResult<std::vector<FingerprintedEntry>> read_dir_fingerprints(std::string_view folder) const override {
        return disk_.read_dir_fingerprints(folder);
    }
    bool timed_probe(std::string_view path, std::chrono::nanoseconds limit) const override {
        return disk_.timed_probe(path, limit);
    }
    bool may_keep_folders_out() const override { return probes_every_folder || disk_.may_keep_folders_out(); }
    std::set<std::string> read_dir_names(std::string_view folder) const override { return disk_.read_dir_names(folder); }
    core::FileOpState file_op_state() const override { return disk_.file_op_state(); }
    core::FsResult<std::uint64_t> size_of(std::string_view path) const override { return disk_.size_of(path); }
    core::FsResult<std::string> create_work_dir(std::string_view parent) const override {
        return step(), disk_.create_work_dir(parent);
    }
    core::FsResult<void> remove_dir(std::string_view path) const override { return step(), disk_.remove_dir(path); }
    core::FsResult<core::DirHandle> open_dir(std::string_view path) const override { return disk_.open_dir(path); }
    core::FsResult<bool> apply_access_within(std::string_view item, std::string_view part) const override {
        return disk_.apply_access_within(item, part);
    }
    core::FsResult<std::string> identity(std::string_view path) const override { return disk_.identity(path); }

    // Renames of `item` out of its own folder fail as they would between
    // two devices; setting it aside beside itself still works.
    void move_across_devices(std::string item) {
        on_rename = [item = std::move(item)](std::string_view from,
                                             std::string_view to) -> std::optional<core::FsResult<void>> {
            const std::string folder = item.substr(0, item.rfind('/') + 1);
            if (from == item && !to.starts_with(folder)) return std::unexpected(core::FsError::os(EXDEV));
            return std::nullopt;
        };
    }

private:
    void step() const {
        if (before_change) before_change();
    }
    std::optional<core::FsError> listing_fault(std::string_view folder) const {
        return before_list ? before_list(folder) : std::nullopt;
    }

    core::DiskFileSystem disk_;
};

} // namespace vorna::testing
