#include "core/transfers/zip_creation.h"
#include "core/text/os_error_text.h"
#include "core/text/name_display.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/archive/apple_double.h"
#include "core/archive/archive_model.h"
#include "core/archive/archive_names.h"
#include "core/archive/member_time.h"
#include "core/archive/zip_writer.h"
#include "core/naming/numbered_name.h"
#include "core/naming/white_space.h"
#include "core/transfer/work_folder.h"

namespace vorna::core {

namespace {

using Kind = ArchiveError::Kind;
using PlanKind = ZipPlanItem::Kind;

constexpr std::size_t read_buffer_size = 131072;

std::unexpected<ArchiveError> compress_fail(Kind kind) { return std::unexpected(ArchiveError::of(kind)); }
std::unexpected<ArchiveError> compress_io_fail(const FsError& error) { return std::unexpected(ArchiveError::from_io(error)); }

bool compress_cancelled(const CancelFlag& cancel) { return cancel && cancel->load(); }

std::optional<PlanKind> plan_kind_of_mode(mode_t mode) {
    if (S_ISDIR(mode)) return PlanKind::Folder;
    if (S_ISREG(mode)) return PlanKind::File;
    return std::nullopt;
}

// Opens a planned item again and proves it is the one planned. The item is
// never followed through a final link and a FIFO put in its place cannot block.
std::expected<std::pair<base::UniqueFd, struct stat>, ArchiveError>
open_planned_item(int dir, const char* path, PlanKind kind, std::uint64_t device, std::uint64_t inode) {
    int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (kind == PlanKind::Folder) flags |= O_DIRECTORY;
    base::UniqueFd fd(::openat(dir, path, flags));
    if (!fd.valid()) {
        const int error = errno;
        if (error == ENOTDIR || error == ELOOP) return compress_fail(Kind::SourceChanged);
        return compress_io_fail(FsError::os(error));
    }
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0) return compress_io_fail(FsError::last_os());
    if (plan_kind_of_mode(st.st_mode) != kind || static_cast<std::uint64_t>(st.st_dev) != device ||
        static_cast<std::uint64_t>(st.st_ino) != inode)
        return compress_fail(Kind::SourceChanged);
    return std::pair{std::move(fd), st};
}

// A planned member refused for a reason of that row, naming the member
// (`path`, inside the archive).
std::unexpected<ArchiveError> member_refused(TextId why, std::string_view path) {
    return std::unexpected(ArchiveError{
        .kind = Kind::InvalidName,
        .detail = text_error(ErrorKind::InvalidInput, why, {{"name", name_display_form(path)}})});
}

// A member name that extraction would not give back as it is: a name with
// ":" is left out (a drive or a stream elsewhere) and one with "\" split into
// folders. Such an item is refused while the members are planned, before
// anything is written.
std::expected<void, ArchiveError> name_comes_back(std::string_view name, std::string_view path) {
    if (is_safe_item_name(name)) return {};
    return member_refused(text::archive_member_name_not_kept, path);
}

// Extraction leaves out what macOS adds to archives it makes: a "__MACOSX"
// folder at the top, and a well-formed AppleDouble companion ("._name")
// beside the item it describes. A planned member that extraction would take
// for one is refused before anything is written, naming it.
std::expected<void, ArchiveError> no_member_taken_for_metadata(const std::vector<ZipPlanItem>& plan) {
    const auto path_of = [](const ZipPlanItem& item) {
        std::string_view path = item.name;
        if (item.kind == PlanKind::Folder) path.remove_suffix(1);
        return path;
    };
    std::set<std::string_view> planned;
    for (const ZipPlanItem& item : plan) planned.insert(path_of(item));
    for (const ZipPlanItem& item : plan) {
        const std::string_view path = path_of(item);
        if (path == "__MACOSX" || path.starts_with("__MACOSX/"))
            return member_refused(text::archive_member_left_out_as_metadata, path);
        if (item.kind != PlanKind::File || !is_apple_double_name(path)) continue;
        const auto target = apple_double_target(path);
        if (!target || !planned.contains(*target)) continue;
        auto opened = open_planned_item(AT_FDCWD, item.source.c_str(), item.kind, item.device, item.inode);
        if (!opened) return std::unexpected(opened.error());
        auto well_formed = is_well_formed_apple_double_file(opened->first.get());
        if (!well_formed) return compress_io_fail(well_formed.error());
        if (*well_formed) return member_refused(text::archive_member_left_out_as_metadata, path);
    }
    return {};
}

// The first name of the form "stem (n).ext" that no earlier top-level item took.
std::string free_top_level_name(const std::string& name, const std::set<std::string>& taken) {
    if (!taken.contains(name)) return name;
    for (std::uint64_t n = 2;; ++n) {
        std::string candidate = numbered_name(name, n);
        if (!taken.contains(candidate)) return candidate;
    }
}

std::expected<std::vector<ZipPlanItem>, ArchiveError> plan_items(const CoreOs& os, const std::vector<std::string>& items,
                                                                 const CancelFlag& cancel) {
    std::vector<ZipPlanItem> plan;
    std::set<std::string> taken;
    for (const std::string& item : items) {
        struct stat st{};
        if (::lstat(item.c_str(), &st) != 0) return compress_io_fail(FsError::last_os());
        const auto kind = plan_kind_of_mode(st.st_mode);
        if (!kind) continue;
        // The item's own name as its bytes, so that the member is named as the file is.
        const auto file_name = normal_file_name_bytes(item);
        if (!file_name) return compress_fail(Kind::NotFound);
        if (auto kept = name_comes_back(*file_name, *file_name); !kept) return std::unexpected(kept.error());
        std::string name = free_top_level_name(*file_name, taken);
        taken.insert(name);
        const std::uint64_t size = *kind == PlanKind::File ? static_cast<std::uint64_t>(st.st_size) : 0;
        if (auto added = add_tree_to_zip(os, name, item, *kind, st.st_dev, st.st_ino, size, cancel, plan); !added)
            return std::unexpected(added.error());
    }
    if (auto kept = no_member_taken_for_metadata(plan); !kept) return std::unexpected(kept.error());
    return plan;
}

// Streams the planned members into the writer, each one re-checked first.
std::expected<void, ArchiveError> write_members(ZipWriter& zip, const std::vector<ZipPlanItem>& plan,
                                                const CancelFlag& cancel, const ProgressSink& progress) {
    std::uint64_t total = 0;
    for (const ZipPlanItem& item : plan) total = item.size > UINT64_MAX - total ? UINT64_MAX : total + item.size;
    std::uint64_t done = 0;
    if (progress) progress({.name = {}, .done = 0, .total = total});

    std::vector<std::uint8_t> buffer(read_buffer_size);
    for (const ZipPlanItem& item : plan) {
        if (compress_cancelled(cancel)) return compress_fail(Kind::Cancelled);
        auto opened = open_planned_item(AT_FDCWD, item.source.c_str(), item.kind, item.device, item.inode);
        if (!opened) return std::unexpected(opened.error());
        const auto& [fd, st] = *opened;
        const DosDateTime time = dos_time_from_unix(static_cast<std::int64_t>(st.st_mtime));
        const std::uint32_t permissions = st.st_mode & 0777;

        if (item.kind == PlanKind::Folder) {
            std::string name = item.name;
            if (!name.ends_with('/') && !name.ends_with('\\')) name += '/';
            if (auto added = zip.add_folder(name, time, 040000 | permissions); !added)
                return std::unexpected(ArchiveError::from_zip(added.error()));
            continue;
        }
        const bool large = static_cast<std::uint64_t>(st.st_size) > 4294967294u;
        if (auto started = zip.start_file(item.name, time, permissions, large); !started)
            return std::unexpected(ArchiveError::from_zip(started.error()));
        for (;;) {
            if (compress_cancelled(cancel)) return compress_fail(Kind::Cancelled);
            const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return compress_io_fail(FsError::last_os());
            }
            if (n == 0) break;
            if (auto written = zip.write(std::span(buffer).first(static_cast<std::size_t>(n))); !written)
                return compress_io_fail(written.error());
            done += static_cast<std::uint64_t>(n);
            if (progress) progress({.name = item.name, .done = done, .total = total});
        }
    }
    return {};
}

} // namespace

