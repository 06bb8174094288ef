#include "platform/trash/permanent_delete.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>

#include <string>

#include "base/unique_fd.h"
#include "core/fs/item_kind.h"
#include "core/path/path.h"
#include "platform/core_os/safe_delete.h"

namespace vorna::platform {

core::FsResult<void> delete_item_permanently(std::string_view path, std::string_view identity) {
    const std::optional<std::string> parent = core::path_parent(path);
    const std::string name(core::path_file_name(path));
    if (!parent || name.empty() || name == "." || name == "..") {
        return core::text_fail(core::ErrorKind::InvalidInput, core::text::file_name_has_path);
    }
    auto c_name = name_to_c_text(name);
    if (!c_name) return std::unexpected(c_name.error());
    auto c_parent = name_to_c_text(*parent);
    if (!c_parent) return std::unexpected(c_parent.error());
    const base::UniqueFd folder(::open(c_parent->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return core::last_os_fail();
    auto outcome = safe_delete_at(folder.get(), c_name->c_str(), 0, [identity](std::uint64_t, const struct stat& found) {
        return core::identity_text({found.st_dev, found.st_ino}) == identity;
    });
    if (!outcome) return std::unexpected(outcome.error());
    if (*outcome == DeleteOutcome::Changed) {
        return core::text_fail(core::ErrorKind::Other, core::text::delete_changed_inside);
    }
    return {};
}

} // namespace vorna::platform
