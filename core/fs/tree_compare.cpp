#include "core/fs/tree_compare.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/fs/c_path.h"
#include "core/fs/file_compare.h"
#include "core/fs/folder_pair.h"
#include "core/fs/parallel_items.h"
#include "core/fs/read_dir.h"
#include "base/unique_fd.h"
#include "core/fs/kept_attributes.h"

namespace vorna::core {

namespace {

// Two open regular files of equal size, contents and user attributes.
FsResult<bool> same_file(int a_dir, const std::string& a_name, int b_dir, const std::string& b_name) {
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    base::UniqueFd a(::openat(a_dir, a_name.c_str(), flags));
    if (!a.valid()) return last_os_fail();
    base::UniqueFd b(::openat(b_dir, b_name.c_str(), flags));
    if (!b.valid()) return last_os_fail();
    struct stat sa {
    }, sb{};
    if (::fstat(a.get(), &sa) != 0 || ::fstat(b.get(), &sb) != 0) return last_os_fail();
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
    auto same = fds_same_content(a.get(), b.get());
    if (!same || !*same) return same;
    return same_kept_xattrs(a.get(), b.get());
}

// Two folders' permission bits and attributes, as far as the second keeps them.
FsResult<bool> same_folder_attributes(const std::string& a, const std::string& b) {
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    base::UniqueFd fa(::open(a.c_str(), flags));
    if (!fa.valid()) return last_os_fail();
    base::UniqueFd fb(::open(b.c_str(), flags));
    if (!fb.valid()) return last_os_fail();
    return same_kept_attributes(fa.get(), fb.get());
}

// The folder pairs walked and the files whose contents remain to compare.
struct ComparePlan {
    std::vector<FolderPair> folders;
    std::vector<PairedFile> files;
};

// Compares the shape of two folder trees (names, kinds, folder permission
// bits and attributes) and lists the file pairs; false at a difference.
FsResult<bool> plan_folders(const std::string& a, const std::string& b, ComparePlan& plan) {
    auto la = read_dir_raw_entries(a);
    if (!la) return std::unexpected(la.error());
    auto lb = read_dir_raw_entries(b);
    if (!lb) return std::unexpected(lb.error());
    if (la->size() != lb->size()) return false;
    auto modes = same_folder_attributes(a, b);
    if (!modes || !*modes) return modes;
    const auto by_name = [](const RawDirEntry& x, const RawDirEntry& y) { return x.name < y.name; };
    std::ranges::sort(*la, by_name);
    std::ranges::sort(*lb, by_name);
    const std::size_t index = plan.folders.size();
    plan.folders.push_back(FolderPair{a, b});
    for (std::size_t i = 0; i < la->size(); ++i) {
        RawDirEntry& x = (*la)[i];
        const RawDirEntry& y = (*lb)[i];
        if (x.name != y.name || x.kind != y.kind) return false;
        if (x.kind == FsItemKind::File) {
            plan.files.push_back(PairedFile{index, std::move(x.name)});
        } else if (x.kind == FsItemKind::Folder) {
            auto same = plan_folders(join_child(a, x.name), join_child(b, y.name), plan);
            if (!same || !*same) return same;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

FsResult<bool> same_tree(const CoreOs& os, std::string_view a_text, std::string_view b_text) {
    auto a = c_path(a_text);
    if (!a) return std::unexpected(a.error());
    auto b = c_path(b_text);
    if (!b) return std::unexpected(b.error());
    auto ma = os.stat_at(AT_FDCWD, *a);
    if (!ma) return std::unexpected(ma.error());
    auto mb = os.stat_at(AT_FDCWD, *b);
    if (!mb) return std::unexpected(mb.error());
    if (ma->kind != mb->kind) return false;
    if (ma->kind == FsItemKind::File) return same_file(AT_FDCWD, *a, AT_FDCWD, *b);
    if (ma->kind != FsItemKind::Folder) return false;

    ComparePlan plan;
    auto shape = plan_folders(*a, *b, plan);
    if (!shape || !*shape) return shape;
    const unsigned workers = parallel_worker_count(plan.files.size());
    std::vector<FolderPairCursor> cursors(workers);
    return check_items_in_parallel(plan.files.size(), workers,
                                   [&](unsigned worker, std::size_t index) -> FsResult<bool> {
                                       const PairedFile& file = plan.files[index];
                                       FolderPairCursor& cursor = cursors[worker];
                                       if (auto opened = cursor.move_to(plan.folders, file.folder); !opened)
                                           return std::unexpected(opened.error());
                                       return same_file(cursor.first(), file.name, cursor.second(), file.name);
                                   });
}

} // namespace vorna::core