std::expected<void, ArchiveError> add_tree_to_zip(const CoreOs& os, const std::string& name, const std::string& source,
                                                  ZipPlanItem::Kind kind, std::uint64_t device, std::uint64_t inode,
                                                  std::uint64_t size, const CancelFlag& cancel,
                                                  std::vector<ZipPlanItem>& plan) {
    if (compress_cancelled(cancel)) return compress_fail(Kind::Cancelled);
    if (plan.size() >= max_zip_plan_items) return compress_fail(Kind::TooManyItems);
    if (kind == PlanKind::File) {
        plan.push_back({.name = name, .source = source, .kind = kind, .size = size, .device = device, .inode = inode});
        return {};
    }
    plan.push_back({.name = name + "/", .source = source, .kind = kind, .size = 0, .device = device, .inode = inode});
    auto opened = open_planned_item(AT_FDCWD, source.c_str(), kind, device, inode);
    if (!opened) return std::unexpected(opened.error());
    const int folder = opened->first.get();
    auto names = os.list_fd(folder);
    if (!names) return compress_io_fail(names.error());
    std::ranges::sort(*names);

    struct Child {
        std::string name;
        PlanKind kind;
        struct stat st;
    };
    std::vector<Child> children;
    for (const std::string& child : *names) {
        if (child.find('\0') != std::string::npos)
            return compress_io_fail(text_error(ErrorKind::InvalidInput, text::name_has_nul));
        struct stat st{};
        if (::fstatat(folder, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return compress_fail(Kind::SourceChanged);
            return compress_io_fail(FsError::last_os());
        }
        const auto child_kind = plan_kind_of_mode(st.st_mode);
        if (!child_kind) continue;
        if (auto kept = name_comes_back(child, name + "/" + child); !kept) return kept;
        children.push_back({child, *child_kind, st});
    }
    const std::string folder_path = source.ends_with('/') ? source : source + "/";
    for (const Child& child : children) {
        const std::uint64_t child_size = child.kind == PlanKind::File ? static_cast<std::uint64_t>(child.st.st_size) : 0;
        // The member keeps the name's bytes: two names that differ only in bytes
        // that are not UTF-8 stay two members.
        auto added = add_tree_to_zip(os, name + "/" + child.name, folder_path + child.name, child.kind,
                                     child.st.st_dev, child.st.st_ino, child_size, cancel, plan);
        if (!added) return added;
    }
    return {};
}

std::expected<std::string, ArchiveError> create_zip_archive(const CoreOs& os, std::string_view destination,
                                                            const std::vector<std::string>& items,
                                                            const std::optional<std::string>& name,
                                                            const CancelFlag& cancel, const ProgressSink& progress) {
    if (items.empty()) return compress_fail(Kind::NothingToCompress);
    std::string archive_name = name ? trim_white_space(*name) : std::string();
    if (archive_name.empty()) archive_name = default_archive_name(items, UiLanguage::Korean);
    const std::string file_name = archive_name + ".zip";
    if (!is_safe_item_name(file_name)) return compress_fail(Kind::InvalidName);

    auto plan = plan_items(os, items, cancel);
    if (!plan) return std::unexpected(plan.error());
    if (plan->empty()) return compress_fail(Kind::NothingToCompress);

    auto target = os.open_path_checked(std::string(destination));
    if (!target) return compress_io_fail(target.error());
    auto work = WorkFolder::create(os, std::move(*target), std::string(destination));
    if (!work) return compress_io_fail(work.error());
    auto data = work->create_file("data");
    if (!data) return compress_io_fail(data.error());

    // The work folder, and "data" unless it was moved out, go when `work` does.
    ZipWriter zip(data->get());
    if (auto written = write_members(zip, *plan, cancel, progress); !written) return std::unexpected(written.error());
    if (auto finished = zip.finish(); !finished) return std::unexpected(ArchiveError::from_zip(finished.error()));
    if (::close(data->release()) != 0) return compress_io_fail(FsError::last_os());

    if (compress_cancelled(cancel)) return compress_fail(Kind::Cancelled);
    auto published = work->publish_unique("data", file_name);
    if (!published) return compress_io_fail(published.error());
    if (!published->path) return compress_io_fail(*published->unconfirmed_location);
    return *published->path;
}

} // namespace vorna::core
