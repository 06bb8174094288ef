#include "core/fs/new_folder.h"

#include "core/naming/white_space.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/fs/fs_error.h"
#include "core/fs/item_kind.h"
#include "core/naming/numbered_name.h"
#include "core/naming/portable_name.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "base/utf8.h"

namespace vorna::core {

namespace {

NewFolderError creation_error(int e) {
    if (e == ENOENT) return {text::folder_not_found, "폴더를 찾을 수 없습니다."};
    if (e == EACCES || e == EPERM) return {text::no_permission_to_create, "이 폴더에 만들 권한이 없습니다."};
    return {std::nullopt, FsError::os(e).display_text()};
}

} // namespace

std::expected<std::string, NewFolderError> create_new_folder(std::string_view parent, std::string_view typed_name) {
    const std::string name = trim_white_space(base::utf8_lossy(typed_name));
    if (portable_name_issue(name))
        return std::unexpected(NewFolderError{text::unusable_name, "사용할 수 없는 이름입니다."});

    // The name is taken by whatever is there (a file, a dangling link, a folder
    // made a moment ago by someone else): mkdir tells, so the choice and the
    // creation cannot be split by a race.
    std::string path = join_path(parent, name);
    for (std::uint64_t number = 2;; ++number) {
        if (path.find('\0') != std::string::npos)
            return std::unexpected(NewFolderError{text::unusable_name, "사용할 수 없는 이름입니다."});
        if (::mkdir(path.c_str(), 0777) == 0) break;
        if (errno != EEXIST) return std::unexpected(creation_error(errno));
        path = join_path(parent, numbered_name(name, number));
    }
    return path;
}

std::expected<std::string, std::string> create_new_folder(UiLanguage language, std::string_view parent,
                                                          std::string_view typed_name) {
    auto made = create_new_folder(parent, typed_name);
    if (made) return std::move(*made);
    const NewFolderError& error = made.error();
    if (!error.text_id) return std::unexpected(error.text);
    return std::unexpected(std::string(ui_text(language, static_cast<TextId>(*error.text_id))));
}

std::string creation_error_text(UiLanguage language, const FsError& error) {
    if (error.kind == ErrorKind::NotFound) return std::string(ui_text(language, text::folder_not_found));
    if (error.kind == ErrorKind::PermissionDenied) return std::string(ui_text(language, text::no_permission_to_create));
    return error.display_text();
}

} // namespace vorna::core
