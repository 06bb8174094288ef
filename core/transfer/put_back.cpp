#include "core/transfer/put_back.h"

#include "core/fs/c_path.h"
#include "core/fs/rename.h"

namespace vorna::core {

std::optional<HeldItem> put_back_held_item(const HeldItem& held, std::string_view original,
                                           const LocalFileSystem& fs) {
    auto renamed = fs.rename(held.held_path, original);
    if (renamed) {
        (void)fs.remove_dir(held.work_folder);
        return std::nullopt;
    }
    std::string text = "원래 자리로 돌려놓지 못해 항목을 " + held.held_path + "에 보존했습니다.\n";
    text += renamed.error().display_text();
    return HeldItem{.held_path = held.held_path,
                    .work_folder = held.work_folder,
                    .prefix = held.prefix,
                    .error = FsError::with_message(renamed.error().kind, text)};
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
    std::string text = "원래 자리로 돌려놓지 못해 항목을 작업 폴더(" + join_child(folder, name) + ")에 보존했습니다.\n";
    text += renamed.error().display_text();
    if (earlier) {
        text += '\n';
        text += earlier->display_text();
    }
    return fs_fail(FsError::with_message(renamed.error().kind, text));
}

} // namespace vorna::core
