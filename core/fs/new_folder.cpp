#include "core/fs/new_folder.h"

#include "core/naming/white_space.h"

#include <algorithm>
#include <cerrno>

#include "core/fs/core_os.h"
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

NewFolderError creation_error(const FsError& error) {
    if (error.kind == ErrorKind::NotFound) return {text::folder_not_found, "폴더를 찾을 수 없습니다."};
    if (error.kind == ErrorKind::PermissionDenied)
        return {text::no_permission_to_create, "이 폴더에 만들 권한이 없습니다."};
    return {std::nullopt, error.display_text()};
}

} // namespace

std::expected<std::string, NewFolderError> create_new_folder(const CoreOs& os, std::string_view parent,
                                                             std::string_view typed_name) {
    const std::string name = trim_white_space(base::utf8_lossy(typed_name));
    if (portable_name_issue(name) || name.find('\0') != std::string::npos || parent.find('\0') != std::string::npos)
        return std::unexpected(NewFolderError{text::unusable_name, "사용할 수 없는 이름입니다."});

    // Every call goes through the CoreOs, whose calls may wait as long as the
    // disk does: the caller runs this off the window thread.
    auto folder = os.open_path_checked(std::string(parent));
    if (!folder) return std::unexpected(creation_error(folder.error()));
    // The name is taken by whatever is there (a file, a dangling link, a folder
    // made a moment ago by someone else): mkdir tells, so the choice and the
    // creation cannot be split by a race.
    std::string made = name;
    for (std::uint64_t number = 2;; ++number) {
        auto created = os.mkdir_at(folder->get(), made.c_str(), 0777);
        if (created) break;
        if (created.error().code != EEXIST) return std::unexpected(creation_error(created.error()));
        made = numbered_name(name, number);
    }
    return join_path(parent, made);
}

std::expected<std::string, std::string> create_new_folder(const CoreOs& os, UiLanguage language,
                                                          std::string_view parent, std::string_view typed_name) {
    auto made = create_new_folder(os, parent, typed_name);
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
