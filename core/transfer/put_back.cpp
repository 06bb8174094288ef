#include "core/transfer/put_back.h"

#include "core/fs/c_path.h"
#include "core/fs/rename.h"
#include "core/text/text_ids.h"

namespace vorna::core {

std::optional<HeldItem> put_back_held_item(const HeldItem& held, std::string_view original,
                                           const LocalFileSystem& fs) {
    auto renamed = fs.rename(held.held_path, original);
    if (renamed) {
        (void)fs.remove_dir(held.work_folder);
        return std::nullopt;
    }
    return HeldItem{.held_path = held.held_path,
                    .work_folder = held.work_folder,
                    .prefix = held.prefix,
                    .error = text_error(renamed.error().kind, text::put_back_kept_at, {{"held", held.held_path}},
                                        {{"error", renamed.error()}})};
}

FsResult<void> put_back_into_place(const WorkFolder& work, std::string_view name, std::string_view item_folder,
                                   std::optional<FsError> earlier) {
    const std::string entry(name);
    auto renamed = renameat_no_replace(work.os(), work.work_fd(), entry, work.target_fd(), entry);
    if (renamed) {
        if (earlier) return fs_fail(std::move(*earlier));
        return {};
    }
    auto handle = work.dir_handle();
    const std::string folder = handle ? handle->path() : join_child(item_folder, work.name());
    const std::string held = join_child(folder, name);
    if (earlier) {
        return text_fail(renamed.error().kind, text::put_back_kept_in_work_folder_after, {{"held", held}},
                         {{"error", renamed.error()}, {"reason", *earlier}});
    }
    return text_fail(renamed.error().kind, text::put_back_kept_in_work_folder, {{"held", held}},
                     {{"error", renamed.error()}});
}

} // namespace vorna::core
